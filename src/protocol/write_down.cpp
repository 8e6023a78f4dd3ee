// The write-down: sends the page's settings record to the station, one "set"
// line per setting its family and firmware offer, in the read-back's order.
#include "diag/log.h"
#include "protocol/answer_complete.h"
#include "protocol/dialogue.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/settings_steps.h"
#include "protocol/station_io.h"

#include <cstdio>

namespace qlx
{
namespace
{

using detail::Contains;

// A step's station words. Which setting it writes, and so its parameter
// number, gate and member, comes from the settings table.
struct SSetStep {
    ESetting setting;
    const char* check;     // presence test; nullptr: none, the reply only drives the report
    const char* failure;   // logged when the check word is missing; nullptr: nothing logged
    const char* guard;     // the reply confirms the value: report it
    const char* report;    // "%d" filled from the record
    const char* reportOff; // when set: fixed texts for the value 0 and any other value
    const char* reportOn;
};

constexpr SSetStep kSetSteps[] = {
    {ESetting::kChannel, "channel", "channel false", "channel to", "设置频道----%d\r\n", nullptr,
     nullptr},
    {ESetting::kPassword, "password", "voice password false", "password", "设置通信密码----%d.\r\n",
     nullptr, nullptr},
    {ESetting::kSceneLevel, "is", nullptr, "is", "设置场景声等级----%d.\r\n", nullptr, nullptr},
    {ESetting::kBgSuppressOn, "suppress", "Silence suppress Pattern not match.", "suppress",
     nullptr, "背景声抑制关闭.\r\n", "背景声抑制打开.\r\n"},
    {ESetting::kBgSuppressLevel, nullptr, nullptr, "to", "背景声抑制等级----%d.\r\n", nullptr,
     nullptr},
    {ESetting::kSwitcherBrand, nullptr, nullptr, "to", "切换台品牌编号----%d.\r\n", nullptr,
     nullptr},
    {ESetting::kSwitcherModel, nullptr, nullptr, "to", "切换台型号编号----%d.\r\n", nullptr,
     nullptr},
    {ESetting::kTallyType, nullptr, nullptr, "to", "Tally类型----%d.\r\n", nullptr, nullptr},
    {ESetting::kGpioType, nullptr, nullptr, "to", "Gpio类型----%d.\r\n", nullptr, nullptr},
    {ESetting::kReturnVolume, nullptr, nullptr, "to", "回声返送的音量----%d.\r\n", nullptr,
     nullptr},
    {ESetting::kEchoCancel, nullptr, nullptr, "to", nullptr, "取消回声抑制功能.\r\n",
     "打开回声抑制功能.\r\n"},
    {ESetting::kPowerLevel, "power level", "Power level Pattern not match.", "level",
     "设置发射功率等级----%d.\r\n", nullptr, nullptr},
};

int LinesOfferedNow(const IStationIo& io)
{
    int lines = 0;
    for (const SSetStep& step : kSetSteps)
        lines += GateOpenNow(io, SettingInfo(step.setting).gate) ? 1 : 0;
    return lines;
}

// The report always shows the record's value, never the station's echo of it.
std::string ReportText(const SSetStep& step, int32_t value)
{
    if (step.reportOff != nullptr)
        return value == 0 ? step.reportOff : step.reportOn;
    return detail::FormatValue(step.report, detail::ReportedValue(step.setting, value));
}

} // namespace

int SetAllSettings(IStationIo& io, const SBsSettings& settings)
{
    // The record's values were read in one connection of the station; every
    // line goes out only while that connection lasts (DialogueGuard::SendLine).
    DialogueGuard guard(io, kDialogueWriteDown, settings.connection);
    IStationIo& link = guard.Io();

    if (link.State().bannerSeen == 0) {
        guard.Fail(kCauseNotLoggedIn);
        NotifySetResult(link, 0);
        return -1;
    }

    const int lines = LinesOfferedNow(link);
    int sent = 0;
    detail::GateAnswers gates(link);
    detail::RestartWatch restart(link);
    const int takeWaitMs = link.Timings().takeWaitMs;
    char reply[detail::kReplyBufferSize] = {};

    for (const SSetStep& step : kSetSteps) {
        // A step the station does not offer leaves the record alone: the page
        // keeps whatever it holds for the next station.
        const SSettingInfo& setting = SettingInfo(step.setting);
        if (!gates.Offered(setting.gate))
            continue;
        const int32_t value = settings.*setting.field;
        char line[detail::kCommandLineSize];
        std::snprintf(line, sizeof line, "set %d %d\n", setting.param, static_cast<int>(value));
        if (!guard.Progress(++sent, lines, setting.name)) {
            NotifySetResult(link, 0);
            return -1;
        }
        if (!guard.SendLine(line)) {
            restart.Restarted("write-down");
            NotifySetResult(link, 0);
            return -1;
        }
        LogPrint(kLogInfo, "%s", line);
        if (link.Take(reply, detail::kReplyCapacity, SetStepAnswer(step.check, step.guard)) != 0) {
            LogPrint(kLogDebug, "SerialRead failed.");
            EStepCause cause = guard.ReadFailureCause();
            if (cause == kCauseNoAnswer && restart.RestartedSoon("write-down", takeWaitMs))
                cause = kCauseRestarted;
            guard.Fail(cause);
            NotifySetResult(link, 0);
            return -1;
        }
        // Steps without a presence test would otherwise take the restarted
        // station's start-up output as an answer and end in success.
        if (restart.Restarted("write-down")) {
            guard.Fail(kCauseRestarted);
            NotifySetResult(link, 0);
            return -1;
        }
        if (step.check != nullptr && !Contains(reply, step.check)) {
            if (step.failure != nullptr)
                LogPrint(kLogDebug, "%s", step.failure);
            guard.Fail(restart.RestartedSoon("write-down", takeWaitMs) ? kCauseRestarted
                                                                       : kCauseUnexpectedAnswer);
            NotifySetResult(link, 0);
            return -1;
        }
        if (Contains(reply, step.guard))
            detail::Report(link, ReportText(step, value));
        // The station took this setting: a write-down that stops or fails
        // later leaves it in, and the front ends must be able to say so.
        NotifyStepDone(link, kDialogueWriteDown, sent, lines, setting.name);
    }

    // The station applies the last setting before the page reads the record
    // back into its controls; the pause gives it that moment.
    link.Pause(link.Timings().writeDownPauseMs);
    guard.Succeeded();
    NotifySetResult(link, 1);
    NotifyShowSettings(link);
    return 0;
}

} // namespace qlx
