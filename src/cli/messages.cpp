// qlxbs-cli's words for what the shared layer finds.
#include "cli/messages.h"

#include "catalogue/text_encoding.h"
#include "platform/platform.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "protocol/settings_table.h"
#include "station_profile/plan.h"
#include "station_profile/profile.h"

#include <cstdio>

namespace qlx::cli
{

using profile::EProblem;
using profile::SProblem;

namespace
{

// "'91'": a short piece of what the user wrote.
std::string Shown(std::string_view text)
{
    // Cut at 40 bytes instead of the usual 80, since the piece stands in the middle of a sentence.
    // The quotes are added after the cut and so are never lost.
    return "'" + ShownText(text, 40) + "'";
}

// The message for a value outside the setting's range, `shown` as the user
// wrote it (a number beyond 64 bits is named as written, not as clamped).
std::string OutOfRangeMessage(const SSettingInfo& setting, const std::string& shown)
{
    std::string accepted =
        std::to_string(setting.minValue) + ".." + std::to_string(setting.maxValue);
    // A step of 1 allows every whole number in the range, so it is not worth a word.
    if (setting.step > 1)
        accepted += " in steps of " + std::to_string(setting.step);
    // "out of range" also covers a value between the steps: 55 for the return
    // volume is no item of the page's list.
    return std::string("setting '") + setting.name + "': " + shown +
           " is out of range (accepted: " + accepted + ")";
}

// What profiles and NAME=VALUE share: a setting's value or name at fault.
std::string SettingMessage(const SProblem& problem)
{
    // The result is null for a name the table does not hold. Only the out-of-range message needs
    // the entry, for its limits, so the null test is made there.
    const SSettingInfo* setting = FindSetting(problem.field);
    switch (problem.code) {
    case EProblem::kUnknownSetting:
        return "unknown setting '" + ShownText(problem.field) + "'";
    case EProblem::kOutOfRange:
        // Without a table entry there are no limits to print, and the general message at the end
        // is used.
        if (setting != nullptr)
            return OutOfRangeMessage(*setting, ShownText(problem.value));
        break;
    default:
        break;
    }
    return "setting '" + ShownText(problem.field) + "' is not valid";
}

} // namespace

// Goes through the text one character at a time. Each round settles two things: `piece`, what is
// printed, and `length`, how many input bytes it stands for. A letter followed by a line feed, for
// example, gives the letter and then \x0A.
std::string ShownText(std::string_view text, size_t maxBytes)
{
    std::string shown;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        // The shortest valid prefix is exactly one character, so the search stops at the first
        // hit: for C3 A9 one byte fails and two succeed. If nothing up to four bytes is valid, or
        // the text ends too early, length stays 0 and marks a bad byte.
        for (size_t n = 1; n <= 4 && pos + n <= text.size(); ++n) {
            if (IsValidUtf8(text.substr(pos, n))) {
                length = n;
                break;
            }
        }
        // The cast matters where char is signed: a lead byte such as 0xC3 would be negative there,
        // pass the test `< 0x20` below and be escaped as a control character.
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        // U+0080 to U+009F are control characters too (C1): a terminal that
        // honours them takes U+009B for the start of a command, as ESC [.
        const bool c1 =
            length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0;
        std::string piece;
        if (c1) {
            // Two escapes of four characters each and the terminating zero.
            char escaped[9];
            std::snprintf(escaped, sizeof escaped, "\\x%02X\\x%02X", lead,
                          static_cast<unsigned char>(text[pos + 1]));
            // length stays 2, so both bytes of the character are passed over together.
            piece = escaped;
        } else if (length == 0 || lead < 0x20 || lead == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
            piece = escaped;
            // Exactly one byte is consumed. This matters for a bad byte, where length is 0 and the
            // loop would otherwise never move on; the bytes after it are then judged afresh.
            length = 1;
        } else {
            piece.assign(text.substr(pos, length));
        }
        // Tested before the piece is added, so neither a character nor an escape is ever split.
        // The limit counts printed bytes, not input bytes: with 40, ten control characters of four
        // bytes each fit and the eleventh brings the cut. The mark comes on top, so the result can
        // be three bytes longer than maxBytes.
        if (shown.size() + piece.size() > maxBytes) {
            shown += "…";
            break;
        }
        shown += piece;
        pos += length;
    }
    return shown;
}

// Codes that only a profile can raise, or that it words differently, are handled here; the rest
// goes to SettingMessage with the profile's name in front.
std::string ProfileMessage(const SProblem& problem, const std::string& source)
{
    // A path gets more room than a value, so that its end, the file name, is less likely to be cut
    // off.
    const std::string shownSource = ShownText(source, 200);
    const std::string where = "profile '" + shownSource + "': ";
    switch (problem.code) {
    case EProblem::kNone:
        // Empty text stands for no problem, as in the other message functions here.
        return {};
    case EProblem::kCannotRead:
        return "cannot read profile '" + ShownText(source, 200) + "': " + problem.value;
    case EProblem::kNotJson:
        // The parser quotes the bytes it stopped at, which may be anything.
        return "profile '" + shownSource + "' is not valid JSON: " + ShownText(problem.value, 200);
    case EProblem::kNotObject:
        return "profile '" + shownSource + "' must hold one JSON object, as `read --json` prints";
    case EProblem::kBadFamily:
        // Family numbers start at 0, so the highest is one less than the count: with three
        // families the message says 0 to 2.
        return where + "'family' must be " + profile::FamilyNames() + " or 0 to " +
               std::to_string(kFamilyCount - 1);
    // The double quotes tell the user that the value stood in the file as a JSON string; the next
    // case prints a value without them.
    case EProblem::kTextNotInteger:
        return where + "setting '" + problem.field + "': \"" + ShownText(problem.value) +
               "\" is not an integer";
    case EProblem::kNotInteger:
        return where + "setting '" + problem.field + "': " + ShownText(problem.value) +
               " is not an integer";
    // For objects and arrays only the kind is named, not the content.
    case EProblem::kObjectNotInteger:
        return where + "setting '" + problem.field + "': an object is not an integer";
    case EProblem::kArrayNotInteger:
        return where + "setting '" + problem.field + "': an array is not an integer";
    default:
        break;
    }
    return where + SettingMessage(problem);
}

// `text` is needed only when the argument could not be split into name and value. The other
// messages are built from the field and value in `problem`.
std::string AssignmentMessage(const SProblem& problem, std::string_view text)
{
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kNotAssignment:
        return "'" + ShownText(text) + "' is not of the form NAME=VALUE";
    case EProblem::kNotWritable:
        return "'" + ShownText(problem.field) +
               "' is not a setting: it is the station's own and cannot be written";
    // Handled here and not in SettingMessage so that the list of known names can follow, in the
    // order of the table. On the command line the user can pick the right name from it at once.
    case EProblem::kUnknownSetting: {
        std::string known;
        for (const SSettingInfo& setting : SettingTable())
            known += (known.empty() ? "" : ", ") + std::string(setting.name);
        return "unknown setting '" + ShownText(problem.field) + "' (settings: " + known + ")";
    }
    case EProblem::kNotInteger:
        return "setting '" + problem.field + "': '" + ShownText(problem.value) +
               "' is not an integer";
    default:
        break;
    }
    // Reached by an out-of-range value, among others, which is worded the same as for a profile.
    return SettingMessage(problem);
}

// Says nothing of where the row came from, because it serves two callers: PlanFileMessage puts the
// file and line in front, ResultMessage says that the row came from stdin.
std::string PlanRowMessage(const SProblem& problem)
{
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kTooManyFields:
        return "row " + Shown(problem.value) + " has more than two fields (CHANNEL,PASSWORD)";
    case EProblem::kNotWholeNumber: {
        // The field name chooses the limits: "password" takes the password's, any other name the
        // channel's.
        const bool password = problem.field == "password";
        const int low = password ? profile::kPlanPasswordMin : profile::kPlanChannelMin;
        const int high = password ? profile::kPlanPasswordMax : profile::kPlanChannelMax;
        return problem.field + " " + Shown(problem.value) + " is not a whole number from " +
               std::to_string(low) + " to " + std::to_string(high);
    }
    default:
        break;
    }
    return "the row is not CHANNEL[,PASSWORD]";
}

std::string PlanFileMessage(const SProblem& problem, const std::string& source)
{
    // Holds no colon, since the sentences below go on from it in different ways.
    const std::string where = "plan '" + ShownText(source, 200) + "'";
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kCannotRead:
        return "cannot read " + where + ": " + problem.value;
    case EProblem::kNoRows:
        return where + " holds no rows (CHANNEL[,PASSWORD], one per station)";
    default:
        break;
    }
    // What is left concerns a single row, so the line number is given and PlanRowMessage supplies
    // the reason.
    return where + ", line " + std::to_string(problem.line) + ": " + PlanRowMessage(problem);
}

std::string ChannelClashMessage(const std::vector<profile::SChannelClash>& clashes,
                                const std::string& source, const profile::SAssignment* emptyField)
{
    std::string message =
        "plan '" + ShownText(source, 200) + "' gives one channel to more than one station:";
    bool fromEmptyField = false;
    for (size_t k = 0; k < clashes.size(); ++k) {
        message += (k == 0 ? " channel " : "; channel ") + std::to_string(clashes[k].channel) +
                   " on lines ";
        for (size_t line = 0; line < clashes[k].lines.size(); ++line)
            message += (line == 0 ? "" : ", ") + std::to_string(clashes[k].lines[line]);
        // One clash with a row that has no channel is enough. The flag is gathered over all
        // clashes so that the explanation appears once, after the list.
        fromEmptyField = fromEmptyField || clashes[k].fromEmptyField;
    }
    // The explanation needs the value and origin of the change that fills empty fields, so it is
    // left out when there is no such change.
    if (fromEmptyField && emptyField != nullptr)
        message += " (a row without a channel gets channel " + std::to_string(emptyField->value) +
                   " from " + emptyField->origin + ")";
    // Two stations on one channel talk over each other; a plan that means
    // it (stations for two sites) says so with the option.
    return message + "; give --allow-shared-channels to write it all the same";
}

std::string SkipListMessage(const SProblem& problem)
{
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    // There is no piece of the list to quote, so the message shows the form instead.
    case EProblem::kNoChannels:
        return "--channel-skip: give channels such as 5,7,20-25";
    // For a range such as 25-20, whose first channel is above its last.
    case EProblem::kRangeDownwards:
        return "--channel-skip: the range " + Shown(problem.value) + " runs downwards";
    default:
        break;
    }
    // The limits are those of a plan's channels, so the two cannot drift apart in what they tell
    // the user.
    return "--channel-skip: " + Shown(problem.value) + " is not a channel or a range of channels " +
           std::to_string(profile::kPlanChannelMin) + " to " +
           std::to_string(profile::kPlanChannelMax);
}

std::string PortFailureMessage(const SPortFailure& failure)
{
    // Keeps the messages that quote the system's text in brackets from showing an empty pair.
    const std::string system =
        failure.systemText.empty() ? std::string("unknown error") : failure.systemText;
    const std::string words = PortFailureWords(failure);
    switch (failure.cause) {
    case EPortFailure::kNone:
        return {};
    case EPortFailure::kNoSuchPort:
        return words + ": no such device (is the adapter plugged in, is the name right? "
                       "`qlxbs-cli ports` lists the ports)";
    case EPortFailure::kBusy:
        return words + ": the port is busy: another program holds it (close that program, or "
                       "the other qlxbs-cli on this port)";
    case EPortFailure::kPermission:
        // The advice follows without a separator, so its text has to bring its own and may be
        // empty where there is nothing to advise.
        return words + ": permission denied" + PlatformPermissionAdvice();
    case EPortFailure::kLineSettings:
        return words + ": the line settings were refused (" + system + "): is it a serial port?";
    case EPortFailure::kLost:
        return words + ": the port went away (" + system + ")";
    // No advice fits an unsorted failure, so the system's text stands alone, or "unknown error" if
    // there is none.
    case EPortFailure::kOther:
        break;
    }
    return system;
}

std::string ResultMessage(const profile::SEvent& result)
{
    using profile::ECause;
    using profile::EPhase;
    // A verify is a second read-back, so it shares the words of that dialogue. The prefix in
    // `check` is what tells it from the read before the write.
    const int kind = result.dialogue == EPhase::kWrite ? kDialogueWriteDown : kDialogueReadBack;
    const std::string check = result.dialogue == EPhase::kVerify ? "verify: " : "";
    std::string message;
    switch (result.cause) {
    // These causes end a dialogue at a certain step, so they share the wording that names the
    // step, the number of steps and the setting. StepCauseOf turns the event's cause into the one
    // FailureWords takes.
    case ECause::kNoAnswer:
    case ECause::kUnexpectedAnswer:
    case ECause::kNotLoggedIn:
    case ECause::kPortLost:
    case ECause::kStopped:
    case ECause::kRestarted:
        return check + FailureWords(kind, result.step, result.steps, result.setting,
                                    profile::StepCauseOf(result.cause));
    // Names no step: only which of the two dialogues fell short.
    case ECause::kReadFailed:
        return check + (kind == kDialogueWriteDown ? "the write-down" : "the read-back") +
               " ended without the station's full replies";
    case ECause::kSwapped:
        return "the station restarted or was swapped before the write; nothing was written";
    // An empty message marks the first name, which gets only its opening quote; later ones get a
    // comma first, as in 'channel', 'powerLevel'.
    case ECause::kUnread:
        for (const std::string& name : result.unread)
            message += (message.empty() ? "'" : ", '") + name + "'";
        return "the station's reply held no value for " + message + "; nothing was written";
    // Lists each setting with the value the station reported, as in "'channel' as 95".
    case ECause::kOutOfRange:
        for (const profile::SSettingValue& value : result.outOfRange)
            message += (message.empty() ? "'" : ", '") + value.setting + "' as " +
                       std::to_string(value.value);
        return "the station reports " + message +
               ", outside the values it can be set to; nothing was written";
    // Does not use `check`: the first difference brings "verify:" itself and later ones follow
    // after a semicolon. `read` is empty for a setting that did not come back, and is dereferenced
    // only when it holds a value.
    case ECause::kVerify:
        for (const profile::SVerifyDifference& difference : result.differences)
            message +=
                (message.empty() ? "verify: '" : "; '") + difference.setting + "' was written as " +
                std::to_string(difference.written) +
                (difference.read ? " but the station reports " + std::to_string(*difference.read)
                                 : std::string(" but could not be read back"));
        return message;
    // A row from stdin is read for one station at a time, so no file or line is named.
    case ECause::kPlan:
        return "plan row from stdin: " + PlanRowMessage(result.problem) + "; nothing was written";
    default:
        break;
    }
    // A cause without words of its own is still named, so a failed result never ends in an empty
    // reason.
    return profile::CauseName(result.cause);
}

} // namespace qlx::cli
