// Printing settings for people.
#include "cli/settings_report.h"

#include "catalogue/tally_catalogue.h"
#include "protocol/link_state.h"
#include "station_profile/profile.h"

#include <cstdint>
#include <cstdio>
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

std::string SettingsTable(const SBsSettings& settings, int family, int version)
{
    std::ostringstream out;
    out << Pad("station", kNameColumn) << profile::FamilyName(family) << ", firmware version "
        << version << "\n";
    SSwitcherNames switcher;
    if (GateOpenNow(SettingInfo(ESetting::kSwitcherBrand).gate))
        switcher = LookUpSwitcher(family, settings.switcherBrand, settings.switcherModel);
    for (const SSettingInfo& member : SettingTable()) {
        out << Pad(member.name, kNameColumn);
        if (!GateOpenNow(member.gate)) {
            out << Pad("-", kValueColumn) << "(not offered by this station)\n";
            continue;
        }
        if (ReadMarkOf(settings, member.field) == EReadMark::kUnread) {
            out << Pad("-", kValueColumn) << "(not read from the station)\n";
            continue;
        }
        int32_t value = settings.*member.field;
        std::string text = ItemText(member, value);
        if (member.field == &SBsSettings::powerLevel)
            // 64 bits: a station that reports the largest 32-bit level still
            // shows the next number, not a wrapped one.
            text += " (" + std::to_string(int64_t{value} + 1) + ")";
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

} // namespace qlx::cli
