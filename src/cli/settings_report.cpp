// Printing settings and reading profiles.
#include "cli/settings_report.h"

#include "platform/platform.h"

#include "catalogue/tally_catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qlx::cli
{

namespace
{

constexpr int kNameColumn = 17;
constexpr int kValueColumn = 11;

std::string Pad(std::string text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// Brand and model names from the family's catalogue, by position as the
// settings page selects them; "" when the catalogue or the entry is missing.
struct SSwitcherNames {
    std::string brand;
    std::string model;
};

SSwitcherNames LookUpSwitcher(int family, int32_t brand, int32_t model)
{
    SSwitcherNames names;
    if (LoadTallyCfg(TallyCfgPath(family).c_str()) != 0)
        return names;
    if (brand >= 0 && brand < g_tallyBrandCount) {
        names.brand = g_tallyBrands[brand].name;
        int position = 0;
        for (STallyModel* m = g_tallyBrands[brand].models; m != nullptr; m = m->next, ++position) {
            if (position == model) {
                names.model = m->name;
                break;
            }
        }
    }
    FreeTallyCfg();
    return names;
}

} // namespace

nlohmann::ordered_json SettingsJson(const SBsSettings& settings, int family, int version)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const SMemberInfo& member : SettingMembers())
        json[member.name] = settings.*member.field;
    json["family"] = FamilyName(family);
    json["version"] = version;
    return json;
}

std::string SettingsTable(const SBsSettings& settings, int family, int version)
{
    std::ostringstream out;
    out << Pad("station", kNameColumn) << FamilyName(family) << ", firmware version " << version
        << "\n";
    SSwitcherNames switcher;
    if (MemberOffered(*FindMember("switcherBrand")))
        switcher = LookUpSwitcher(family, settings.switcherBrand, settings.switcherModel);
    for (const SMemberInfo& member : SettingMembers()) {
        out << Pad(member.name, kNameColumn);
        if (!MemberOffered(member)) {
            out << Pad("-", kValueColumn) << "(not offered by this station)\n";
            continue;
        }
        int32_t value = settings.*member.field;
        std::string text = ItemText(member, value);
        if (member.field == &SBsSettings::powerLevel)
            text += " (" + std::to_string(value + 1) + ")";
        else if (member.field == &SBsSettings::switcherBrand)
            text = switcher.brand;
        else if (member.field == &SBsSettings::switcherModel)
            text = switcher.model;
        std::string line = Pad(std::to_string(value), kValueColumn) + text;
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
    return out.str();
}

std::string LoadProfile(const std::string& path, SProfile* out)
{
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    if (!file)
        return "cannot read profile '" + path + "': " + std::strerror(errno);
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(file);
    } catch (const nlohmann::json::exception& error) {
        return "profile '" + path + "' is not valid JSON: " + error.what();
    }
    if (!json.is_object())
        return "profile '" + path + "' must hold one JSON object, as `read --json` prints";
    SProfile profile;
    for (const auto& [key, value] : json.items()) {
        std::string where = "profile '" + path + "': ";
        if (key == "version")
            continue; // the station's own: shown by read, never written
        if (key == "family") {
            std::optional<int> family;
            if (value.is_string())
                family = ParseFamily(value.get<std::string>());
            else if (value.is_number_integer())
                family = ParseFamily(std::to_string(value.get<int64_t>()));
            if (!family)
                return where + "'family' must be TQLX-BS, MRV-BS, QLX-BS or 0 to 2";
            profile.family = family;
            continue;
        }
        const SMemberInfo* member = FindMember(key);
        if (member == nullptr)
            return where + "unknown setting '" + key + "'";
        if (!value.is_number_integer())
            return where + "setting '" + key + "': " + value.dump() + " is not an integer";
        int64_t number =
            value.is_number_unsigned()
                ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                : value.get<int64_t>();
        if (std::string problem = CheckValue(*member, number); !problem.empty())
            return where + problem;
        profile.assignments.push_back(
            {member, static_cast<int32_t>(number), "profile '" + path + "'"});
    }
    *out = std::move(profile);
    return {};
}

} // namespace qlx::cli
