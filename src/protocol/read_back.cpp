// The read-back: asks the station for every setting its family and firmware
// offer, one "get" line at a time, and fills the page's settings record.
#include "diag/log.h"
#include "protocol/answer_complete.h"
#include "protocol/dialogue.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/settings_steps.h"
#include "protocol/station_io.h"

#include <cstdio>
#include <iterator>

namespace qlx
{
namespace
{

using detail::Contains;

// How a step turns a reply into a value.
enum class EValueRule {
    kNumber,        // AnsweredNumber after the key, when the guard word is there
    kSuppressWords, // step 4: "enable" and then, independently, "disable"
    kEchoWord,      // step 11: "enable" or not
};

// A step's station words. Which setting it reads, and so its parameter
// number, gate and member, comes from the settings table.
struct SGetStep {
    ESetting setting;
    const char* check;   // presence test
    const char* failure; // logged at level 0 when the check word is missing
    bool goOn;           // a failed presence test does not end the read-back
    EValueRule rule;
    const char* guard;
    const char* key;
    const char* report;
};

// The station's words are its own and differ from step to step; the guard of
// step 3 is "is " with its blank, the others test "is" and read after "is ".
constexpr SGetStep kGetSteps[] = {
    {ESetting::kChannel, "channel", "频道获取失败\r\n", false, EValueRule::kNumber, "channel",
     "channel is ", "频道是----%d\r\n"},
    {ESetting::kPassword, "password", "获取分机号失败\r\n", false, EValueRule::kNumber, "password",
     "password is ", "通信密码----%d\r\n"},
    {ESetting::kSceneLevel, "is", "Pattern not match.", true, EValueRule::kNumber, "is ", "is ",
     "场景声等级----%d.\r\n"},
    {ESetting::kBgSuppressOn, "suppress", "Background suppress Pattern not match.", true,
     EValueRule::kSuppressWords, nullptr, nullptr, nullptr},
    {ESetting::kBgSuppressLevel, "is", "Background suppress Pattern not match.", true,
     EValueRule::kNumber, "is", "is ", "背景声抑制等级----%d.\r\n"},
    {ESetting::kSwitcherBrand, "is", "Tally Type Pattern not match.", false, EValueRule::kNumber,
     "is", "is ", "切换台品牌编号----%d.\r\n"},
    {ESetting::kSwitcherModel, "is", "Tally Type Pattern not match.", false, EValueRule::kNumber,
     "is", "is ", "切换台型号编号----%d.\r\n"},
    {ESetting::kTallyType, "is", "Tally Type Pattern not match.", false, EValueRule::kNumber, "is",
     "is ", "Tally类型----%d.\r\n"},
    {ESetting::kGpioType, "is", "Gpio Type Pattern not match.", false, EValueRule::kNumber, "is",
     "is ", "Gpio类型----%d.\r\n"},
    {ESetting::kReturnVolume, "is", "Return Volume Pattern not match.", false, EValueRule::kNumber,
     "is", "is ", "返送功能音量----%d%%.\r\n"},
    {ESetting::kEchoCancel, "is", "Acoustic Echo Pattern not match.", false, EValueRule::kEchoWord,
     nullptr, nullptr, nullptr},
    {ESetting::kPowerLevel, "power", "Power Level Pattern not match.", false, EValueRule::kNumber,
     "is", "is ", "发射功率等级----%d.\r\n"},
};

const SSettingInfo& SettingOf(const SGetStep& step)
{
    return SettingInfo(step.setting);
}

int LinesOfferedNow(const IStationIo& io)
{
    int lines = 0;
    for (const SGetStep& step : kGetSteps)
        lines += GateOpenNow(io, SettingOf(step).gate) ? 1 : 0;
    return lines;
}

// Stores the step's value from the reply, marks it read and reports it. A
// reply that holds no value, or not plainly one (AnsweredNumber), leaves the
// member unread.
void TakeValue(IStationIo& link, const SGetStep& step, const char* reply, SBsSettings& settings)
{
    int32_t SBsSettings::*field = SettingOf(step).field;
    int32_t& member = settings.*field;
    const auto store = [&](int32_t value) {
        member = value;
        SetReadMark(&settings, field, EReadMark::kRead);
    };
    switch (step.rule) {
    case EValueRule::kNumber: {
        if (!Contains(reply, step.guard))
            return;
        const std::optional<int32_t> value = AnsweredNumber(reply, step.key);
        if (!value)
            return;
        store(*value);
        detail::Report(
            link, detail::FormatValue(step.report, detail::ReportedValue(step.setting, member)));
        return;
    }
    case EValueRule::kSuppressWords:
        // Both words are tested, one after the other: a reply holding both
        // reports both and leaves suppression off, as the station meant it.
        if (Contains(reply, "enable")) {
            store(1);
            detail::Report(link, "背景声抑制打开.\r\n");
        }
        if (Contains(reply, "disable")) {
            store(0);
            detail::Report(link, "背景声抑制关闭.\r\n");
        }
        return;
    case EValueRule::kEchoWord:
        if (Contains(reply, "enable")) {
            store(1);
            detail::Report(link, "回声消除功能打开.\r\n");
        } else if (detail::LineEndsAfter(reply, "is")) {
            store(0);
            detail::Report(link, "回声消除功能关闭.\r\n");
        }
        // An answer cut before its line end may be "enable" still on its
        // way: nothing is read from it.
        return;
    }
}

} // namespace

int ReadBackStepCount()
{
    return static_cast<int>(std::size(kGetSteps));
}

bool ReadBackStepOffered(int step, detail::GateAnswers& gates)
{
    return gates.Offered(SettingOf(kGetSteps[step]).gate);
}

EReplyVerdict JudgeReadBackReply(IStationIo& link, int index, const char* reply,
                                 SBsSettings& settings)
{
    const SGetStep& step = kGetSteps[index];
    if (!Contains(reply, step.check)) {
        LogPrint(kLogDebug, "%s", step.failure);
        NotifyGetResult(link, 0);
        if (!step.goOn)
            return EReplyVerdict::kEnd;
    }
    TakeValue(link, step, reply, settings);
    return EReplyVerdict::kGoOn;
}

int GetAllSettings(IStationIo& io, SBsSettings& settings)
{
    DialogueGuard guard(io, kDialogueReadBack);
    IStationIo& link = guard.Io();
    // Whatever the record holds from an earlier read-back (another station's,
    // or this one's before a restart) is unread until a step of this one
    // stores it. Only once this read-back holds the line: one queued behind
    // another on the same record must not unmark what that one reads.
    for (EReadMark& mark : settings.marks)
        mark = EReadMark::kUnread;
    // What this read-back learns belongs to the connection it runs in.
    settings.connection = guard.Connection();

    // Without a banner the tool knows neither family nor version, so it cannot
    // tell which lines the station understands: ask nothing.
    if (link.State().bannerSeen == 0) {
        guard.Fail(kCauseNotLoggedIn);
        NotifyGetResult(link, 0);
        return -1;
    }

    const int lines = LinesOfferedNow(link);
    int sent = 0;
    detail::GateAnswers gates(link);
    detail::RestartWatch restart(link);
    const int takeWaitMs = link.Timings().takeWaitMs;
    char reply[detail::kReplyBufferSize] = {};

    for (int index = 0; index < ReadBackStepCount(); ++index) {
        const SGetStep& step = kGetSteps[index];
        const SSettingInfo& setting = SettingOf(step);
        if (!gates.Offered(setting.gate)) {
            // The page must not show a value this station cannot have.
            settings.*setting.field = 0;
            SetReadMark(&settings, setting.field, EReadMark::kNotOffered);
            continue;
        }
        if (!guard.Progress(++sent, lines, setting.name)) {
            NotifyGetResult(link, 0);
            return -1;
        }
        char line[detail::kCommandLineSize];
        std::snprintf(line, sizeof line, "get %d\n", setting.param);
        // A station that restarted since the first line answers for a
        // connection this read-back does not belong to.
        if (!guard.SendLine(line)) {
            restart.Restarted("read-back");
            NotifyGetResult(link, 0);
            return -1;
        }
        LogPrint(kLogInfo, "%s", line);
        if (link.Take(reply, detail::kReplyCapacity, GetStepAnswer(step.check, step.key)) != 0) {
            LogPrint(kLogDebug, "SerialRead failed.");
            EStepCause cause = guard.ReadFailureCause();
            if (cause == kCauseNoAnswer && restart.RestartedSoon("read-back", takeWaitMs))
                cause = kCauseRestarted;
            guard.Fail(cause);
            NotifyGetResult(link, 0);
            return -1;
        }
        if (restart.Restarted("read-back")) {
            guard.Fail(kCauseRestarted);
            NotifyGetResult(link, 0);
            return -1;
        }
        // The step that ends the read-back names itself before the result.
        if (!step.goOn && !Contains(reply, step.check))
            guard.Fail(restart.RestartedSoon("read-back", takeWaitMs) ? kCauseRestarted
                                                                      : kCauseUnexpectedAnswer);
        if (JudgeReadBackReply(link, index, reply, settings) == EReplyVerdict::kEnd)
            return -1;
        // A step that took no value from its answer (words it does not
        // know, an answer cut in two): whatever the station still says
        // belongs to this line. It goes before the next line does, so that
        // no later step takes it for its own answer.
        if (ReadMarkOf(settings, setting.field) == EReadMark::kUnread &&
            !detail::AwaitQuietLine(link)) {
            guard.Fail(kCauseUnexpectedAnswer);
            NotifyGetResult(link, 0);
            return -1;
        }
    }

    guard.Succeeded();
    NotifyGetResult(link, 1);
    NotifyShowSettings(link);
    NotifyReloadTally(link);
    return 0;
}

} // namespace qlx
