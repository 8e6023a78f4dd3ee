// The parsers on hostile input: profiles from anywhere and NAME=VALUE text
// typed or pasted. Every answer the command line gives is a plain, valid
// UTF-8 message of sensible length, never a crash.
#include "catalogue/text_encoding.h"
#include "cli/messages.h"
#include "station_profile/assignment.h"
#include "station_profile/profile.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qlx::cli
{
namespace
{

using profile::SAssignment;
using profile::SProfile;

// The command line's message for a profile's text, as `write --profile` says it.
std::string ProfileSaid(const std::string& text, const std::string& source, SProfile* out)
{
    // The parser fills `out` and its result goes straight to the message builder; an accepted
    // profile gives "", which the ProfileText test relies on.
    return ProfileMessage(profile::ParseProfile(text, out), source);
}

// Passes the text twice: once to be parsed, once so that the message can quote what was typed.
// Unlike a profile, an assignment has no source name to report.
std::string AssignmentSaid(const std::string& text, SAssignment* out)
{
    return AssignmentMessage(profile::ParseAssignment(text, out), text);
}

struct SHostileProfile {
    const char* name;
    std::string text;
    // Matched as a substring, so the wording around it may change without breaking the case.
    std::string named; // the message must hold this
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of dumping the object's bytes.
void PrintTo(const SHostileProfile& c, std::ostream* out)
{
    *out << c.name;
}

// Nested(2) gives {"channel": [[]]}. The brackets balance, so the text is well-formed JSON and
// must be refused for the value's type, not for its syntax.
std::string Nested(int depth)
{
    return "{\"channel\": " + std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']') + "}";
}

class HostileProfileTest : public ::testing::TestWithParam<SHostileProfile>
{
};

// Runs once per case below. Besides the expected words, each message must name the source, so that
// a user with several profiles knows which one was refused.
TEST_P(HostileProfileTest, IsRefusedWithAReadableMessage)
{
    const SHostileProfile& c = GetParam();
    SProfile profile;
    const std::string message = ProfileSaid(c.text, "p.json", &profile);
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
    EXPECT_NE(message.find("p.json"), std::string::npos) << message;
    // Bytes that are not valid UTF-8 must come out escaped: the key holding a lone 0xC3 is
    // reported with the four characters \xC3, not with the byte itself.
    EXPECT_TRUE(IsValidUtf8(message)) << message;
    // Bites on the MegabyteKey case: its key of 1,048,576 characters has to be cut short in the
    // message.
    EXPECT_LT(message.size(), 600u);
    // A refused profile must leave no settings behind that a caller could go on to apply.
    EXPECT_TRUE(profile.assignments.empty());
}

// The number cases expect the digits exactly as written in the file: 10000000000000000000000000
// does not fit 64 bits, yet must not be reported rounded or in exponent form. The lambda at the
// end turns each case's name into part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Profiles, HostileProfileTest,
    ::testing::Values(
        SHostileProfile{"NestedDeeperThanAnyStack", Nested(65000), "an array is not an integer"},
        SHostileProfile{"NestedObject", R"({"powerLevel": {"a": {"b": 1}}})",
                        "'powerLevel': an object is not an integer"},
        SHostileProfile{"InvalidUtf8InAString", "{\"channel\": \"\xFF\xFE\"}", "not valid JSON"},
        SHostileProfile{"InvalidUtf8InAKey", "{\"ch\xC3\": 5}", "\\xC3"},
        SHostileProfile{"NulInAKey", R"({"chan\u0000nel": 5})", "unknown setting 'chan\\x00nel'"},
        // U+009B is a one-byte CSI to a terminal that honours C1 controls.
        SHostileProfile{"C1ControlInAKey", R"({"x\u009b2J": 5})",
                        "unknown setting 'x\\xC2\\x9B2J'"},
        SHostileProfile{"LongestUnsigned", R"({"channel": 18446744073709551615})",
                        "18446744073709551615 is out of range"},
        SHostileProfile{"TwentySixDigits", R"({"channel": 10000000000000000000000000})",
                        "10000000000000000000000000 is out of range"},
        SHostileProfile{"SmallestSigned", R"({"channel": -9223372036854775808})",
                        "-9223372036854775808 is out of range"},
        SHostileProfile{"NumberBeyondDouble", R"({"channel": 1e400})", "not valid JSON"},
        SHostileProfile{"Fraction", R"({"channel": 5.0})", "5.0 is not an integer"},
        SHostileProfile{"String", R"({"channel": "5"})", "\"5\" is not an integer"},
        SHostileProfile{"Boolean", R"({"echoCancel": true})", "true is not an integer"},
        SHostileProfile{"MegabyteKey", "{\"" + std::string(1 << 20, 'k') + "\": 1}",
                        "unknown setting 'kkk"},
        SHostileProfile{"NotAnObject", "[1, 2]", "must hold one JSON object"},
        SHostileProfile{"Empty", "", "not valid JSON"},
        SHostileProfile{"TrailingBytes", R"({"channel": 5} x)", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileText, GivesTheSettingsInFileOrderAndTheFamily)
{
    SProfile profile;
    // Five entries go in and three assignments come out: `family` is stored apart, and `version`
    // is accepted even with an array as its value but yields no setting.
    ASSERT_EQ(ProfileSaid(R"({"powerLevel": 4, "family": "tqlx-bs", "version": [1, {}],
                               "channel": 33, "powerLevel": 2})",
                          "p.json", &profile),
              "");
    // ASSERT, because the checks below index the vector and would read past its end if it were
    // shorter.
    ASSERT_EQ(profile.assignments.size(), 3u);
    EXPECT_STREQ(profile.assignments[0].setting->name, "powerLevel");
    EXPECT_EQ(profile.assignments[1].value, 33);
    EXPECT_EQ(profile.assignments[2].value, 2); // a repeated key: the last one wins when applied
    EXPECT_EQ(profile.family, 0);
}

TEST(AssignmentText, MessagesStayReadable)
{
    // Some literals are split because a \x escape takes in every hex digit that follows: written
    // in one piece, \x9B and 1m would read as \x9B1, which does not fit a char. The cases cover a
    // broken byte in the value, control characters in name and value, a number too long for 64
    // bits, a cut character without any `=`, and an overlong name.
    const std::pair<std::string, std::string> cases[] = {
        {"channel=\xFF", "'\\xFF' is not an integer"},
        {"chan\x01nel=5", "unknown setting 'chan\\x01nel'"},
        {"channel=5\xC2\x9B"
         "1m",
         "'5\\xC2\\x9B1m' is not an integer"},
        {"channel=99999999999999999999999", "99999999999999999999999 is out of range"},
        {"\xE4\xB8"
         "x",
         "'\\xE4\\xB8x' is not of the form"},
        {std::string(5000, 'x') + "=1", "unknown setting 'xxx"},
    };
    for (const auto& [text, named] : cases) {
        SAssignment assignment;
        const std::string message = AssignmentSaid(text, &assignment);
        EXPECT_NE(message.find(named), std::string::npos) << message;
        EXPECT_TRUE(IsValidUtf8(message)) << message;
        // The name of 5000 characters can pass only if the message shortens it.
        EXPECT_LT(message.size(), 600u);
    }
}

} // namespace
} // namespace qlx::cli
