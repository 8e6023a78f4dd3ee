#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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

} // namespace
} // namespace qlx
