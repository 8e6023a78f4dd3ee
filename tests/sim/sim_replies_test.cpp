// The simulated station's words: every get and set answer holds what the
// read-back and the write-down test it for.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "protocol/settings_table.h"
#include "sim/sim_replies.h"

namespace qlx::sim
{
namespace
{

// The words are looked for as plain substrings. `getLacks` is for the on/off settings, where an
// answer holding both "enable" and "disable" could be read either way.
struct SWordsCase {
    int param;
    int value;
    std::vector<std::string> getHas;
    std::vector<std::string> getLacks;
    std::vector<std::string> setHas;
};

// A failing case reads as its setting and value, not as the record's bytes.
void PrintTo(const SWordsCase& c, std::ostream* out)
{
    // Null for a parameter that the settings table does not hold; the number is printed in both
    // cases.
    const SSettingInfo* named = FindSettingByParam(c.param);
    *out << (named != nullptr ? named->name : "parameter") << " (parameter " << c.param
         << ") = " << c.value;
}

class SimWordsTest : public ::testing::TestWithParam<SWordsCase>
{
};

TEST(SimWordsCase, PrintsAsItsSettingAndValue)
{
    // The printer finds `PrintTo` through the type's own namespace, so the two must stay in the
    // same one.
    EXPECT_EQ(::testing::PrintToString(SWordsCase{14, -1, {"is -1"}, {}, {"to"}}),
              "tallyType (parameter 14) = -1");
}

TEST_P(SimWordsTest, GetAndSetAnswersHoldTheirKeyWords)
{
    const SWordsCase& c = GetParam();
    // Fresh values, and the set goes before the get: the get can show the case's value only if the
    // set stored it. For {4, 33} the channel starts at 12 and "get 4" must then say "channel is
    // 33".
    SimValues values;
    std::string p = std::to_string(c.param), v = std::to_string(c.value);

    std::string set = SimAnswer("set " + p + " " + v, values, false);
    for (const std::string& word : c.setHas)
        EXPECT_NE(set.find(word), std::string::npos) << "set " << p << ": \"" << set << "\"";
    // An answer under two bytes makes the position wrap round, and `substr` then throws, which
    // fails the case too.
    EXPECT_EQ(set.substr(set.size() - 2), "\r\n");

    std::string get = SimAnswer("get " + p, values, false);
    for (const std::string& word : c.getHas)
        EXPECT_NE(get.find(word), std::string::npos) << "get " << p << ": \"" << get << "\"";
    for (const std::string& word : c.getLacks)
        EXPECT_EQ(get.find(word), std::string::npos) << "get " << p << ": \"" << get << "\"";
    EXPECT_EQ(get.substr(get.size() - 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, SimWordsTest,
    ::testing::Values(
        SWordsCase{4, 33, {"channel is 33"}, {}, {"channel to 33"}},
        SWordsCase{1, 987654321, {"password is 987654321"}, {}, {"password"}},
        SWordsCase{12, 3, {"is 3"}, {}, {"is"}},
        SWordsCase{27, 1, {"suppress", "enable"}, {"disable"}, {"suppress"}},
        SWordsCase{27, 0, {"suppress", "disable"}, {"enable"}, {"suppress"}},
        SWordsCase{23, 5, {"is 5"}, {}, {"to"}}, SWordsCase{18, 17, {"is 17"}, {}, {"to"}},
        SWordsCase{19, 4, {"is 4"}, {}, {"to"}}, SWordsCase{14, -1, {"is -1"}, {}, {"to"}},
        SWordsCase{15, 1, {"is 1"}, {}, {"to"}}, SWordsCase{31, 70, {"is 70"}, {}, {"to"}},
        SWordsCase{32, 1, {"is", "enable"}, {"disable"}, {"to"}},
        SWordsCase{32, 0, {"is", "disable"}, {"enable"}, {"to"}},
        SWordsCase{110, 4, {"power", "power level is 4"}, {}, {"power level"}}),
    [](const auto& info) {
        // A test name may not hold a minus sign, so {14, -1} becomes "Param14ValueMinus1".
        const int v = info.param.value;
        return "Param" + std::to_string(info.param.param) + "Value" +
               (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
    });

TEST(SimAnswer, IgnoredSetIsAcknowledgedButKeepsTheOldValue)
{
    SimValues values;
    EXPECT_NE(SimAnswer("set 4 40", values, true).find("channel to 40"), std::string::npos);
    EXPECT_EQ(values.channel, 12);
    SimAnswer("set 4 40", values, false);
    EXPECT_EQ(values.channel, 40);
}

TEST(SimAnswer, UnknownAndMalformedCommandsGetAShortErrorWithoutKeyWords)
{
    SimValues values;
    // In order: an unknown word, no parameter, an unknown parameter, no value, a value that is no
    // number, one argument too many, a parameter that is no number.
    for (const char* line : {"hello", "get", "get 99", "set 4", "set 4 x", "get 4 5", "set x 1"}) {
        std::string answer = SimAnswer(line, values, false);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the answer begins with "ERR".
        EXPECT_EQ(answer.rfind("ERR", 0), 0u) << line << ": " << answer;
        for (const char* word : {"is", "to", "channel", "suppress", "power"})
            EXPECT_EQ(answer.find(word), std::string::npos) << line << ": " << answer;
    }
    EXPECT_EQ(values.channel, 12);
}

TEST(SimLogin, CodeAndLineFromTheVersionCharacters)
{
    // The version's characters are read as hexadecimal digits: 0x2334 is 9012, the number the
    // login line carries in decimal.
    EXPECT_EQ(SimLoginCode("2334"), 0x2334);
    EXPECT_EQ(SimLoginCode("3037"), 12343);
    EXPECT_EQ(SimLoginCode("2g34"), 0);
    // A bad digit in the second pair leaves the first pair standing as the high byte, 0x2300; in
    // the first pair, as above, it leaves nothing.
    EXPECT_EQ(SimLoginCode("23g4"), 0x2300);
    EXPECT_EQ(SimLoginLine("2334"), std::string("   \x1b\x1b\x1b admin 009012\n"));
    // Three spaces, three escapes, " admin " with 7, six digits and the newline make 20.
    EXPECT_EQ(SimLoginLine("2334").size(), 20u);
}

} // namespace
} // namespace qlx::sim
