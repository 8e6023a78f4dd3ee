#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace qlx
{
namespace
{

struct SValueCase {
    const char* text;
    const char* key;
    int32_t value;
};
void PrintTo(const SValueCase& c, std::ostream* out)
{
    *out << '"' << c.text << "\" after \"" << c.key << '"';
}

class ValueAfterKeyTest : public ::testing::TestWithParam<SValueCase>
{
};

TEST_P(ValueAfterKeyTest, ReadsTheNumberAfterTheFirstKeyAsAtoiDoes)
{
    const SValueCase& c = GetParam();
    EXPECT_EQ(ValueAfterKey(c.text, c.key), c.value) << c.text << " / " << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ValueAfterKeyTest,
    ::testing::Values(SValueCase{"channel is 12abc", "channel is ", 12},
                      SValueCase{"level is -3", "is ", -3}, SValueCase{"level is +7\r\n", "is ", 7},
                      SValueCase{"channel 12", "channel is ", 0},
                      SValueCase{"volume is abc", "is ", 0}, SValueCase{"volume is -", "is ", 0},
                      SValueCase{"x is \t\r\n 42 y", "is ", 42},
                      // The first occurrence decides, even when a later one holds a number.
                      SValueCase{"this is none, level is 4", "is ", 0},
                      SValueCase{"echo get 4\r\nchannel is 33\r\n", "channel is ", 33},
                      SValueCase{"is 2147483647", "is ", std::numeric_limits<int32_t>::max()},
                      SValueCase{"is -2147483648", "is ", std::numeric_limits<int32_t>::min()},
                      // Out of range saturates instead of wrapping into another value.
                      SValueCase{"is 99999999999", "is ", std::numeric_limits<int32_t>::max()},
                      SValueCase{"is -99999999999", "is ", std::numeric_limits<int32_t>::min()},
                      SValueCase{"", "is ", 0}));

// What the read-back takes as a value: only a number the answer plainly holds.
struct SAnsweredCase {
    const char* text;
    const char* key;
    std::optional<int32_t> value;
};
void PrintTo(const SAnsweredCase& c, std::ostream* out)
{
    *out << '"' << c.text << "\" after \"" << c.key << '"';
}

class AnsweredNumberTest : public ::testing::TestWithParam<SAnsweredCase>
{
};

TEST_P(AnsweredNumberTest, TakesOnlyAWholeNumberThatNothingContradicts)
{
    const SAnsweredCase& c = GetParam();
    EXPECT_EQ(AnsweredNumber(c.text, c.key), c.value) << c.text << " / " << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AnsweredNumberTest,
    ::testing::Values(SAnsweredCase{"channel is 12\r\n", "channel is ", 12},
                      SAnsweredCase{"level is -3\r\n# ", "is ", -3},
                      // Cut: the rest of the number may still be on its way.
                      SAnsweredCase{"channel is 1", "channel is ", std::nullopt},
                      // No number at all is no value, never a 0.
                      SAnsweredCase{"channel 12\r\n", "channel is ", std::nullopt},
                      SAnsweredCase{"tally type is abc\r\n", "is ", std::nullopt},
                      // A key without a number is passed over for one with it.
                      SAnsweredCase{"noise suppress is enable\r\nlevel is 4\r\n", "is ", 4},
                      // Two answers that disagree: no telling which is this line's.
                      SAnsweredCase{"level is 3\r\ntally type is 1\r\n", "is ", std::nullopt},
                      SAnsweredCase{"level is 3\r\nlevel is 3\r\n", "is ", 3},
                      SAnsweredCase{"", "is ", std::nullopt}));

} // namespace
} // namespace qlx
