// When a dialogue step's answer is in: whole, split at any byte, noisy and
// echoed answers.
#include "protocol/answer_complete.h"

#include <gtest/gtest.h>

#include <string>

namespace qlx
{
namespace
{

struct SGetCase {
    const char* text;
    const char* check;
    const char* key;
    bool complete;
};

TEST(AnswerComplete, GetStepWaitsForItsNumberAndTheLineEnd)
{
    const SGetCase cases[] = {
        {"channel is 12\r\n", "channel", "channel is ", true},
        {"password is 123456\r", "password", "password is ", true},
        {"get 4\nchannel is 12\r\n", "channel", "channel is ", true}, // echoed
        {"\xff\x13~ channel is 7\n", "channel", "channel is ", true}, // noise before it
        {"scene level is -3\r\n", "is", "is ", true},
        {"power level is 2\r\n", "power", "is ", true},
        {"channel is 12", "channel", "channel is ", false}, // the number may still grow
        {"channel is 1", "channel", "channel is ", false},
        {"channel is \r\n", "channel", "channel is ", false}, // no number: the link's own rules
        {"get 4\n", "channel", "channel is ", false},         // the echo alone
        {"level is 2\r\n", "power", "is ", false},            // not the step's word
        {"", "channel", "channel is ", false},
        // Steps that read words: the check word and the end of its line.
        {"noise suppress is enable\r\n", "suppress", nullptr, true},
        {"echo cancel is disable\r\n", "is", nullptr, true},
        {"noise suppress is ena", "suppress", nullptr, false},
        {"get 27\n", "suppress", nullptr, false},
    };
    for (const SGetCase& c : cases)
        EXPECT_EQ(GetAnswerComplete(c.text, c.check, c.key), c.complete)
            << "\"" << c.text << "\" with " << c.check << " / " << (c.key ? c.key : "no key");
}

struct SSetCase {
    const char* text;
    const char* check;
    const char* guard;
    bool complete;
};

TEST(AnswerComplete, SetStepWaitsForItsCheckOrGuardWordAndTheLineEnd)
{
    const SSetCase cases[] = {
        {"channel to 5\r\n", "channel", "channel to", true},
        {"channel false\r\n", "channel", "channel to", true}, // whole, though the step fails it
        {"set 4 5\nchannel to 5\r\n", "channel", "channel to", true},
        {"background level set to 3\r\n", nullptr, "to", true},
        {"power level set to 2\r\n", "power level", "level", true},
        {"chan", "channel", "channel to", false},
        {"background level set t", nullptr, "to", false},
        {"power level set to 2", "power level", "level", false},
        {"set 23 3\n", nullptr, "to", false}, // the echo alone
    };
    for (const SSetCase& c : cases)
        EXPECT_EQ(SetAnswerComplete(c.text, c.check, c.guard), c.complete)
            << "\"" << c.text << "\"";
}

struct SScriptCase {
    const char* text;
    const char* command;
    const char* expected;
    bool complete;
};

TEST(AnswerComplete, ScriptPairWaitsForItsTextAndTheLineEndAfterTheEcho)
{
    const SScriptCase cases[] = {
        {"channel to 5\r\n", "set 4 5\n", "channel to", true},
        {"set 4 5\nchannel to 5\r\n", "set 4 5\n", "channel to", true},
        {"channel to", "set 4 5\n", "channel to", false},
        {"set 4 5\n", "set 4 5\n", "channel to", false},
        // An echo that holds the expected text does not end the take.
        {"get 1\n", "get 1\n", "1", false},
        {"get 1\r\npassword is 1\r\n", "get 1\n", "1", true},
        // An empty expected text waits for a line of the station's own.
        {"set 4 5\n", "set 4 5\n", "", false},
        {"set 4 5\nok\r\n", "set 4 5\n", "", true},
        {"ok\n", "set 4 5\n", "", true},
        {"", "set 4 5\n", "", false},
    };
    for (const SScriptCase& c : cases)
        EXPECT_EQ(ScriptAnswerComplete(c.text, c.command, c.expected), c.complete)
            << "\"" << c.text << "\" after \"" << c.command << "\" for \"" << c.expected << "\"";
}

// An adapter cuts a burst anywhere: every piece before the answer's line end
// leaves the take waiting, and the whole answer ends it, through the tests the
// dialogues hand their takes.
TEST(AnswerComplete, AnswerCutAtAnyByteIsCompleteOnlyWithItsLineEnd)
{
    struct SAnswer {
        std::string text;
        SAnswerTest test;
    };
    const SAnswer answers[] = {
        {"get 4\nchannel is 12\r\n", GetStepAnswer("channel", "channel is ")},
        {"power level is 2\r\n", GetStepAnswer("power", "is ")},
        {"noise suppress is enable\r\n", GetStepAnswer("suppress", nullptr)},
        {"switcher model set to 41\r\n", SetStepAnswer(nullptr, "to")},
        {"set 4 5\nchannel to 5\r\n", ScriptPairAnswer("set 4 5\n", "channel to")},
    };
    for (const SAnswer& a : answers) {
        const size_t lineEnd = a.text.rfind("\r\n");
        for (size_t cut = 0; cut < lineEnd; ++cut)
            EXPECT_FALSE(a.test(std::string_view(a.text).substr(0, cut)))
                << "complete at \"" << a.text.substr(0, cut) << "\"";
        EXPECT_TRUE(a.test(a.text)) << a.text;
    }
}

} // namespace
} // namespace qlx
