// The settings page model: what Set checks before it writes, so that the
// operator hears of every value the page cannot take at once.
#include "pages/settings_page_model.h"

#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"

#include <algorithm>

namespace qlx::pages
{

std::optional<SPageMessage> SettingsPageModel::EditProblem(EControl field) const
{
    const bool channel = field == EControl::kChannel;
    int value = 0;
    if (!ParseLeadingInt(channel ? m_channelText : m_passwordText, &value))
        return SPageMessage{EMessageKind::kWarning, "请输入一个整数。", static_cast<int>(field),
                            true};
    // The message names its field: the box it comes up in hides the page.
    const SSettingInfo& setting = SettingInfo(channel ? ESetting::kChannel : ESetting::kPassword);
    if (!InSettingRange(setting, value))
        return SPageMessage{EMessageKind::kWarning,
                            SettingWords(setting.name) + "：请输入 " +
                                std::to_string(setting.minValue) + " 至 " +
                                std::to_string(setting.maxValue) + " 之间的整数。",
                            static_cast<int>(field), true};
    return std::nullopt;
}

bool SettingsPageModel::AskForMissingValue(SSettingsReaction& r) const
{
    // Every control Set cannot take, named at once: a station read back with
    // several values out of range must not be answered one box at a time.
    // A value the station left empty is named as such (checked before the
    // edits' own check), not as a number typed wrong.
    std::vector<SPageMessage> problems;
    for (const SMissingValue& missing :
         MissingValues(ControlState(), m_stationValues, m_family, m_version))
        problems.push_back(
            SPageMessage{EMessageKind::kWarning, missing.words, missing.control, false});
    for (const EControl field : {EControl::kChannel, EControl::kPassword}) {
        const bool named =
            std::any_of(problems.begin(), problems.end(),
                        [&](const SPageMessage& m) { return m.focus == static_cast<int>(field); });
        if (!named && Offered(field))
            if (std::optional<SPageMessage> problem = EditProblem(field))
                problems.push_back(*problem);
    }
    if (problems.empty())
        return false;
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const SPageMessage& a, const SPageMessage& b) { return a.focus < b.focus; });
    r.message = problems.front();
    if (problems.size() == 1)
        return true;
    std::string words = "以下 " + std::to_string(problems.size()) + " 项设置改正后才能写入：";
    for (const SPageMessage& problem : problems) {
        std::string line = problem.text;
        // "请输入一个整数。" alone does not say which box it is about.
        if (line.rfind("“", 0) != 0 && line.find("：") == std::string::npos)
            line = "“" + ControlWords(static_cast<EControl>(problem.focus)) + "”：" + line;
        words += "\n" + line;
    }
    r.message->text = words;
    return true;
}

bool SettingsPageModel::CheckEdits(SSettingsReaction& r)
{
    for (const EControl field : {EControl::kChannel, EControl::kPassword})
        if (std::optional<SPageMessage> problem = EditProblem(field)) {
            r.message = problem;
            return false;
        }
    ParseLeadingInt(m_channelText, &m_channel);
    ParseLeadingInt(m_passwordText, &m_password);
    return true;
}

} // namespace qlx::pages
