// Start-up detection: banners, the cut after the version, the login line and
// code and the connection texts. (The capability gates: settings_table_test.)
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "protocol/link_state.h"
#include "protocol/station_link.h"
#include "recording_sink.h"

namespace qlx
{
namespace
{

// ParseHexBytes ------------------------------------------------------------

struct SHexCase {
    // The characters handed to ParseHexBytes, with no length: the text ends at its zero byte.
    const char* text;
    // 0 when four pairs were stored, -1 when the text stopped giving pairs before that.
    int result;
    std::vector<int> bytes; // all four output bytes; 0xEE = untouched
};

// GoogleTest finds this overload through the argument's namespace and prints a failing case with
// it, so it has to stay in the same namespace as the struct.
void PrintTo(const SHexCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(std::string(c.text)) << " -> " << c.result;
}

class ParseHexBytesTest : public ::testing::TestWithParam<SHexCase>
{
};

TEST_P(ParseHexBytesTest, StoresPairsUntilTheFirstNonHexCharacter)
{
    const SHexCase& c = GetParam();
    // 0xEE is a value no case stores, so a byte that still holds it shows that ParseHexBytes did
    // not write there.
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(ParseHexBytes(c.text, out), c.result);
    // All four bytes are compared after a failure too: pairs stored before the stop stay, and the
    // bytes behind them keep their old value.
    EXPECT_EQ(std::vector<int>(out, out + 4), c.bytes);
}

// In "12g456" the pair 12 is stored, g stops the reading, and the hex digits behind it are not
// used. "9G" stores nothing, because a pair is written only when both of its characters are hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHexBytesTest,
    ::testing::Values(SHexCase{"0123abCD", 0, {0x01, 0x23, 0xAB, 0xCD}},
                      SHexCase{"ffFF00a9tail", 0, {0xFF, 0xFF, 0x00, 0xA9}}, // reads 8 at most
                      SHexCase{"12g456", -1, {0x12, 0xEE, 0xEE, 0xEE}},      // third not hex
                      SHexCase{"2334", -1, {0x23, 0x34, 0xEE, 0xEE}},        // a version text
                      SHexCase{"1", -1, {0xEE, 0xEE, 0xEE, 0xEE}},           // half a pair
                      SHexCase{"", -1, {0xEE, 0xEE, 0xEE, 0xEE}},
                      SHexCase{" 123", -1, {0xEE, 0xEE, 0xEE, 0xEE}},
                      SHexCase{"9G", -1, {0xEE, 0xEE, 0xEE, 0xEE}}));

// Login line -----------------------------------------------------------------

struct SLoginCase {
    const char* version;
    int code;
    // The code in decimal, padded with zeros to six digits: 0x2334 is 9012, so "009012".
    const char* digits;
};

void PrintTo(const SLoginCase& c, std::ostream* out)
{
    *out << "version " << ::testing::PrintToString(std::string(c.version)) << " -> code " << c.code;
}

class LoginLineTest : public ::testing::TestWithParam<SLoginCase>
{
};

TEST_P(LoginLineTest, TwentyBytesWithTheCodeOfTheVersionCharacters)
{
    const SLoginCase& c = GetParam();
    EXPECT_EQ(LoginCode(c.version), c.code);
    char line[21];
    // The filler leaves no zero byte in the buffer, so the comparison below depends on
    // BuildLoginLine writing the terminator itself, into the 21st byte.
    std::memset(line, 'X', sizeof line);
    BuildLoginLine(c.version, line);
    // Three spaces, three escape characters, " admin " (7), six digits and the line feed make 20
    // bytes. The space after the last \x1b also ends that escape; an "a" directly behind it would
    // be read as a hex digit.
    std::string expected = std::string("   \x1b\x1b\x1b admin ") + c.digits + "\n";
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(std::string(line), expected);
}

// Missing or non-hex pairs count as zero: "23x4" keeps 0x23 as the high byte and gives 0x2300,
// which is 8960. "x234" fails in its first pair, so the whole code is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginLineTest,
    ::testing::Values(SLoginCase{"2334", 0x2334, "009012"}, SLoginCase{"3037", 0x3037, "012343"},
                      SLoginCase{"ffff", 0xFFFF, "065535"}, SLoginCase{"22", 0x2200, "008704"},
                      SLoginCase{"23x4", 0x2300, "008960"}, SLoginCase{"x234", 0, "000000"},
                      SLoginCase{"", 0, "000000"}));

// OnRxBanner -----------------------------------------------------------------

constexpr char kConnected[] = "连接成功！\r\n";

// Builds the power-on text for a version in its shown form, such as "2.334".
std::string PowerOnText(const char* shown)
{
    return std::string("检测到设备开机，版本") + shown + "，尝试连接...\r\n";
}

struct SBannerCase {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string chunk;
    int family; // -1: no banner in the chunk
    // The decimal value of the leading digits, so "2a3b" gives 2. It is not compared when family
    // is -1.
    int version;
    // What the buffer holds after the call; equal to chunk when there is no banner to cut around.
    std::string cutChunk;
    const char* shownVersion; // in the connection text; nullptr: no banner
    bool connected;
};

void PrintTo(const SBannerCase& c, std::ostream* out)
{
    *out << c.name;
}

class OnRxBannerTest : public ::testing::TestWithParam<SBannerCase>
{
protected:
    // Declared before the link, which takes its address: members are destroyed in reverse order,
    // so the sink outlives the link.
    test::CRecordingSink m_sink;
    // Its channel stays closed: the login line goes nowhere and fails at once.
    CStationLink m_link{&m_sink};
};

TEST_P(OnRxBannerTest, RecordsTheStationCutsTheChunkAndReports)
{
    const SBannerCase& c = GetParam();
    // OnRxBanner cuts the text in place, so it gets a writable copy with its own terminator and
    // the case stays unchanged.
    std::vector<char> chunk(c.chunk.begin(), c.chunk.end());
    chunk.push_back('\0');
    EXPECT_EQ(OnRxBanner(m_link, chunk.data()), 0);

    EXPECT_EQ(std::string(chunk.data()), c.cutChunk);
    // Read after the call, which has stored the banner's family and version in the link.
    const SLinkState state = m_link.State();
    if (c.family >= 0) {
        EXPECT_EQ(state.family, c.family);
        EXPECT_EQ(state.version, c.version);
        EXPECT_EQ(state.bannerSeen, 1);
    } else {
        EXPECT_EQ(state.bannerSeen, 0);
    }

    // The notifications in the order they must arrive: the power-on text, the banner's numbers,
    // then the connection.
    std::vector<std::pair<int, std::string>> expected;
    if (c.shownVersion != nullptr) {
        expected.push_back({WM_CFG_APPENDLOG, PowerOnText(c.shownVersion)});
        expected.push_back({WM_IMP_APPENDLOG, PowerOnText(c.shownVersion)});
        // The pages learn that a station started: what they show is no
        // longer its values.
        expected.push_back(
            {WM_LINK_BANNER, std::to_string(c.family) + ":" + std::to_string(c.version)});
    }
    // Set only where "Enter system mode" stands before the banner or there is no banner. Behind
    // the banner it is cut away and reports no connection.
    if (c.connected) {
        expected.push_back({WM_CFG_APPENDLOG, kConnected});
        expected.push_back({WM_IMP_APPENDLOG, kConnected});
        expected.push_back({WM_CFG_CONNECTED, ""});
    }
    // WM_LINK_BANNER carries the family in flag and the version in step, so these are joined as
    // "2:2334"; the other notifications are compared by their text.
    std::vector<std::pair<int, std::string>> got;
    for (const SNotification& n : m_sink.Notes())
        got.push_back({n.code, n.code == WM_LINK_BANNER
                                   ? std::to_string(n.flag) + ":" + std::to_string(n.step)
                                   : n.text});
    // Comparing the whole lists also catches a wrong order and any extra notification.
    EXPECT_EQ(got, expected);
}

// The same four characters give two results: the decimal number in the state and the hex code in
// the text, filled up with zeros. "23" is stored as 23 but shown as "2.300"; "12z4" is stored as
// 12 and shown as "1.200", since z ends both. The cut still keeps all four characters, z included.
// "ABCD" has no leading decimal digit, so its number is 0 while the text shows "a.bcd".
INSTANTIATE_TEST_SUITE_P(
    Cases, OnRxBannerTest,
    ::testing::Values(
        // What came before the banner in its chunk belongs to the connection
        // that ended (a late answer of the station before the restart): it is
        // cut away with what follows the version.
        SBannerCase{"Qlx", "channel is 12\r\nboot\r\nQLX-BS startup version 2334 (build 18)\r\n", 2,
                    2334, "QLX-BS startup version 2334", "2.334", false},
        SBannerCase{"TqlxIsNeverTakenForQlx", "TQLX-BS startup version 3037\r\n", 0, 3037,
                    "TQLX-BS startup version 3037", "3.037", false},
        SBannerCase{"MrvWinsOverQlxWhateverTheOrder",
                    "QLX-BS startup version 2334\r\nMRV-BS startup version 1205\r\n", 1, 1205,
                    "MRV-BS startup version 1205", "1.205", false},
        SBannerCase{"EnterSystemModeAfterTheBannerIsCutAway",
                    "MRV-BS startup version 1205\r\nEnter system mode\r\n", 1, 1205,
                    "MRV-BS startup version 1205", "1.205", false},
        SBannerCase{"EnterSystemModeBeforeTheBannerGivesBothInOrder",
                    "Enter system mode\r\nQLX-BS startup version 2218xyz", 2, 2218,
                    "QLX-BS startup version 2218", "2.218", true},
        SBannerCase{"ShortVersionText", "QLX-BS startup version 23", 2, 23,
                    "QLX-BS startup version 23", "2.300", false},
        SBannerCase{"NoVersionText", "QLX-BS startup version ", 2, 0, "QLX-BS startup version ",
                    "0.000", false},
        SBannerCase{"NonDigitsEndTheDecimalValue", "QLX-BS startup version 2a3b!", 2, 2,
                    "QLX-BS startup version 2a3b", "2.a3b", false},
        SBannerCase{"HexLettersShownInLowerCase", "TQLX-BS startup version ABCD", 0, 0,
                    "TQLX-BS startup version ABCD", "a.bcd", false},
        SBannerCase{"NonHexEndsTheCode", "QLX-BS startup version 12z4", 2, 12,
                    "QLX-BS startup version 12z4", "1.200", false},
        SBannerCase{"EnterSystemModeWithoutAnyBanner", "\r\nEnter system mode\r\n# ", -1, 0,
                    "\r\nEnter system mode\r\n# ", nullptr, true},
        SBannerCase{"NothingOfInterest", "startup version 2334\r\n", -1, 0,
                    "startup version 2334\r\n", nullptr, false}),
    [](const ::testing::TestParamInfo<SBannerCase>& info) { return info.param.name; });

// Text without a banner must leave the stored station alone, and a new banner must replace both
// its family and its version.
TEST(OnRxBanner, LinkStateKeepsTheLastBannerUntilTheNextOne)
{
    test::CRecordingSink sink;
    CStationLink link(&sink);
    // An array and not a pointer to a literal, because OnRxBanner may write into the chunk.
    char first[] = "TQLX-BS startup version 3040";
    OnRxBanner(link, first);
    char other[] = "channel is 12\r\n";
    OnRxBanner(link, other);
    EXPECT_EQ(link.State().family, 0);
    EXPECT_EQ(link.State().version, 3040);
    // The leading zero does not make the number octal: "0815" is stored as 815.
    char second[] = "MRV-BS startup version 0815";
    OnRxBanner(link, second);
    EXPECT_EQ(link.State().family, 1);
    EXPECT_EQ(link.State().version, 815);
    // Still 1 after two banners: it is a flag, not a count.
    EXPECT_EQ(link.State().bannerSeen, 1);
}

} // namespace
} // namespace qlx
