// Reading and printing profiles.
#include "station_profile/profile.h"

#include "protocol/settings.h"
#include "station_profile/text_file.h"

#include <algorithm>
#include <cstdint>

namespace qlx::profile
{

namespace
{

using Json = nlohmann::json;

// One value at the top level of the profile, as far as a setting cares.
struct SValue {
    enum EKind { kInteger, kWideInteger, kString, kOther, kObject, kArray } kind = kOther;
    int64_t number = 0; // kInteger
    std::string text;   // as written (kWideInteger, kOther) or the string (kString)
};

// Builds nothing but the top level: each key with its value checked at once.
// Arrays and objects inside a value are only counted through, so a profile
// nested 65,000 levels deep costs a counter, not 65,000 stack frames.
class CProfileReader : public nlohmann::json_sax<Json>
{
public:
    CProfileReader(std::string_view text, SProfile* profile) : m_text(text), m_profile(profile) {}

    const SProblem& Problem() const { return m_problem; }
    bool SawObject() const { return m_sawObject; }

    bool null() override { return Value({SValue::kOther, 0, "null"}); }
    bool boolean(bool value) override
    {
        return Value({SValue::kOther, 0, value ? "true" : "false"});
    }
    bool number_integer(number_integer_t value) override
    {
        return Value({SValue::kInteger, value, {}});
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value > static_cast<uint64_t>(INT64_MAX))
            return Value({SValue::kWideInteger, 0, std::to_string(value)});
        return Value({SValue::kInteger, static_cast<int64_t>(value), {}});
    }
    bool number_float(number_float_t, const string_t& written) override
    {
        // A whole number too long for 64 bits arrives here; it is still a
        // whole number, and the user sees it as written.
        const bool whole =
            !written.empty() && written.find_first_not_of("-0123456789") == std::string::npos;
        return Value({whole ? SValue::kWideInteger : SValue::kOther, 0, written});
    }
    bool string(string_t& value) override { return Value({SValue::kString, 0, value}); }
    // Only binary formats (CBOR and the like) deliver these, never JSON text.
    bool binary(binary_t&) override { return Value({SValue::kOther, 0, "binary data"}); }

    bool start_object(std::size_t) override
    {
        if (m_depth == 0) {
            m_sawObject = true;
            ++m_depth;
            return true;
        }
        if (m_depth == 1 && !Value({SValue::kObject, 0, {}}))
            return false;
        ++m_depth;
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_depth <= 1 && !Value({SValue::kArray, 0, {}}))
            return false;
        ++m_depth;
        return true;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    bool key(string_t& name) override
    {
        if (m_depth == 1)
            m_key = name;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override
    {
        // The line, for people who open the file in an editor.
        const std::string_view read = m_text.substr(0, std::min(position, m_text.size()));
        const int line = 1 + static_cast<int>(std::count(read.begin(), read.end(), '\n'));
        m_problem = {EProblem::kNotJson, line, {}, error.what()};
        return false;
    }

private:
    // A value at depth 0 is a profile that is no object; deeper ones belong
    // to a value already judged.
    bool Value(const SValue& value)
    {
        if (m_depth == 0) {
            m_problem = {EProblem::kNotObject, 0, {}, {}};
            return false;
        }
        if (m_depth > 1)
            return true;
        m_problem = Judge(m_key, value);
        return m_problem.Ok();
    }

    SProblem Judge(const std::string& key, const SValue& value)
    {
        if (key == "version")
            return {}; // the station's own: shown by read, never written
        if (key == "family") {
            std::optional<int> family;
            if (value.kind == SValue::kString)
                family = ParseFamily(value.text);
            else if (value.kind == SValue::kInteger)
                family = ParseFamily(std::to_string(value.number));
            if (!family)
                return {EProblem::kBadFamily, 0, key,
                        value.kind == SValue::kInteger ? std::to_string(value.number) : value.text};
            m_profile->family = family;
            return {};
        }
        const SSettingInfo* setting = FindSetting(key);
        if (setting == nullptr)
            return {EProblem::kUnknownSetting, 0, key, {}};
        switch (value.kind) {
        case SValue::kInteger:
            if (SProblem problem = CheckValue(*setting, value.number); !problem.Ok())
                return problem;
            m_profile->assignments.push_back(
                {setting, static_cast<int32_t>(value.number), std::string()});
            return {};
        case SValue::kWideInteger:
            return {EProblem::kOutOfRange, 0, key, value.text};
        case SValue::kString:
            return {EProblem::kTextNotInteger, 0, key, value.text};
        case SValue::kObject:
            return {EProblem::kObjectNotInteger, 0, key, {}};
        case SValue::kArray:
            return {EProblem::kArrayNotInteger, 0, key, {}};
        case SValue::kOther:
            break;
        }
        return {EProblem::kNotInteger, 0, key, value.text};
    }

    std::string_view m_text;
    SProfile* m_profile;
    SProblem m_problem;
    std::string m_key;
    int m_depth = 0; // 1 inside the profile's own object
    bool m_sawObject = false;
};

} // namespace

SProblem ParseProfile(std::string_view text, SProfile* out)
{
    SProfile profile;
    CProfileReader reader(text, &profile);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader);
    if (!reader.Problem().Ok())
        return reader.Problem();
    if (!parsed || !reader.SawObject())
        return {EProblem::kNotObject, 0, {}, {}};
    *out = std::move(profile);
    return {};
}

SProblem LoadProfile(const std::string& path, SProfile* out)
{
    std::string text;
    if (SProblem problem = ReadTextFile(path, &text); !problem.Ok())
        return problem;
    return ParseProfile(text, out);
}

nlohmann::ordered_json SettingsJson(const SBsSettings& settings, int family, int version)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const SSettingInfo& setting : SettingTable())
        if (ReadMarkOf(settings, setting.field) != EReadMark::kUnread)
            json[setting.name] = settings.*setting.field;
    json["family"] = FamilyName(family);
    json["version"] = version;
    return json;
}

std::string ProfileText(const SBsSettings& settings, int family, int version)
{
    return SettingsJson(settings, family, version).dump(2) + "\n";
}

const char* FamilyName(int family)
{
    const SFamilyInfo* info = FindFamily(family);
    return info != nullptr ? info->name : "unknown";
}

std::string FamilyNames(const char* separator)
{
    std::string names;
    for (const SFamilyInfo& family : kFamilyTable)
        names += (names.empty() ? "" : separator) + std::string(family.name);
    return names;
}

} // namespace qlx::profile
