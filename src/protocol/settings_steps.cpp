// Helpers shared by the read-back and the write-down.
#include "protocol/settings_steps.h"

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/dialogue.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"
#include "protocol/station_link_inner.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace qlx::detail
{

bool GateAnswers::Offered(EGate gate)
{
    int& answer = m_answer[static_cast<int>(gate)];
    if (answer < 0)
        answer = GateOpenNow(m_link, gate) ? 1 : 0;
    return answer == 1;
}

RestartWatch::RestartWatch(CStationLink& link) : m_link(link), m_banners(link.State().banners) {}

bool RestartWatch::Restarted(const char* dialogue)
{
    const uint32_t banners = m_link.State().banners;
    if (banners == m_banners)
        return false;
    m_banners = banners;
    LogPrint(kLogWarning,
             "The station restarted during the %s; it dropped the dialogue at the line above.",
             dialogue);
    return true;
}

bool RestartWatch::RestartedSoon(const char* dialogue, int waitMs)
{
    // A short poll: the banner is counted on the receive thread, and a
    // closed port or a stop must end the wait at once.
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_link.State().banners == m_banners && SerialIsOpen(m_link.Channel()) &&
           !DialogueStopRequested(m_link) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPoll);
    return Restarted(dialogue);
}

bool Contains(const char* text, const char* word)
{
    return std::strstr(text, word) != nullptr;
}

void Report(CStationLink& link, const std::string& text)
{
    LogPrint(kLogInfo, "%s", text.c_str());
    NotifyLog(link, text);
}

char* ReplyBuffer(CStationLink& link)
{
    return link.Inner().replyBuffer;
}

std::string FormatValue(const char* format, int64_t value)
{
    // The texts are written with "%d"; the value may need 64 bits.
    std::string wide(format);
    if (const std::size_t at = wide.find("%d"); at != std::string::npos)
        wide.replace(at, 2, "%lld");
    char text[kCfgTextMax + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, wide.c_str(), static_cast<long long>(value));
#pragma GCC diagnostic pop
    return text;
}

int64_t ShownPower(int32_t level)
{
    return int64_t{level} + 1;
}

} // namespace qlx::detail
