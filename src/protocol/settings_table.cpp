// Look-ups in the settings and family tables, and the rules the tables must
// keep, checked when the core is compiled.
#include "protocol/settings_table.h"

#include <cctype>
#include <climits>
#include <string>

namespace qlx
{
namespace
{

// SettingInfo picks a row by the enum's number alone, so a row out of place would silently hand
// back another setting's parameter and range.
constexpr bool RowsInRecordOrder()
{
    for (int k = 0; k < kSettingCount; ++k)
        if (static_cast<int>(kSettingTable[k].id) != k)
            return false;
    return true;
}

// A list holds exactly one text per value of the range: the page's item
// index is the value's position, and a missing or extra text would show one
// setting's value as another.
constexpr bool ListsCoverTheirRanges()
{
    for (const SSettingInfo& setting : kSettingTable) {
        // Tested first because the count below divides by the step.
        if (setting.step <= 0 || setting.minValue > setting.maxValue)
            return false;
        // Both ends count, hence the + 1: returnVolume runs 0 to 100 by 10, so 100 / 10 + 1 = 11
        // texts.
        const int64_t values = (int64_t{setting.maxValue} - setting.minValue) / setting.step + 1;
        // An empty list passes, as for channel, which has no fixed texts.
        if (!setting.items.empty() && static_cast<int64_t>(setting.items.size()) != values)
            return false;
    }
    return true;
}

// GateFromVersion indexes kGateRules by the gate's number, so swapped rows would apply one gate's
// thresholds to another.
constexpr bool GateRulesInGateOrder()
{
    for (int k = 0; k < kGateCount; ++k)
        if (static_cast<int>(kGateRules[k].gate) != k)
            return false;
    return true;
}

static_assert(RowsInRecordOrder(), "kSettingTable rows follow ESetting");
static_assert(ListsCoverTheirRanges(), "one list text per value of a setting's range");
static_assert(GateRulesInGateOrder(), "kGateRules rows follow EGate");

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for a negative char other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

const SFamilyInfo* FindFamily(int family)
{
    return family >= 0 && family < kFamilyCount ? &kFamilyTable[family] : nullptr;
}

std::optional<int> ParseFamily(std::string_view text)
{
    // The number must match its plain decimal form, so "01" or " 1" is no family.
    for (int family = 0; family < kFamilyCount; ++family)
        if (text == std::to_string(family) || EqualNoCase(text, kFamilyTable[family].name))
            return family;
    return std::nullopt;
}

const SSettingInfo* FindSetting(std::string_view name)
{
    for (const SSettingInfo& setting : kSettingTable)
        if (name == setting.name)
            return &setting;
    return nullptr;
}

const SSettingInfo* FindSetting(int32_t SBsSettings::*field)
{
    for (const SSettingInfo& setting : kSettingTable)
        if (setting.field == field)
            return &setting;
    return nullptr;
}

const SSettingInfo* FindSettingByParam(int param)
{
    for (const SSettingInfo& setting : kSettingTable)
        if (setting.param == param)
            return &setting;
    return nullptr;
}

int ItemIndex(const SSettingInfo& setting, int64_t value)
{
    const int64_t offset = value - setting.minValue;
    // A multiple of the step below the range would pass the remainder test, so the sign is tested
    // too. The INT_MAX bound keeps the cast below from wrapping. maxValue is not checked: channel
    // 95 gives 95 - 2 = 93.
    if (offset < 0 || offset % setting.step != 0 || offset / setting.step > INT_MAX)
        return -1;
    return static_cast<int>(offset / setting.step);
}

const char* ItemText(const SSettingInfo& setting, int64_t value)
{
    const int index = ItemIndex(setting, value);
    // The size test catches values above the range: powerLevel 5 gives index 5 in a list of five,
    // hence "".
    return index >= 0 && static_cast<size_t>(index) < setting.items.size() ? setting.items[index]
                                                                           : "";
}

} // namespace qlx
