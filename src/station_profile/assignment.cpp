#include "station_profile/assignment.h"

#include <cctype>
#include <charconv>

namespace qlx::profile
{

SProblem CheckValue(const SSettingInfo& setting, int64_t value)
{
    if (InSettingRange(setting, value))
        return {};
    // "Out of range" also covers a value between the steps: 55 for the
    // return volume is no item of the page's list.
    return {EProblem::kOutOfRange, 0, setting.name, std::to_string(value)};
}

const SAssignment* LastChangeOf(const std::vector<SAssignment>& changes, ESetting setting)
{
    const SAssignment* last = nullptr;
    for (const SAssignment& change : changes) {
        if (change.setting == &SettingInfo(setting))
            last = &change;
    }
    return last;
}

SProblem ParseAssignment(std::string_view text, SAssignment* out)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {EProblem::kNotAssignment, 0, {}, std::string(text)};
    const std::string_view name = text.substr(0, equals);
    const std::string_view valueText = text.substr(equals + 1);
    const SSettingInfo* setting = FindSetting(name);
    if (setting == nullptr) {
        if (name == "family" || name == "version")
            return {EProblem::kNotWritable, 0, std::string(name), {}};
        return {EProblem::kUnknownSetting, 0, std::string(name), {}};
    }
    int64_t value = 0;
    const char* first = valueText.data();
    const char* last = first + valueText.size();
    if (last - first >= 2 && first[0] == '+' && std::isdigit(static_cast<unsigned char>(first[1])))
        ++first; // "+5" reads as 5, as an operator would expect
    auto [end, error] = std::from_chars(first, last, value);
    // A whole number too long for 64 bits is out of range, named as typed.
    if (error == std::errc::result_out_of_range && end == last)
        return {EProblem::kOutOfRange, 0, setting->name, std::string(valueText)};
    if (valueText.empty() || error != std::errc() || end != last)
        return {EProblem::kNotInteger, 0, setting->name, std::string(valueText)};
    if (SProblem problem = CheckValue(*setting, value); !problem.Ok())
        return problem;
    out->setting = setting;
    out->value = static_cast<int32_t>(value);
    out->origin = std::string(text);
    return {};
}

} // namespace qlx::profile
