// Helpers shared by the read-back and the write-down.
#include "protocol/settings_steps.h"

#include "diag/log.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"
#include "protocol/station_io.h"

#include <cstdio>
#include <cstring>

namespace qlx::detail
{

bool GateAnswers::Offered(EGate gate)
{
    int& answer = m_answer[static_cast<int>(gate)];
    if (answer < 0)
        answer = GateOpenNow(m_io, gate) ? 1 : 0;
    return answer == 1;
}

RestartWatch::RestartWatch(IStationIo& io) : m_io(io), m_banners(io.State().banners) {}

bool RestartWatch::Restarted(const char* dialogue)
{
    const uint32_t banners = m_io.State().banners;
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
    m_io.AwaitBanner(m_banners, waitMs);
    return Restarted(dialogue);
}

bool Contains(const char* text, const char* word)
{
    return std::strstr(text, word) != nullptr;
}

bool LineEndsAfter(const char* text, const char* word)
{
    const char* at = std::strstr(text, word);
    return at != nullptr && std::strpbrk(at + std::strlen(word), "\r\n") != nullptr;
}

bool AwaitQuietLine(IStationIo& io)
{
    // Any text at all ends the read cycle once the line settles, so that a
    // piece on its way is seen within the take, not half a second after it.
    const SAnswerTest anything = [](std::string_view text) { return !text.empty(); };
    char dropped[kReplyBufferSize];
    int silent = 0;
    for (int k = 0; k < kQuietTakes + kQuietSilentTakes; ++k) {
        if (!io.LineOpen())
            return true;
        if (io.Take(dropped, kReplyCapacity, anything) != 0) {
            // Two silent takes in a row: a piece sent just as the first one
            // gave up has been seen by the second.
            if (++silent == kQuietSilentTakes)
                return true;
            continue;
        }
        silent = 0;
        LogPrint(kLogDebug, "Dropped, not an answer to the next line: %s", dropped);
    }
    return false;
}

void Report(IStationIo& io, const std::string& text)
{
    LogPrint(kLogInfo, "%s", text.c_str());
    NotifyLog(io, text);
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

int64_t ReportedValue(ESetting setting, int32_t value)
{
    return setting == ESetting::kPowerLevel ? int64_t{value} + 1 : int64_t{value};
}

} // namespace qlx::detail
