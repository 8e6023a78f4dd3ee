// The script reader on its own: which pairs a text gives, which command goes
// out before a malformed line, and where the first malformed line stands.
#include "protocol/script_import.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qlx
{
namespace
{

struct SScriptTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> pairs; // "command|expected|writeLine" per pair
    // The command sent although its read line is malformed or missing; nullopt when nothing goes
    // out unanswered.
    std::optional<std::string> unanswered;
    // Counted from 1; 0 means that no line is malformed.
    int malformedLine;
};

void PrintTo(const SScriptTextCase& c, std::ostream* out)
{
    *out << c.name;
}

// Joins each pair's fields into one string, so that a failing comparison prints readable text. The
// line feeds belong to the fields: command and writeLine end with one, expected does not.
std::vector<std::string> Describe(const SScriptText& script)
{
    std::vector<std::string> pairs;
    for (const SScriptPair& pair : script.pairs)
        pairs.push_back(pair.command + "|" + pair.expected + "|" + pair.writeLine);
    return pairs;
}

class ScriptTextTest : public ::testing::TestWithParam<SScriptTextCase>
{
};

TEST_P(ScriptTextTest, GivesPairsAndTheFirstMalformedLine)
{
    const SScriptTextCase& c = GetParam();
    const SScriptText script = ParseScript(c.text);
    EXPECT_EQ(Describe(script), c.pairs);
    // An empty optional differs from an empty command, so this also checks that nothing is
    // reported as sent.
    EXPECT_EQ(script.unansweredCommand, c.unanswered);
    EXPECT_EQ(script.malformedLine, c.malformedLine);
}

// Eighteen characters: "set 1 " and twelve digits, without the line feed the reader adds.
const std::string k18 = "set 1 000000000777"; // the longest command that fits

// The words "write" and "read" may stand behind other text: ">>write get 1" gives the command "get
// 1", while writeLine keeps the prefix. A carriage return is dropped. With "write get 1" as the
// last line, the missing read line is the malformed one, hence 4 after three lines. A blank read
// line still lets its command go out, but an expected text of 19 characters holds the command
// back. In the long line, 90 dots and "write get" fill the 99 bytes of one read, so the command is
// "get" without a line feed.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptTextTest,
    ::testing::Values(
        SScriptTextCase{"Empty", "", {}, std::nullopt, 0},
        SScriptTextCase{"TwoPairsWithCrLf",
                        "write set 4 5\r\nread channel to\r\n>>write get 1\r\nx read password\r\n",
                        {"set 4 5\n|channel to|write set 4 5\n",
                         "get 1\n|password|>>write get 1\n"},
                        std::nullopt,
                        0},
        SScriptTextCase{"LastLineWithoutLineFeed",
                        "write get 4\nread channel is",
                        {"get 4\n|channel is|write get 4\n"},
                        std::nullopt,
                        0},
        SScriptTextCase{"FirstLineNoWriteLine", "get 4\nread channel\n", {}, std::nullopt, 1},
        SScriptTextCase{"WriteLineLastIsSentThenRefused",
                        "write get 4\nread channel\nwrite get 1\n",
                        {"get 4\n|channel|write get 4\n"},
                        "get 1\n",
                        4},
        SScriptTextCase{"BlankLineInsteadOfReadLine", "write get 4\n\n", {}, "get 4\n", 2},
        SScriptTextCase{"BlankLineAfterLastPair",
                        "write get 4\nread channel\n\n",
                        {"get 4\n|channel|write get 4\n"},
                        std::nullopt,
                        3},
        SScriptTextCase{"LongestFieldsFit",
                        "write " + k18 + "\nread " + std::string(18, 'e') + "\n",
                        {k18 + "\n|" + std::string(18, 'e') + "|write " + k18 + "\n"},
                        std::nullopt,
                        0},
        SScriptTextCase{"CommandTooLongIsRefusedUnsent",
                        "write " + k18 + "0\nread x\n", {}, std::nullopt, 1},
        SScriptTextCase{"ExpectedTooLongIsRefusedUnsent",
                        "write get 4\nread " + std::string(19, 'e') + "\n", {}, std::nullopt, 2},
        // 90 bytes before "write get 4": the first read stops after "write get",
        // the next line " 4" is no read line.
        SScriptTextCase{"LongLineCountsAsTwo",
                        std::string(90, '.') + "write get 4\nread channel is\n",
                        {},
                        "get",
                        2},
        SScriptTextCase{"NulEndsTheLineForEveryTest",
                        std::string("write get 4\nread chan\0nel\n", 26),
                        {"get 4\n|chan|write get 4\n"},
                        std::nullopt,
                        0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qlx
