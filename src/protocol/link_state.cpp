// Start-up detection, login and capability gates.
#include "protocol/link_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "link/serial.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"
#include "protocol/station_link_inner.h"

namespace qlx
{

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

void PostToBothPages(CStationLink& link, const std::string& text)
{
    NotifyLog(link, text);
    NotifyImportLog(link, text);
}

} // namespace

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

int OnRxBanner(CStationLink& link, char* chunk)
{
    // In family order: the only order that tells a TQLX-BS banner from the
    // QLX-BS banner at its tail.
    for (int family = 0; family < kFamilyCount; ++family) {
        const char* banner = kFamilyTable[family].banner;
        char* found = std::strstr(chunk, banner);
        if (found == nullptr)
            continue;
        // The station's banner line goes on after the version; whatever
        // followed in this chunk is dropped with it, also from the text the
        // dialogues will take.
        char* versionText = found + std::strlen(banner);
        if (std::strlen(versionText) > kVersionChars)
            versionText[kVersionChars] = '\0';
        const int32_t version = std::atoi(versionText);
        {
            detail::SStationLinkState& s = link.Inner();
            std::lock_guard lock(s.stateMutex);
            s.state.family = family;
            s.state.bannerSeen = 1;
            s.state.version = version;
            ++s.state.banners;
        }

        int code = LoginCode(versionText);
        char line[21];
        BuildLoginLine(versionText, line);
        // Answered at once: the station only listens for the login right
        // after its start-up. Takes a second (20 paced bytes) on this thread.
        SerialWrite(link.Channel(), line);

        char text[kCfgTextMax + 1];
        std::snprintf(text, sizeof text, "检测到设备开机，版本%x.%03x，尝试连接...\r\n",
                      (code >> 12) & 0xF, code & 0xFFF);
        PostToBothPages(link, text);
        // Whatever the pages hold belongs to the station before this start-up.
        NotifyBanner(link, family, version);
        break;
    }

    if (std::strstr(chunk, kEnterSystemMode) != nullptr) {
        PostToBothPages(link, kConnectedText);
        NotifyConnected(link);
    }
    return 0;
}

bool GateOpenNow(const CStationLink& link, EGate gate)
{
    const SLinkState state = link.State();
    return GateOpen(gate, state.family, state.version);
}

int HasReturnVolume(const CStationLink& link)
{
    return GateOpenNow(link, EGate::kReturnVolume) ? 1 : 0;
}

int HasEchoCancel(const CStationLink& link)
{
    return GateOpenNow(link, EGate::kEchoCancel) ? 1 : 0;
}

int HasSwitcherModel(const CStationLink& link)
{
    return GateOpenNow(link, EGate::kSwitcherModel) ? 1 : 0;
}

} // namespace qlx
