#include "pages/set_checks.h"

#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"

#include <algorithm>
#include <vector>

namespace qlx::pages
{
namespace
{

// One reason Set cannot take the controls: the message when it is the only
// one, and its line when several are named at once.
struct SSetProblem {
    SPageMessage alone;
    std::string listed;
};

// Why Set cannot take what the channel or password box holds.
std::optional<SSetProblem> EditProblem(EControl field, const SControlState& controls)
{
    const bool channel = field == EControl::kChannel;
    const SSettingInfo& setting = SettingInfo(channel ? ESetting::kChannel : ESetting::kPassword);
    const std::string label = SettingWords(setting.name);
    int value = 0;
    if (!ParseLeadingInt(channel ? controls.channel : controls.password, &value)) {
        // Alone, the box it comes up in points at its field; in a list of
        // several it must say which box it is about.
        const std::string words = "请输入一个整数。";
        return SSetProblem{
            SPageMessage{EMessageKind::kWarning, words, static_cast<int>(field), true},
            "“" + ControlWords(field) + "”：" + words};
    }
    // The message names its field: the box it comes up in hides the page.
    if (!InSettingRange(setting, value)) {
        const std::string words = label + "：请输入 " + std::to_string(setting.minValue) + " 至 " +
                                  std::to_string(setting.maxValue) + " 之间的整数。";
        return SSetProblem{
            SPageMessage{EMessageKind::kWarning, words, static_cast<int>(field), true}, words};
    }
    return std::nullopt;
}

} // namespace

std::optional<SPageMessage> SetProblems(const SControlState& controls, const SBsSettings& station,
                                        int family, int version)
{
    // Channel and password are offered by every station, so once this
    // passes both edits hold numbers in range.
    std::vector<SSetProblem> problems;
    for (const SMissingValue& missing : MissingValues(controls, station, family, version))
        problems.push_back(
            SSetProblem{SPageMessage{EMessageKind::kWarning, missing.words, missing.control, false},
                        missing.words});
    for (const EControl field : {EControl::kChannel, EControl::kPassword}) {
        const bool named = std::any_of(problems.begin(), problems.end(), [&](const SSetProblem& p) {
            return p.alone.focus == static_cast<int>(field);
        });
        if (!named && ControlOffered(field, family, version))
            if (std::optional<SSetProblem> problem = EditProblem(field, controls))
                problems.push_back(*problem);
    }
    if (problems.empty())
        return std::nullopt;
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const SSetProblem& a, const SSetProblem& b) { return a.alone.focus < b.alone.focus; });
    SPageMessage message = problems.front().alone;
    if (problems.size() == 1)
        return message;
    message.text = "以下 " + std::to_string(problems.size()) + " 项设置改正后才能写入：";
    for (const SSetProblem& problem : problems)
        message.text += "\n" + problem.listed;
    return message;
}

void TakeEditValues(const SControlState& controls, int* channel, int* password)
{
    if (int typed = 0; ParseLeadingInt(controls.channel, &typed)) {
        *channel = typed;
        if (int typedPassword = 0; ParseLeadingInt(controls.password, &typedPassword))
            *password = typedPassword;
    }
}

} // namespace qlx::pages
