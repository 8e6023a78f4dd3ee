// A station's connection: the decisions of start-up detection and login, and
// the connection numbers.
#include "protocol/connection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qlx
{
namespace
{

constexpr int kVersionChars = 4;
constexpr char kEnterSystemMode[] = "Enter system mode";
constexpr char kConnectedText[] = "连接成功！\r\n";

// A text for both pages' panes.
void ToBothPages(std::vector<SNotification>& notes, const std::string& text, uint32_t connection)
{
    SNotification settings;
    settings.code = WM_CFG_APPENDLOG;
    settings.text = CutAtCharBoundary(text, kCfgTextMax);
    settings.connection = connection;
    notes.push_back(std::move(settings));
    SNotification import;
    import.code = WM_IMP_APPENDLOG;
    import.flag = kImportConnectionLine;
    import.text = CutAtCharBoundary(text, kImpTextMax);
    import.connection = connection;
    notes.push_back(std::move(import));
}

} // namespace

void CConnection::Begin(SConnectionEffects& effects)
{
    ++m_state.connection;
    effects.discardReceived = true;
}

SConnectionEffects CConnection::LineChanged(bool /*open*/)
{
    SConnectionEffects effects;
    Begin(effects);
    return effects;
}

SConnectionEffects CConnection::Lost(const char* why)
{
    // The connection ends with the close that follows; what the station said
    // before its cable went (the answer to the line in flight) still counts.
    SConnectionEffects effects;
    ++m_losses;
    SNotification note;
    note.code = WM_LINK_LOST;
    note.text = CutAtCharBoundary(why != nullptr ? why : "", kCfgTextMax);
    note.connection = m_state.connection;
    effects.notes.push_back(std::move(note));
    return effects;
}

SConnectionEffects CConnection::Chunk(char* chunk)
{
    SConnectionEffects effects;
    char* bannerAt = nullptr;
    // In family order: the only order that tells a TQLX-BS banner from the
    // QLX-BS banner at its tail. One banner per chunk.
    for (int family = 0; family < kFamilyCount; ++family) {
        const char* banner = kFamilyTable[family].banner;
        char* found = std::strstr(chunk, banner);
        if (found == nullptr)
            continue;
        bannerAt = found;
        // The station's banner line goes on after the version; whatever
        // followed in this chunk is dropped with it, also from the text the
        // dialogues will take.
        char* versionText = found + std::strlen(banner);
        if (std::strlen(versionText) > kVersionChars)
            versionText[kVersionChars] = '\0';

        m_state.family = family;
        m_state.bannerSeen = 1;
        m_state.version = std::atoi(versionText);
        ++m_state.banners;
        Begin(effects);

        const int code = LoginCode(versionText);
        char text[kCfgTextMax + 1];
        std::snprintf(text, sizeof text, "检测到设备开机，版本%x.%03x，尝试连接...\r\n",
                      (code >> 12) & 0xF, code & 0xFFF);
        ToBothPages(effects.notes, text, m_state.connection);
        // Whatever the pages hold belongs to the station before this
        // start-up: they drop it now, before the login goes.
        SNotification started;
        started.code = WM_LINK_BANNER;
        started.flag = family;
        started.step = m_state.version;
        started.connection = m_state.connection;
        effects.notes.push_back(std::move(started));

        // Answered at once: the station only listens for the login right
        // after its start-up.
        char line[21];
        BuildLoginLine(versionText, line);
        effects.login = line;
        break;
    }

    // Tested on the chunk as cut after the version: a confirmation that came
    // before the banner in the same chunk still counts.
    if (std::strstr(chunk, kEnterSystemMode) != nullptr) {
        ToBothPages(effects.afterLogin, kConnectedText, m_state.connection);
        SNotification connected;
        connected.code = WM_CFG_CONNECTED;
        connected.connection = m_state.connection;
        effects.afterLogin.push_back(std::move(connected));
    }

    // What came before the banner in this chunk (a late answer of the
    // station before the restart, boot chatter) belongs to nobody's take.
    if (bannerAt != nullptr && bannerAt != chunk)
        std::memmove(chunk, bannerAt, std::strlen(bannerAt) + 1);
    return effects;
}

} // namespace qlx
