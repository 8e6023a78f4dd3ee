// Printing settings for people.
#include "cli/settings_report.h"

#include "catalogue/tally_catalogue.h"
#include "protocol/link_state.h"
#include "station_profile/profile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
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
    // A catalogue of its own for this one look-up, released on return (its
    // 400 brand slots are kept off the stack).
    auto catalogue = std::make_unique<CTallyCatalogue>();
    if (LoadTallyCfg(*catalogue, TallyCfgPath(family).c_str()) != 0)
        return names;
    if (brand >= 0 && brand < catalogue->BrandCount()) {
        names.brand = catalogue->Brand(brand).name;
        int position = 0;
        for (const STallyModel* m = catalogue->Brand(brand).models; m != nullptr;
             m = m->next, ++position) {
            if (position == model) {
                names.model = m->name;
                break;
            }
        }
    }
    return names;
}

} // namespace

std::string SettingsTable(const SBsSettings& settings, int family, int version)
{
    std::ostringstream out;
    out << Pad("station", kNameColumn) << profile::FamilyName(family) << ", firmware version "
        << version << "\n";
    SSwitcherNames switcher;
    if (SettingOffered(SettingInfo(ESetting::kSwitcherBrand), family, version))
        switcher = LookUpSwitcher(family, settings.switcherBrand, settings.switcherModel);
    for (const SSettingInfo& member : SettingTable()) {
        out << Pad(member.name, kNameColumn);
        if (!SettingOffered(member, family, version)) {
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
