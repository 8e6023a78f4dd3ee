// The window's words for profiles, plans and skip lists that do not check out.
#include "pages/problem_words.h"

#include "catalogue/text_encoding.h"
#include "protocol/settings_table.h"
#include "station_profile/channels.h"
#include "station_profile/plan.h"
#include "station_profile/profile.h"

namespace qlx::pages
{

using profile::EProblem;
using profile::SProblem;

namespace
{

// "2 至 90": the range a message names.
std::string RangeWords(long long min, long long max)
{
    return std::to_string(min) + " 至 " + std::to_string(max);
}

// "设置“channel”（频道）": the member as the file spells it and the page's name.
std::string SettingNamed(const std::string& name)
{
    // The lookup takes the name as it stands, while the text shown goes through ShownWords. A name
    // the table lacks gives a null pointer, and the message then has the quoted name alone.
    const SSettingInfo* setting = FindSetting(name);
    std::string words = "设置“" + ShownWords(name) + "”";
    if (setting != nullptr)
        words += std::string("（") + setting->label + "）";
    return words;
}

} // namespace

// Works in three steps whose order matters: control characters go first, so they don't use up
// `maxBytes`; then the length is cut; then bytes that are not UTF-8 are replaced. The limit
// applies to the middle step only: the "…" and the replacement characters, three bytes each, can
// make the result longer.
std::string ShownWords(std::string_view text, size_t maxBytes)
{
    std::string out;
    for (char c : text) {
        // Without the cast, a signed char would make each byte of a Chinese character negative,
        // and the comparison would drop it.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            out += c;
    }
    if (out.size() > maxBytes) {
        size_t cut = maxBytes;
        // Steps back over continuation bytes (10xxxxxx) so that the cut falls before a whole
        // character. With `maxBytes` 4 and "频道" (two characters of three bytes), byte 4 is inside
        // the second one, so the cut moves to 3 and gives "频…".
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out = out.substr(0, cut) + "…";
    }
    // A file from anywhere may hold bytes that are not UTF-8; the window
    // shows them as the replacement character, never as broken text.
    if (!IsValidUtf8(out)) {
        std::string valid;
        for (size_t at = 0; at < out.size();) {
            size_t length = 0;
            // Looks for the shortest valid piece of one to four bytes, which is one character. If
            // none is found, `length` stays 0 and a single byte is replaced, so the loop always
            // advances and picks up again at the next good character: "A", 0xFF, "频" keeps both
            // characters around one replacement.
            for (size_t n = 1; n <= 4 && at + n <= out.size(); ++n) {
                if (IsValidUtf8(std::string_view(out).substr(at, n))) {
                    length = n;
                    break;
                }
            }
            valid += length == 0 ? std::string("\xEF\xBF\xBD") : out.substr(at, length);
            at += length == 0 ? 1 : length;
        }
        out = std::move(valid);
    }
    return out;
}

std::string ProfileProblemWords(const SProblem& problem)
{
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kCannotRead:
        return "文件无法读取（" + problem.value + "）";
    case EProblem::kNotJson:
        return "文件不是有效的 JSON（第 " + std::to_string(problem.line) + " 行有误）";
    case EProblem::kNotObject:
        return "文件应当是一个 JSON 对象，如“保存配置…”所保存的那样";
    case EProblem::kUnknownSetting:
        return "“" + ShownWords(problem.field) + "”不是基站的设置";
    case EProblem::kNotWritable:
        return "“" + ShownWords(problem.field) + "”是基站自己的信息，不能写入";
    case EProblem::kBadFamily:
        return "“family”应为 " + profile::FamilyNames("、") + " 之一，或 0 至 " +
               std::to_string(kFamilyCount - 1);
    case EProblem::kOutOfRange: {
        std::string words =
            SettingNamed(problem.field) + "的值 " + ShownWords(problem.value) + " 超出范围";
        // Looked up again for the limits; a field the table lacks still gets the sentence, without
        // a range.
        if (const SSettingInfo* setting = FindSetting(problem.field)) {
            words += "（可用 " + RangeWords(setting->minValue, setting->maxValue);
            // A step of 1 or less adds nothing to the range. Limits 0 and 90 with step 5 read "（可用
            // 0 至 90，步长 5）".
            if (setting->step > 1)
                words += "，步长 " + std::to_string(setting->step);
            words += "）";
        }
        return words;
    }
    case EProblem::kNotInteger:
    case EProblem::kTextNotInteger:
        return SettingNamed(problem.field) + "的值“" + ShownWords(problem.value) + "”不是整数";
    // These two leave out `problem.value` and name just the setting.
    case EProblem::kObjectNotInteger:
    case EProblem::kArrayNotInteger:
        return SettingNamed(problem.field) + "的值不是整数";
    default:
        break;
    }
    return "文件有误";
}

// Gives the row's fault without its place; PlanProblemWords puts the line number in front.
std::string PlanRowProblemWords(const SProblem& problem)
{
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kTooManyFields:
        return "“" + ShownWords(problem.value) + "”多于两项（每行：频道,密码）";
    case EProblem::kNotWholeNumber:
        // `field` picks the wording and the limits; whatever is not "password" is reported as a
        // channel.
        if (problem.field == "password")
            return "密码“" + ShownWords(problem.value) + "”不是 " +
                   RangeWords(profile::kPlanPasswordMin, profile::kPlanPasswordMax) + " 之间的整数";
        return "频道“" + ShownWords(problem.value) + "”不是 " +
               RangeWords(profile::kPlanChannelMin, profile::kPlanChannelMax) + " 之间的整数";
    default:
        break;
    }
    return "格式有误（每行：频道,密码）";
}

std::string PlanProblemWords(const SProblem& problem)
{
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kCannotRead:
        return "文件无法读取（" + problem.value + "）";
    case EProblem::kNoRows:
        return "文件中没有任何一行计划";
    default:
        break;
    }
    return "第 " + std::to_string(problem.line) + " 行：" + PlanRowProblemWords(problem);
}

std::string SkipListProblemWords(const SProblem& problem)
{
    const std::string item = "跳过的频道“" + ShownWords(problem.value) + "”";
    switch (problem.code) {
    case EProblem::kNone:
        return {};
    case EProblem::kEmptyItem:
        return "跳过的频道中有空项（多余的逗号）";
    case EProblem::kNotChannel:
        return item + "不是频道号或范围（例：5,7,20-25）";
    case EProblem::kChannelOutOfRange:
    case EProblem::kRangeDownwards:
        return item + "不在 " + RangeWords(profile::kPlanChannelMin, profile::kPlanChannelMax) +
               " 之间";
    default:
        break;
    }
    return "跳过的频道有误（例：5,7,20-25）";
}

// An empty result means the field was accepted. `out` must not be null: a blank field clears it,
// so channels from an earlier reading don't stay skipped.
std::string ReadSkipField(std::string_view text, std::set<int>* out)
{
    if (profile::TrimBlanks(text).empty()) {
        out->clear();
        return {};
    }
    // kNone turns into "", and every other code into some text, even one without words of its own,
    // so a failed parse cannot pass for success.
    return SkipListProblemWords(profile::ParseChannelList(text, out));
}

} // namespace qlx::pages
