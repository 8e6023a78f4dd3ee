// The production page's words, its CSV and its log lines.
#include "pages/production_words.h"

#include "link/port_failure.h"
#include "pages/problem_words.h"
#include "pages/settings_controls.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "station_profile/plan.h"

#include <charconv>

namespace qlx::pages
{

using profile::ECause;
using profile::EPhase;
using profile::SEvent;

namespace
{

// A whole decimal number of at most 10 digits, nothing else.
bool parseWhole(std::string_view text, long long* out)
{
    // Ten digits at most: the largest, 9999999999, fits a long long, so the conversion below
    // cannot overflow and its result needs no check. On a false return `*out` keeps the caller's
    // value.
    if (text.empty() || text.size() > 10)
        return false;
    // from_chars alone would accept a leading minus and stop quietly at the first other character,
    // so "12x" would pass as 12. Leading zeros do pass: "007" gives 7.
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    *out = value;
    return true;
}

// Splits at "\n" only, so a "\r" before it stays on its line. The views point into `text`, which
// must outlive them.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // Reached after the last line end. A rest without a line end still counts as a line,
            // but "a\n" gives just "a", with no empty line after it, and empty text gives no
            // lines.
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    // The separator is left out while the text is still empty, so parts that are empty at the
    // front leave no separator behind.
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// Empty for kNone, so a sentence built on it simply starts without a phase.
std::string PhaseWords(EPhase phase)
{
    switch (phase) {
    case EPhase::kRead:
        return "读取";
    case EPhase::kWrite:
        return "写入";
    case EPhase::kVerify:
        return "校验";
    case EPhase::kNone:
        break;
    }
    return {};
}

// "频道 写入 5，读回 12"; a setting the verify could not read back says so.
std::string DifferenceWords(const profile::SVerifyDifference& difference)
{
    // `read` is optional and is dereferenced only when it holds a value.
    return SettingWords(difference.setting) + " 写入 " +
           ValueWords(difference.setting, difference.written) + "，" +
           (difference.read ? "读回 " + ValueWords(difference.setting, *difference.read)
                            : "未能读回");
}

} // namespace

std::string ChangesWords(const std::vector<profile::SSettingChange>& changes)
{
    std::string words;
    for (const profile::SSettingChange& change : changes) {
        // One separator in the changes and the verify: the Chinese list
        // comma, which a spreadsheet does not split on.
        if (!words.empty())
            words += "、";
        // In the page's words: "功率调节 等级三→等级五", not the station's 2→4.
        words += SettingWords(change.setting) + " " + ValueWords(change.setting, change.before) +
                 "→" + ValueWords(change.setting, change.after);
    }
    return words.empty() ? "无改动" : words;
}

std::string SentChangesWords(const std::vector<profile::SSettingChange>& changes)
{
    // With no changes the prefix is dropped too: the result is "无改动", not "已发送：无改动".
    return changes.empty() ? ChangesWords(changes) : "已发送：" + ChangesWords(changes);
}

// Drops each change whose setting is named among the differences. The match is by setting alone;
// the values are not compared here.
std::string ConfirmedChangesWords(const std::vector<profile::SSettingChange>& changes,
                                  const std::vector<profile::SVerifyDifference>& differences)
{
    std::vector<profile::SSettingChange> held;
    for (const profile::SSettingChange& change : changes) {
        bool differs = false;
        for (const profile::SVerifyDifference& difference : differences)
            differs = differs || difference.setting == change.setting;
        if (!differs)
            held.push_back(change);
    }
    // Tells two empty lists apart: changes were made but none held gives "改动均未得到确认", while no
    // changes at all goes through ChangesWords to "无改动".
    return !changes.empty() && held.empty() ? "改动均未得到确认" : ChangesWords(held);
}

std::string VerifyWords(bool ok, const std::vector<profile::SVerifyDifference>& differences)
{
    // Both conditions count: a listed difference yields the "不一致" words even when `ok` is true.
    if (ok && differences.empty())
        return "通过";
    // The count first: a narrow column still says how bad it is.
    std::string words = "不一致 " + std::to_string(differences.size()) + " 项：";
    for (size_t k = 0; k < differences.size(); ++k) {
        if (k > 0)
            words += "、";
        words += DifferenceWords(differences[k]);
    }
    // Not ok, yet nothing listed: the bare word, so that no "0 项" with an empty list after it is
    // shown.
    return differences.empty() ? "不一致" : words;
}

std::string StepStatusWords(const SEvent& step)
{
    // With step 3 of 12 in the write phase this gives "写入第 3/12 步：" and the setting's name.
    return PhaseWords(step.dialogue) + "第 " + std::to_string(step.step) + "/" +
           std::to_string(step.steps) + " 步：" + SettingWords(step.setting);
}

std::string ResultFailureWords(const SEvent& result)
{
    std::string words;
    // The core's dialogue words say "maybe partly written" themselves once a
    // set line has gone: said once, not twice.
    bool saysPartly = false;
    // There are only two kinds for the dialogue words: everything but the write counts as a
    // read-back. The prefix `check` is what tells a failed verify from a failed first read.
    const int kind = result.dialogue == EPhase::kWrite ? kDialogueWriteDown : kDialogueReadBack;
    // The verify is a read-back of a station already written.
    const std::string check = result.dialogue == EPhase::kVerify ? "校验" : "";
    switch (result.cause) {
    case ECause::kNoAnswer:
    case ECause::kUnexpectedAnswer:
    case ECause::kNotLoggedIn:
    case ECause::kPortLost:
    case ECause::kStopped:
    case ECause::kRestarted:
        words = check + FailureWords(kind, result.step, result.steps, result.setting,
                                     StepCauseOf(result.cause));
        // Only a write-down past step 0 is taken to carry the partial-write words already. At step
        // 0, or in a verify, the flag stays false and the ending below adds them if
        // `partlyWritten` is set.
        saysPartly = kind == kDialogueWriteDown && result.step > 0;
        break;
    case ECause::kReadFailed:
        words = check + DialogueWords(kind) + "失败：基站应答不全";
        break;
    case ECause::kSwapped:
        words = "写入前基站重新启动或已更换，这台基站未写入任何设置";
        break;
    case ECause::kUnread: {
        std::vector<std::string> names;
        for (const std::string& setting : result.unread)
            names.push_back(SettingWords(setting));
        words = "基站未能读出" + Joined(names, "、") + "，未写入任何设置";
        break;
    }
    case ECause::kOutOfRange: {
        std::vector<std::string> values;
        // The value appears as the bare number, not through ValueWords as in DifferenceWords.
        for (const profile::SSettingValue& value : result.outOfRange)
            values.push_back(SettingWords(value.setting) + " " + std::to_string(value.value));
        words = "基站报告的值超出可设范围（" + Joined(values, "，") + "），未写入任何设置";
        break;
    }
    case ECause::kVerify: {
        std::vector<std::string> differences;
        for (const profile::SVerifyDifference& difference : result.differences)
            differences.push_back(DifferenceWords(difference));
        // Each difference already has a "，" inside it, so "；" keeps one apart from the next.
        words = "校验不符：" + Joined(differences, "；");
        break;
    }
    case ECause::kPlan:
        words = "计划行有误（" + PlanRowProblemWords(result.problem) + "），未写入任何设置";
        break;
    case ECause::kNone:
    case ECause::kPort:
    case ECause::kSimulator:
    case ECause::kNoLogin:
    case ECause::kUnknown:
        words = result.causeName; // a newer worker's cause: its name is all we have
        break;
    }
    // Applies to whichever cause was chosen above, so a verify mismatch on a station partly
    // written ends with this warning as well.
    if (result.partlyWritten && !saysPartly)
        words += "；基站可能只写入了一部分";
    return words;
}

std::string ErrorWords(const SEvent& error)
{
    switch (error.cause) {
    case ECause::kPort:
        return "端口打开失败：" + error.port + "：" +
               PortFailureWords({error.failure, 0, error.system});
    case ECause::kSimulator:
        return "模拟基站无法启动：" + error.system;
    case ECause::kNoLogin: {
        const std::string wait = std::to_string(error.waitSeconds);
        // The banner separates two situations: the station was seen starting but its login was not
        // confirmed, or no start was seen at all.
        return error.bannerSeen ? "基站已启动，但未在 " + wait + " 秒内确认登录"
                                : "未在 " + wait + " 秒内检测到基站启动";
    }
    default:
        break;
    }
    return error.causeName;
}

std::string PortLostWords(const SEvent& lost)
{
    return "端口已断开" + (lost.system.empty() ? "" : "（" + lost.system + "）") +
           "，正在等待端口重新出现";
}

// ChannelsGivenInLog reads this line back. The "：" after the port, "，频道 ", "，成功" followed by the
// "；" of the changes, and "，失败（" are what it looks for, so a change to the wording here must be
// made there too, and lines already logged keep the old form.
std::string ResultLogLine(const SResultRow& row)
{
    std::string line = "批量配置 " + row.port + "：" +
                       (row.family.empty() ? std::string("型号未知") : row.family) + " " +
                       (row.version > 0 ? std::to_string(row.version) : std::string("-")) +
                       "，频道 " + (row.channel ? std::to_string(*row.channel) : std::string("-")) +
                       (row.channel && !row.ok && !row.written ? "（未写入）" : "") + "，" +
                       (row.ok ? std::string("成功") : "失败（" + row.failure + "）");
    line += "；修改：" + (row.changes.empty() ? std::string("-") : row.changes);
    line += "；校验：" + (row.verify.empty() ? std::string("-") : row.verify);
    return line;
}

std::set<int> ChannelsGivenInLog(std::string_view logText)
{
    // Only the shapes ResultLogLine writes count: "]: 批量配置 PORT：…，频道 N，成功；"
    // and "…，频道 N，失败（"; a red station that was never written says
    // "频道 N（未写入），" and is left out.
    static constexpr std::string_view kStart = "]: 批量配置 ";
    static constexpr std::string_view kChannel = "，频道 ";
    static constexpr std::string_view kGreen = "，成功；";
    static constexpr std::string_view kRed = "，失败（";
    std::set<int> channels;
    for (std::string_view line : splitLines(logText)) {
        const size_t start = line.find(kStart);
        if (start == std::string_view::npos)
            continue;
        // The channel is searched for only after the colon that ends the port name.
        const size_t portEnd = line.find("：", start + kStart.size());
        if (portEnd == std::string_view::npos)
            continue;
        const size_t at = line.find(kChannel, portEnd);
        if (at == std::string_view::npos)
            continue;
        size_t end = at + kChannel.size();
        // Counts bytes, which works in UTF-8 because no byte of a Chinese character falls in the
        // range of the ASCII digits.
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        long long channel = 0;
        // An unknown channel, "频道 -", leaves no digits and parseWhole refuses it. For "频道
        // 21（未写入），失败（" the digits end before "（", which matches neither ending, so 21 is not
        // counted; "频道 21，成功；" is. `end` never passes the line's size, so substr cannot throw.
        if (!parseWhole(line.substr(at + kChannel.size(), end - at - kChannel.size()), &channel) ||
            (line.substr(end, kGreen.size()) != kGreen && line.substr(end, kRed.size()) != kRed))
            continue;
        // The range is checked before the cast, since a number of ten digits may not fit an int.
        if (channel >= profile::kPlanChannelMin && channel <= profile::kPlanChannelMax)
            channels.insert(static_cast<int>(channel));
    }
    return channels;
}

std::string ChannelListText(const std::set<int>& channels)
{
    std::string text;
    // Relies on the set being sorted and free of duplicates. The inner loop moves `at` past a
    // whole run of neighbours, which is why the outer one has no step: {5,7,20,21,22} gives 5,
    // then 7, then 20 to 22, and the text "5,7,20-22".
    for (auto at = channels.begin(); at != channels.end();) {
        const int first = *at;
        int last = first;
        for (++at; at != channels.end() && *at == last + 1; ++at)
            last = *at;
        if (!text.empty())
            text += ',';
        text += std::to_string(first);
        // Two in a row read better as "5,6" than as a range.
        if (last == first + 1)
            text += "," + std::to_string(last);
        else if (last > first)
            text += "-" + std::to_string(last);
    }
    return text;
}

std::string CrashWords(bool writeBegun, bool stopping)
{
    // Of the four sentences, only the one for a forced end before any write does not ask for the
    // station to be configured again.
    if (stopping)
        return writeBegun ? "工作进程没有按时停止，已被强制结束，基站可能只写入了一部分，请重新配置"
                            "这台基站"
                          : "工作进程没有按时停止，已被强制结束，这台基站未写入";
    return writeBegun ? "工作进程意外退出，基站可能只写入了一部分，请重新配置这台基站"
                      : "工作进程意外退出，这台基站未写入，请重新配置";
}

std::string ResultsCsv(const std::vector<SResultRow>& rows)
{
    // Quotes a field only where needed and doubles the quotes inside it: a"b,c becomes "a""b,c".
    const auto field = [](const std::string& text) {
        if (text.find_first_of(",\"\r\n") == std::string::npos)
            return text;
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"')
                quoted += '"';
            quoted += c;
        }
        return quoted + "\"";
    };
    std::string csv = "\xEF\xBB\xBF";
    // 批次 first: the table keeps the rows of every run of the session.
    csv += "批次,时间,端口,型号,固件版本,频道,修改内容,校验,结果,失败原因\r\n";
    for (const SResultRow& row : rows) {
        // The cells must stay in the order of the header row above, ten of each; nothing checks
        // that they agree. An unknown version or channel leaves an empty cell, where the log line
        // has "-".
        const std::string cells[] = {
            std::to_string(row.run),
            // The file outlives the day: the time says which day too.
            row.date.empty() ? row.time : row.date + " " + row.time,
            row.port,
            row.family,
            row.version > 0 ? std::to_string(row.version) : std::string(),
            row.channel ? std::to_string(*row.channel) : std::string(),
            row.changes,
            row.verify,
            row.ok ? "成功" : "失败",
            row.failure,
        };
        for (size_t k = 0; k < std::size(cells); ++k) {
            if (k > 0)
                csv += ',';
            csv += field(cells[k]);
        }
        csv += "\r\n";
    }
    return csv;
}

} // namespace qlx::pages
