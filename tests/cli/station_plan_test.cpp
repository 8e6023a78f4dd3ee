// The syntax of production plans: rows, plan files, skip lists and the
// channel sequence, on valid and hostile text, as the command line says what
// is wrong.
#include "cli/messages.h"
#include "station_profile/assignment.h"
#include "station_profile/channels.h"
#include "station_profile/plan.h"

#include <gtest/gtest.h>

namespace qlx::cli
{
namespace
{

using profile::CChannelSequence;
using profile::SPlanRow;

// Like the three helpers after it, joins a parser to the message builder for its result, so the
// tests check the words a user would read. An empty string means the text was accepted.
std::string RowSaid(const std::string& line, SPlanRow* out)
{
    return PlanRowMessage(profile::ParsePlanRow(line, out));
}

std::string PlanSaid(const std::string& text, const std::string& source,
                     std::vector<SPlanRow>* rows)
{
    return PlanFileMessage(profile::ParsePlanText(text, rows), source);
}

// The path both opens the file and names it in the message, where PlanSaid takes the text and a
// source name separately.
std::string LoadSaid(const std::string& path, std::vector<SPlanRow>* rows)
{
    return PlanFileMessage(profile::LoadPlanFile(path, rows), path);
}

std::string SkipSaid(const std::string& text, std::set<int>* out)
{
    return SkipListMessage(profile::ParseChannelList(text, out));
}

// For a row with `ok` false the two values are not compared, so those cases leave them empty.
struct SRowCase {
    std::string line;
    bool ok;
    std::optional<int> channel;
    std::optional<int> password;
};

TEST(StationPlan, RowsAreTwoWholeNumbersInRangeEitherMayBeEmpty)
{
    // The cases fix the limits: channels 2 to 90, passwords 1 to 999999999. Blanks and a trailing
    // CR around a number are accepted, signs, fractions and hex are not. An empty row is valid and
    // sets neither value. The last case gives its length explicitly, since a plain literal would
    // end at the NUL and read as a valid "5".
    const std::vector<SRowCase> cases = {
        {"5", true, 5, std::nullopt},
        {"5,1111", true, 5, 1111},
        {" 90 , 999999999 \r", true, 90, 999999999},
        {",4444", true, std::nullopt, 4444},
        {"7,", true, 7, std::nullopt},
        {"", true, std::nullopt, std::nullopt},
        {",", true, std::nullopt, std::nullopt},
        {"2", true, 2, std::nullopt},
        {"1", false, {}, {}},
        {"91", false, {}, {}},
        {"5,0", false, {}, {}},
        {"5,1000000000", false, {}, {}},
        {"5,99999999999999999999", false, {}, {}},
        {"+5", false, {}, {}},
        {"-5", false, {}, {}},
        {"5.0", false, {}, {}},
        {"0x10", false, {}, {}},
        {"5 6", false, {}, {}},
        {"5,6,7", false, {}, {}},
        {"five", false, {}, {}},
        {"5;1111", false, {}, {}},
        {std::string("5\0", 2), false, {}, {}},
    };
    for (const SRowCase& c : cases) {
        SCOPED_TRACE("row '" + c.line + "'");
        SPlanRow row;
        std::string problem = RowSaid(c.line, &row);
        // An empty message and `ok` must agree, so this catches both a good row refused and a bad
        // row accepted.
        EXPECT_EQ(problem.empty(), c.ok) << problem;
        if (c.ok) {
            EXPECT_EQ(row.channel, c.channel);
            EXPECT_EQ(row.password, c.password);
        }
    }
}

TEST(StationPlan, PlanFilesTakeAHeaderBlankLinesAndSpreadsheetBytesAndNameTheBadLine)
{
    std::vector<SPlanRow> rows;
    // The byte order mark is a literal of its own because the C of CHANNEL is a hex digit and
    // would be drawn into the \xBF escape. The header matches whatever its letter case, and the
    // last row needs no line end.
    ASSERT_EQ(PlanSaid("\xEF\xBB\xBF"
                       "CHANNEL,Password\r\n5,1111\r\n\r\n,2222\r\n7",
                       "p.csv", &rows),
              "");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].channel, 5);
    // Line numbers count from 1 and include the header and blank lines: header 1, `5,1111` 2,
    // blank 3, `,2222` 4, `7` 5.
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[1].channel, std::nullopt);
    EXPECT_EQ(rows[1].password, 2222);
    EXPECT_EQ(rows[2].line, 5);

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"5\n6\nchannel,password\n", "line 3"}, // a header only comes first
        {"5\n\n\n200\n", "line 4"},
        {"channel,password\n", "no rows"},
        {"", "no rows"},
    };
    for (const auto& [text, says] : refused) {
        SCOPED_TRACE(text);
        std::string problem = PlanSaid(text, "hall/p.csv", &rows);
        EXPECT_NE(problem.find("hall/p.csv"), std::string::npos) << problem;
        EXPECT_NE(problem.find(says), std::string::npos) << problem;
    }
    EXPECT_NE(LoadSaid("/nonexistent/p.csv", &rows).find("cannot read"), std::string::npos);
}

// A plan that gives one channel to two stations: two rows naming it, or rows
// left empty that take the profile's channel, or both. Each clash names its
// rows' lines; the command line's message says where an empty row's channel
// comes from and how to go on.
TEST(StationPlan, RowsGivingOneChannelTwiceAreNamedByTheirLines)
{
    struct SCase {
        const char* what;
        std::string text;
        // The channel that rows without one fall back to; with nullopt such rows have no channel
        // and cannot clash.
        std::optional<int> profileChannel;
        std::vector<std::pair<int, std::vector<int>>> clashes; // channel, lines
    } cases[] = {
        {"each row its own channel", "21\n22,1\n,2\n", 23, {}},
        {"empty rows, the profile sets no channel", ",1\n,2\n21\n", std::nullopt, {}},
        {"two empty rows", "channel,password\n,1\n22\n,2\n", 21, {{21, {2, 4}}}},
        {"an empty row and one naming the profile's", ",1\n\n21,2\n", 21, {{21, {1, 3}}}},
        {"two rows naming one channel", "30\n31\n30\n", std::nullopt, {{30, {1, 3}}}},
        {"two clashes, in the order of their first rows",
         "30\n,1\n30\n,2\n",
         21,
         {{30, {1, 3}}, {21, {2, 4}}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SPlanRow> rows;
        ASSERT_TRUE(profile::ParsePlanText(c.text, &rows).Ok());
        std::vector<std::pair<int, std::vector<int>>> found;
        for (const profile::SChannelClash& clash : profile::ChannelClashes(rows, c.profileChannel))
            found.push_back({clash.channel, clash.lines});
        EXPECT_EQ(found, c.clashes);
    }

    std::vector<SPlanRow> rows;
    ASSERT_TRUE(profile::ParsePlanText("30\n,1\n30\n,2\n", &rows).Ok());
    profile::SAssignment profileChannel;
    ASSERT_TRUE(profile::ParseAssignment("channel=21", &profileChannel).Ok());
    // Set by hand here; the message repeats this text to say where the empty rows' channel comes
    // from.
    profileChannel.origin = "profile 'p.json'";
    EXPECT_EQ(ChannelClashMessage(profile::ChannelClashes(rows, 21), "hall/p.csv", &profileChannel),
              "plan 'hall/p.csv' gives one channel to more than one station: channel 30 on lines "
              "1, 3; channel 21 on lines 2, 4 (a row without a channel gets channel 21 from "
              "profile 'p.json'); give --allow-shared-channels to write it all the same");
}

TEST(StationPlan, SkipListsAndTheChannelSequence)
{
    std::set<int> skip;
    // Mixes single channels and ranges, with blanks allowed after a comma and around the dash;
    // both ends of a range belong to it.
    ASSERT_EQ(SkipSaid("5,7,20-25, 30 - 31", &skip), "");
    EXPECT_EQ(skip, (std::set<int>{5, 7, 20, 21, 22, 23, 24, 25, 30, 31}));
    // Refused are an empty list or item, a channel outside 2 to 90, a range running backwards and
    // one lacking an end.
    for (const char* bad : {"", "1", "91", "5,", "25-20", "5-", "-5", "a", "5,,7", "2-91"}) {
        SCOPED_TRACE(bad);
        // Starts with a value no valid list can yield, so that a refused list clearing or partly
        // filling the set would show.
        std::set<int> out = {99};
        EXPECT_NE(SkipSaid(bad, &out), "");
        EXPECT_EQ(out, std::set<int>{99}); // untouched
    }

    CChannelSequence sequence(5, {5, 7, 8, 90});
    std::vector<int> given;
    // The limit of 100 ends the loop even if the sequence never runs out; a correct one stops well
    // before.
    while (sequence.Current() && given.size() < 100) {
        given.push_back(*sequence.Current());
        sequence.Advance();
    }
    ASSERT_GE(given.size(), 3u);
    EXPECT_EQ(given[0], 6);
    EXPECT_EQ(given[1], 9);
    EXPECT_EQ(given.back(), 89); // past 90 the plan is used up
    // Starting at 5, the skip list leaves 6 and then 9 to 89: 81 channels plus one makes 82.
    EXPECT_EQ(given.size(), 89u - 9 + 1 + 1);
    // With 89 and 90 both skipped nothing is left, so the sequence is used up before the first
    // Advance.
    EXPECT_FALSE(CChannelSequence(89, {89, 90}).Current());
}

} // namespace
} // namespace qlx::cli
