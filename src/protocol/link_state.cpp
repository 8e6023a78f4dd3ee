// Start-up detection, login and capability gates.
#include "protocol/link_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/serial.h"
#include "protocol/dialogue.h"
#include "protocol/notify.h"

namespace qlx
{

SLinkState g_linkState;
std::atomic<uint32_t> g_banners{0};

namespace
{

constexpr int kVersionChars = 4;
constexpr char kEnterSystemMode[] = "Enter system mode";
constexpr char kConnectedText[] = "连接成功！\r\n";
constexpr char kEsc = 27;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void PostToBothPages(const std::string& text)
{
    NotifyLog(text);
    NotifyImportLog(text);
}

void OnChunk(char* chunk)
{
    OnRxBanner(chunk);
}

void OnLinkLost(const char* why)
{
    DialogueNoteLinkLost();
    SNotification note;
    note.code = WM_LINK_LOST;
    note.text = CutAtCharBoundary(why != nullptr ? why : "", kCfgTextMax);
    NotifyPost(std::move(note));
}

} // namespace

uint32_t BannerCount()
{
    return g_banners.load();
}

void LinkStateReset()
{
    g_linkState.family = 0;
    g_linkState.bannerSeen = 0;
    g_linkState.version = 0;
}

void ProtocolAttach()
{
    SerialSetChunkHook(&OnChunk);
    SerialSetLostHook(&OnLinkLost);
}

int ParseHexBytes(const char* text, unsigned char out[4])
{
    for (int k = 0; k < 4; ++k) {
        // The second character is looked at only when the first is a digit,
        // so a short text is never read past its end.
        int high = HexValue(text[2 * k]);
        if (high < 0)
            return -1;
        int low = HexValue(text[2 * k + 1]);
        if (low < 0)
            return -1;
        out[k] = static_cast<unsigned char>(high * 16 + low);
    }
    return 0;
}

int LoginCode(const char* versionText)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    ParseHexBytes(versionText, bytes);
    return bytes[0] * 256 + bytes[1];
}

void BuildLoginLine(const char* versionText, char out[21])
{
    std::snprintf(out, 21, "   %c%c%c admin %06d\n", kEsc, kEsc, kEsc, LoginCode(versionText));
}

int OnRxBanner(char* chunk)
{
    // In family order: the only order that tells a TQLX-BS banner from the
    // QLX-BS banner at its tail.
    for (int family = 0; family < kFamilyCount; ++family) {
        const char* banner = kFamilyTable[family].banner;
        char* found = std::strstr(chunk, banner);
        if (found == nullptr)
            continue;
        g_linkState.family = family;
        g_linkState.bannerSeen = 1;
        g_banners.fetch_add(1);

        // The station's banner line goes on after the version; whatever
        // followed in this chunk is dropped with it, also from the text the
        // dialogues will take.
        char* versionText = found + std::strlen(banner);
        if (std::strlen(versionText) > kVersionChars)
            versionText[kVersionChars] = '\0';
        g_linkState.version = std::atoi(versionText);

        int code = LoginCode(versionText);
        char line[21];
        BuildLoginLine(versionText, line);
        // Answered at once: the station only listens for the login right
        // after its start-up. Takes a second (20 paced bytes) on this thread.
        SerialWrite(line);

        char text[kCfgTextMax + 1];
        std::snprintf(text, sizeof text, "检测到设备开机，版本%x.%03x，尝试连接...\r\n",
                      (code >> 12) & 0xF, code & 0xFFF);
        PostToBothPages(text);
        // Whatever the pages hold belongs to the station before this start-up.
        NotifyBanner(family, g_linkState.version.load());
        break;
    }

    if (std::strstr(chunk, kEnterSystemMode) != nullptr) {
        PostToBothPages(kConnectedText);
        NotifyConnected();
    }
    return 0;
}

bool GateOpenNow(EGate gate)
{
    return GateOpen(gate, g_linkState.family.load(), g_linkState.version.load());
}

int HasReturnVolume()
{
    return GateOpenNow(EGate::kReturnVolume) ? 1 : 0;
}

int HasEchoCancel()
{
    return GateOpenNow(EGate::kEchoCancel) ? 1 : 0;
}

int HasSwitcherModel()
{
    return GateOpenNow(EGate::kSwitcherModel) ? 1 : 0;
}

} // namespace qlx
