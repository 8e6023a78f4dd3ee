// The settings page model: what Set checks before it writes, so that the
// operator hears of every value the page cannot take at once.
#include "pages/settings_page_model.h"

#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"

#include <algorithm>

namespace qlx::pages
{

std::optional<SettingsPageModel::SSetProblem> SettingsPageModel::EditProblem(EControl field) const
{
    const bool channel = field == EControl::kChannel;
    const SSettingInfo& setting = SettingInfo(channel ? ESetting::kChannel : ESetting::kPassword);
    const std::string label = SettingWords(setting.name);
    int value = 0;
    if (!ParseLeadingInt(channel ? m_controls.channel : m_controls.password, &value)) {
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

bool SettingsPageModel::AskForMissingValue(SSettingsReaction& r) const
{
    // Every control Set cannot take, named at once: a station read back with
    // several values out of range must not be answered one box at a time.
    // A value the station left empty is named as such (checked before the
    // edits' own check), not as a number typed wrong. Channel and password
    // are offered by every station, so once this passes both edits hold
    // numbers in range.
    std::vector<SSetProblem> problems;
    for (const SMissingValue& missing :
         MissingValues(ControlState(), m_stationValues, m_station.Family(), m_station.Version()))
        problems.push_back(
            SSetProblem{SPageMessage{EMessageKind::kWarning, missing.words, missing.control, false},
                        missing.words});
    for (const EControl field : {EControl::kChannel, EControl::kPassword}) {
        const bool named = std::any_of(problems.begin(), problems.end(), [&](const SSetProblem& p) {
            return p.alone.focus == static_cast<int>(field);
        });
        if (!named && Offered(field))
            if (std::optional<SSetProblem> problem = EditProblem(field))
                problems.push_back(*problem);
    }
    if (problems.empty())
        return false;
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const SSetProblem& a, const SSetProblem& b) { return a.alone.focus < b.alone.focus; });
    r.message = problems.front().alone;
    if (problems.size() == 1)
        return true;
    std::string words = "以下 " + std::to_string(problems.size()) + " 项设置改正后才能写入：";
    for (const SSetProblem& problem : problems)
        words += "\n" + problem.listed;
    r.message->text = words;
    return true;
}

void SettingsPageModel::TakeEdits()
{
    // The channel box is read before the password's, as it always was: a
    // password refused still leaves the page with the channel typed.
    if (int channel = 0; ParseLeadingInt(m_controls.channel, &channel)) {
        m_channel = channel;
        if (int password = 0; ParseLeadingInt(m_controls.password, &password))
            m_password = password;
    }
}

} // namespace qlx::pages
