// Reading profiles.
#include "cli/profile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qlx::cli
{

namespace
{

using Json = nlohmann::json;

// One value at the top level of the profile, as far as a setting cares.
struct SValue {
    enum EKind { kInteger, kWideInteger, kOther, kString } kind = kOther;
    int64_t number = 0; // kInteger
    std::string text;   // as written (kWideInteger), the string (kString) or a description (kOther)
};

// Builds nothing but the top level: each key with its value checked at once.
// Arrays and objects inside a value are only counted through, so a profile
// nested 65,000 levels deep costs a counter, not 65,000 stack frames.
class CProfileReader : public nlohmann::json_sax<Json>
{
public:
    CProfileReader(const std::string& source, SProfile* profile)
        : m_where("profile '" + source + "': "), m_source(source), m_profile(profile)
    {
    }

    const std::string& Problem() const { return m_problem; }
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
        return Value({whole ? SValue::kWideInteger : SValue::kOther, 0, ShownText(written)});
    }
    bool string(string_t& value) override { return Value({SValue::kString, 0, value}); }
    bool binary(binary_t&) override { return Value({SValue::kOther, 0, "binary data"}); }

    bool start_object(std::size_t) override
    {
        if (m_depth == 0) {
            m_sawObject = true;
            ++m_depth;
            return true;
        }
        if (m_depth == 1 && !Value({SValue::kOther, 0, "an object"}))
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
        if (m_depth <= 1 && !Value({SValue::kOther, 0, "an array"}))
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
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override
    {
        // The parser quotes the bytes it stopped at, which may be anything.
        m_problem = "profile '" + m_source + "' is not valid JSON: " + ShownText(error.what(), 200);
        return false;
    }

private:
    // A value at depth 0 is a profile that is no object; deeper ones belong
    // to a value already judged.
    bool Value(const SValue& value)
    {
        if (m_depth == 0) {
            m_problem =
                "profile '" + m_source + "' must hold one JSON object, as `read --json` prints";
            return false;
        }
        if (m_depth > 1)
            return true;
        m_problem = Judge(m_key, value);
        return m_problem.empty();
    }

    std::string Judge(const std::string& key, const SValue& value)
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
                return m_where + "'family' must be " + FamilyNames() + " or 0 to " +
                       std::to_string(kFamilyCount - 1);
            m_profile->family = family;
            return {};
        }
        const SMemberInfo* member = FindMember(key);
        if (member == nullptr)
            return m_where + "unknown setting '" + ShownText(key) + "'";
        switch (value.kind) {
        case SValue::kInteger:
            if (std::string problem = CheckValue(*member, value.number); !problem.empty())
                return m_where + problem;
            m_profile->assignments.push_back(
                {member, static_cast<int32_t>(value.number), "profile '" + m_source + "'"});
            return {};
        case SValue::kWideInteger:
            return m_where + OutOfRangeMessage(*member, value.text);
        case SValue::kString:
            return m_where + "setting '" + key + "': \"" + ShownText(value.text) +
                   "\" is not an integer";
        case SValue::kOther:
            break;
        }
        return m_where + "setting '" + key + "': " + value.text + " is not an integer";
    }

    std::string m_where;
    std::string m_source;
    SProfile* m_profile;
    std::string m_problem;
    std::string m_key;
    int m_depth = 0; // 1 inside the profile's own object
    bool m_sawObject = false;
};

} // namespace

std::string ParseProfile(std::string_view text, const std::string& source, SProfile* out)
{
    const std::string shownSource = ShownText(source, 200);
    SProfile profile;
    CProfileReader reader(shownSource, &profile);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader);
    if (!reader.Problem().empty())
        return reader.Problem();
    if (!parsed || !reader.SawObject())
        return "profile '" + shownSource + "' must hold one JSON object, as `read --json` prints";
    *out = std::move(profile);
    return {};
}

std::string LoadProfile(const std::string& path, SProfile* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot read profile '" + ShownText(path, 200) + "': " + std::strerror(errno);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return ParseProfile(text, path, out);
}

} // namespace qlx::cli
