/*
 * Turns the numbers a dialogue keeps about itself (kind, step, total, cause) and the name of its
 * current step into one line of Chinese text. The functions hold no state: the longer sentences
 * are put together from the small lookups for kind, cause, position and setting name.
 * DialogueGuard logs the failure and success sentences when a dialogue ends.
 */
#include "protocol/dialogue_words.h"

#include "protocol/dialogue.h"
#include "protocol/settings_table.h"

namespace qlx
{
namespace
{

constexpr const char* kPartlyWritten = "，基站可能只写入了部分设置";

std::string Position(int kind, int step, int steps)
{
    const char* unit = kind == kDialogueImport ? "行" : "步";
    return "第 " + std::to_string(step) + "/" + std::to_string(steps) + " " + unit;
}

// Strips line ends and blanks at the end only, so that a script command can stand inside a
// sentence; leading blanks and tabs stay.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::string SettingWords(std::string_view member)
{
    if (const SSettingInfo* setting = FindSetting(member))
        return setting->label;
    return Trimmed(std::string(member));
}

// An unknown number gets a general word, never null, so callers can build a std::string from the
// result unchecked.
const char* DialogueWords(int kind)
{
    switch (kind) {
    case kDialogueReadBack:
        return "读取";
    case kDialogueWriteDown:
        return "写入";
    case kDialogueImport:
        return "导入";
    default:
        return "通信";
    }
}

const char* CauseWords(int cause)
{
    switch (cause) {
    case kCauseNoAnswer:
        return "基站无应答";
    case kCauseUnexpectedAnswer:
        return "基站应答不符";
    case kCauseNotLoggedIn:
        return "未登录基站（请先给基站上电）";
    case kCausePortLost:
        return "端口已断开";
    case kCauseStopped:
        return "已按要求停止";
    case kCauseRestarted:
        return "基站中途重新启动";
    default:
        return "原因不明";
    }
}

std::string StepWords(int kind, int step, int steps, const std::string& what)
{
    std::string words = std::string(DialogueWords(kind)) + Position(kind, step, steps);
    const std::string name = SettingWords(what);
    // A step without a name ends after its position, with no dangling colon.
    if (!name.empty())
        words += "：" + name;
    return words;
}

std::string SuccessWords(int kind, int steps)
{
    return std::string(DialogueWords(kind)) + "成功：共 " + std::to_string(steps) + " 步";
}

std::string FailureWords(int kind, int step, int steps, const std::string& what, int cause)
{
    const std::string name = SettingWords(what);
    std::string where;
    // Step 0 leaves `where` empty and drops the name too.
    if (step > 0) {
        where = Position(kind, step, steps);
        if (!name.empty())
            where += "（" + name + "）";
    }
    // Progress refuses a stop before it stores the new step, so `step` is still the one before:
    // stopped on the way to 4 of 12, a write-down reports 3/12 as done and adds the partly-written
    // warning.
    if (cause == kCauseStopped) {
        std::string words = std::string(DialogueWords(kind)) + "已停止";
        words += step > 0 ? "：" + where + "已完成，其后未发送" : "：未发送任何内容";
        if (step > 0 && kind != kDialogueReadBack)
            words += kPartlyWritten;
        return words;
    }
    std::string words = std::string(DialogueWords(kind)) + "失败：";
    // Without a position the cause follows the colon directly.
    if (!where.empty())
        words += where + "，";
    words += CauseWords(cause);
    // Once a set line has gone, the station may have taken it (and those
    // before it) whatever came back: the operator must not read "no answer"
    // as "nothing changed".
    if (step > 0 && kind == kDialogueWriteDown)
        words += kPartlyWritten;
    // A write-down that lost its station before its first line: the
    // operator must know that the station holds nothing of it.
    if (step == 0 && kind == kDialogueWriteDown &&
        (cause == kCauseRestarted || cause == kCausePortLost))
        words += "，未写入任何设置";
    return words;
}

} // namespace qlx
