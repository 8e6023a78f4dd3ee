// The settings table's own rules where they carry meaning: which settings a
// station of each family and firmware offers (through the table and through
// the link state's gates), the families by name, and a value's list text.
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>

#include "protocol/link_state.h"
#include "protocol/settings_table.h"
#include "protocol/station_link.h"

#include <cstdio>

namespace qlx
{
namespace
{

// Capability gates -----------------------------------------------------------

struct SGateCase {
    int family;
    int version;
    std::set<std::string> gated; // the gated settings offered; every other one is
};

void PrintTo(const SGateCase& c, std::ostream* out)
{
    *out << "family " << c.family << " version " << c.version;
}

const std::set<std::string> kGatedSettings = {"returnVolume", "echoCancel", "switcherBrand",
                                              "switcherModel"};

class GatesTest : public ::testing::TestWithParam<SGateCase>
{
};

TEST_P(GatesTest, EachSettingIsOfferedByFamilyAndVersion)
{
    const SGateCase& c = GetParam();
    for (const SSettingInfo& setting : SettingTable()) {
        const bool expected =
            kGatedSettings.count(setting.name) == 0 ||
            (c.family >= 0 && c.family < kFamilyCount && c.gated.count(setting.name) != 0);
        EXPECT_EQ(SettingOffered(setting, c.family, c.version), expected) << setting.name;
    }
    // The gates the dialogues ask read the same rules from the link state,
    // which the station's banner fills ("-005" reads as -5).
    if (c.family < 0 || c.family >= kFamilyCount)
        return;
    CStationLink link; // closed: the login line fails at once
    char chunk[64];
    std::snprintf(chunk, sizeof chunk, "%s%04d", kFamilyTable[c.family].banner, c.version);
    OnRxBanner(link, chunk);
    ASSERT_EQ(link.State().family, c.family);
    ASSERT_EQ(link.State().version, c.version);
    EXPECT_EQ(HasReturnVolume(link), c.gated.count("returnVolume"));
    EXPECT_EQ(HasEchoCancel(link), c.gated.count("echoCancel"));
    EXPECT_EQ(HasSwitcherModel(link), c.gated.count("switcherModel"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GatesTest,
    ::testing::Values(
        // Nothing seen yet reads as TQLX-BS 0: the dialogues do not run then.
        SGateCase{0, 0, {"returnVolume", "echoCancel"}},
        SGateCase{0, 3036, {"returnVolume", "echoCancel"}},
        SGateCase{0, 3037, {"returnVolume", "echoCancel", "switcherBrand", "switcherModel"}},
        SGateCase{0, 9999, kGatedSettings}, SGateCase{0, -5, {"returnVolume", "echoCancel"}},
        SGateCase{1, 0, {}}, SGateCase{1, 3037, {}}, SGateCase{1, 9999, {}}, SGateCase{2, 2217, {}},
        SGateCase{2, 2218, {"returnVolume"}}, SGateCase{2, 2321, {"returnVolume"}},
        SGateCase{2, 2322, {"returnVolume", "echoCancel"}},
        SGateCase{2, 2333, {"returnVolume", "echoCancel"}}, SGateCase{2, 2334, kGatedSettings},
        SGateCase{2, -5, {}},
        // A number that is no family is offered only what every station offers.
        SGateCase{3, 9999, {}}, SGateCase{-1, 9999, {}}));

// Families -------------------------------------------------------------------

TEST(FamilyTable, ParsesNumbersAndNamesInAnyCase)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0},   {"2", 2},    {"TQLX-BS", 0},  {"mrv-bs", 1}, {"Qlx-Bs", 2}, {"3", {}},
        {"-1", {}}, {"QLX", {}}, {"QLX-BS ", {}}, {"", {}},      {"02", {}},
    };
    for (const auto& [text, family] : cases)
        EXPECT_EQ(ParseFamily(text), family) << '"' << text << '"';
    EXPECT_EQ(FindFamily(kFamilyCount), nullptr);
    EXPECT_EQ(FindFamily(-1), nullptr);
}

// List texts -----------------------------------------------------------------

TEST(SettingTable, ListTextsStandForValuesOnTheRangesSteps)
{
    struct SCase {
        ESetting setting;
        int64_t value;
        int index;
        std::string text;
    };
    const SCase cases[] = {
        {ESetting::kPowerLevel, 2, 2, "等级三"},
        {ESetting::kPowerLevel, 5, 5, ""}, // beyond the list
        {ESetting::kPowerLevel, -1, -1, ""},
        {ESetting::kReturnVolume, 100, 10, "回声返送音量----100%"},
        {ESetting::kReturnVolume, 55, -1, ""}, // between two steps
        {ESetting::kReturnVolume, 0, 0, "关闭回声返送功能"},
        {ESetting::kBgSuppressLevel, 0, 0, "0----不使用背景声抑制功能"},
        {ESetting::kChannel, 12, 10, ""},     // an edit: no list
        {ESetting::kSwitcherBrand, 7, 7, ""}, // the catalogue's list
    };
    for (const SCase& c : cases) {
        const SSettingInfo& setting = SettingInfo(c.setting);
        EXPECT_EQ(ItemIndex(setting, c.value), c.index) << setting.name << " " << c.value;
        EXPECT_EQ(ItemText(setting, c.value), c.text) << setting.name << " " << c.value;
        if (c.index >= 0) {
            EXPECT_EQ(ItemValue(setting, c.index), c.value) << setting.name;
        }
    }
}

} // namespace
} // namespace qlx
