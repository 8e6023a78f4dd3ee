// Catalogue names from GBK and UTF-8 files: cut between characters, always
// ending as valid UTF-8.

#include "catalogue/text_encoding.h"

#include <gtest/gtest.h>

namespace qlx
{
namespace
{

// The rejected strings cover different reasons for failure. The last one matters for telling file
// encodings apart: C7 opens a two-byte UTF-8 sequence, but D0 cannot continue it.
TEST(Utf8Check, AcceptsWellFormedTextOnly)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("plain ASCII,1,2\n"));
    EXPECT_TRUE(IsValidUtf8("切换台 \xF0\x9F\x8E\xA5"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE5\x88"));         // cut short
    EXPECT_FALSE(IsValidUtf8("\xC7\xD0\xBB\xBB")); // GBK bytes
}

// `kept` is the number of bytes that may stay, never more than maxBytes and always ending where a
// character ends.
struct CutCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    ETextEncoding encoding;
    std::size_t kept;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoundaryCutTest : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(BoundaryCutTest, NeverSplitsACharacter)
{
    const CutCase& c = GetParam();
    EXPECT_EQ(CharBoundaryPrefix(c.text, c.maxBytes, c.encoding), c.kept);
}

// With a limit of 3, two GBK pairs keep 2 bytes, as the second pair would end at 4. "ab切换" with a
// limit of 4 also keeps 2, as 切 would end at 5. The byte 81 before a comma counts alone, since a
// comma cannot be a trail byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundaryCutTest,
    ::testing::Values(CutCase{"GbkPairFits", "A\xC7\xD0\xBB\xBB", 3, ETextEncoding::kGbk, 3},
                      CutCase{"GbkPairWouldSplit", "\xC7\xD0\xBB\xBB", 3, ETextEncoding::kGbk, 2},
                      CutCase{"GbkStrayLeadIsOneByte", "\x81,", 1, ETextEncoding::kGbk, 1},
                      CutCase{"Utf8ThreeByteCharWouldSplit", "ab切换", 4, ETextEncoding::kUtf8, 2},
                      CutCase{"Utf8ExactFit", "ab切换", 8, ETextEncoding::kUtf8, 8},
                      CutCase{"ShortTextKeptWhole", "abc", 49, ETextEncoding::kGbk, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GbkConversion, GivesUtf8AndMarksUndecodableBytes)
{
    EXPECT_EQ(GbkToUtf8("\xC7\xD0\xBB\xBB\xCC\xA8 A"), "切换台 A");
    // The literal is split because "\xFFA" would be read as one longer hex escape.
    EXPECT_EQ(GbkToUtf8("\xFF"
                        "A"),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(GbkToUtf8("A\x81"), "A\xEF\xBF\xBD"); // lead byte without its trail
}

TEST(CatalogueName, DropsTheLineEndThenCutsThenConverts)
{
    EXPECT_EQ(CatalogueNameToUtf8("Name\r\n", 49, ETextEncoding::kUtf8), "Name");
    // Without its line feed the name has 4 bytes; the limit of 3 leaves the first pair, which
    // becomes 切.
    EXPECT_EQ(CatalogueNameToUtf8("\xC7\xD0\xBB\xBB\n", 3, ETextEncoding::kGbk), "切");
}

} // namespace
} // namespace qlx
