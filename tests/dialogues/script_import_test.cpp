// Replay of configuration scripts against the simulated station.
#include "station_fixture.h"

#include "protocol/dialogue.h"
#include "protocol/script_import.h"

#include <fstream>
#include <map>
#include <thread>

namespace qlx::test
{
namespace
{

// Stands in place of everything between the begin and end notes: a script that cannot be opened
// gets no progress and no summary.
const std::string kOpenFailed = "IMP:文件无法打开\r\n";
// Posted when a line breaks the write and read pairing or is too long. The summary still follows
// and names the line.
const std::string kFileError = "IMP:文件错误，重新选择\r\n";

// The script line is quoted whole, with its own line feed before the closing "\r\n". For a script
// with "\r\n" endings the quoted line has only the line feed.
std::string Passed(const std::string& writeLine)
{
    return "IMP:配置成功----" + writeLine + "\r\n";
}
std::string Failed(const std::string& writeLine)
{
    return "IMP:配置失败----" + writeLine + "\r\n";
}
// The 2 marks the import, as in STARTED:2. The total leaves out a refused write line: the overlong
// command case has two write lines but expects step 1 of 1.
std::string Step(int k, int n)
{
    return "PROGRESS:2:" + std::to_string(k) + "/" + std::to_string(n);
}
// Only the file name is shown, without its folder, and a name that is too long arrives cut to 100
// characters and an ellipsis.
std::string Begin(const std::string& name)
{
    return "IMP:BEGIN " + name + "\r\n";
}
// The closing line: lines sent, pairs passed and failed, or where a malformed
// line stopped the replay.
std::string Summary(int sent, int passed, int failed, int badLine = 0)
{
    // Script lines count from 1, so 0 can stand for a replay that reached its end. Otherwise the
    // line number appears twice: in the prefix, as in "IMP@5:", and in the text.
    std::string text = badLine > 0 ? "IMP@" + std::to_string(badLine) + ":导入中止：第 " +
                                         std::to_string(badLine) + " 行格式错误；"
                                   : std::string("IMP:导入结束：");
    // Sent can exceed passed plus failed. A write line without its read line is sent but never
    // judged, which gives 2 sent, 1 passed, 0 failed.
    return text + "发送 " + std::to_string(sent) + " 行，成功 " + std::to_string(passed) +
           " 对，失败 " + std::to_string(failed) + " 对\r\n";
}
// The summary a case's notes call for, with the line a file error names.
std::string SummaryOf(const std::vector<std::string>& notes, int badLine)
{
    // Counts by how each note begins, so cases need not state their totals. A file error matches
    // none of the three. For FailedPairDoesNotStopTheReplay this gives 2 sent, 1 passed and 1
    // failed.
    int sent = 0, passed = 0, failed = 0;
    for (const std::string& note : notes) {
        sent += note.rfind("PROGRESS:", 0) == 0 ? 1 : 0;
        passed += note.rfind("IMP:配置成功", 0) == 0 ? 1 : 0;
        failed += note.rfind("IMP:配置失败", 0) == 0 ? 1 : 0;
    }
    return Summary(sent, passed, failed, badLine);
}

struct SScriptCase {
    const char* name;
    std::string script;
    std::vector<std::string> commands; // lines the station receives
    std::vector<std::string> notes;    // between STARTED:2 and ENDED:2
    // 0 even when pairs fail, as the replay goes on past them; -1 is for a script that is refused.
    int result;
    // Commands with these numbers get no answer. The default lets cases leave the member out.
    std::set<int> silentParams = {};
};
void PrintTo(const SScriptCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptImportTest : public StationTest, public ::testing::WithParamInterface<SScriptCase>
{
protected:
    std::string WriteScript(const std::string& name, const std::string& content)
    {
        const std::string path = m_logFolder + "/" + name;
        // Binary mode keeps "\r\n" and "\n" exactly as the case wrote them. The stream is a
        // temporary, so the file is flushed and closed before the replay opens it.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

// Replays one script and checks three views of it: what the station received, what was posted, and
// what the day's log kept. The log's expectation is derived from the posted notes, so a case
// states its outcome once.
TEST_P(ScriptImportTest, ReplaysEachPairAndReportsIt)
{
    const SScriptCase& c = GetParam();
    sim::SimOptions options;
    options.silentParams = c.silentParams;
    Connect(options);
    std::string path = WriteScript("script.txt", c.script);

    EXPECT_EQ(ImportScript(m_link, path.data()), c.result);

    // The line where a malformed line stops each refused script.
    const std::map<std::string, int> badLines = {
        {"LastWriteLineWithoutReadLineIsSentThenRefused", 4},
        {"BlankLineAfterThePairs", 5},
        {"FirstLineNotAWriteLine", 1},
        {"OverlongCommandIsAFileErrorAndNotSent", 3},
        {"OverlongExpectedTextIsAFileErrorAndNotSent", 2},
    };
    const auto bad = badLines.find(c.name);
    // Holds the table and the cases together: a case is listed if and only if its result is not 0.
    // Renaming a refused case without its table entry fails here.
    ASSERT_EQ(bad != badLines.end(), c.result != 0) << "a refused script names its line";
    std::vector<std::string> notes = {"STARTED:2", Begin("script.txt")};
    notes.insert(notes.end(), c.notes.begin(), c.notes.end());
    notes.push_back(SummaryOf(c.notes, bad != badLines.end() ? bad->second : 0));
    notes.push_back("ENDED:2");
    EXPECT_EQ(Commands(), c.commands);
    EXPECT_EQ(Notes(), notes);
    // The day's log keeps the replay's outcomes, one line each: its start,
    // each pair's result, a file error and the summary; what went wrong as a
    // warning.
    std::vector<SLogEntry> log = {{1, "开始导入 script.txt"}};
    // Starts after STARTED and the begin line, which the log words differently, and stops before
    // ENDED, which it does not keep.
    for (std::size_t k = 2; k + 1 < notes.size(); ++k) {
        if (notes[k].rfind("IMP:", 0) != 0 && notes[k].rfind("IMP@", 0) != 0)
            continue;
        // Cutting after the first colon serves both prefixes, the plain "IMP:" and the one with a
        // line number, such as "IMP@5:".
        const std::string text = notes[k].substr(notes[k].find(':') + 1);
        // Level 1 needs a passed pair or a completed replay without failures. A failed pair, a
        // file error and an aborted replay all become level 2, the last even when no pair failed,
        // because its text opens differently.
        const bool good = text.starts_with("配置成功") ||
                          (text.starts_with("导入结束") && text.ends_with("失败 0 对\r\n"));
        log.push_back({good ? 1 : 2, text});
    }
    EXPECT_EQ(Log(), log);
}

// Six bytes up to the second space and twelve digits. With its line feed it is 19 bytes on the
// wire; the overlong case adds one more digit.
const std::string k18 = "set 1 000000000777"; // 18 bytes: the longest command

// The length cases share one limit: text and line feed together may take 19 bytes. So 18 bytes of
// expected text fit with a line feed, and 19 only at the end of a file without one. An overlong
// read line is refused before its command goes out, whereas a missing one is noticed only after
// the command was sent.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptImportTest,
    ::testing::Values(
        SScriptCase{"EmptyFileSendsNothing", "", {}, {}, 0},
        SScriptCase{"TwoPairs",
                    "write set 4 5\nread channel to\nwrite get 1\nread password is\n",
                    {"set 4 5\n", "get 1\n"},
                    {Step(1, 2), Passed("write set 4 5\n"), Step(2, 2), Passed("write get 1\n")},
                    0},
        SScriptCase{"CrLfSendsASingleLineFeed",
                    "write set 4 5\r\nread channel to\r\nwrite get 1\r\nread password is\r\n",
                    {"set 4 5\n", "get 1\n"},
                    {Step(1, 2), Passed("write set 4 5\n"), Step(2, 2), Passed("write get 1\n")},
                    0},
        SScriptCase{"LastWriteLineWithoutReadLineIsSentThenRefused",
                    "write get 4\nread channel is\nwrite get 1\n",
                    {"get 4\n", "get 1\n"},
                    {Step(1, 2), Passed("write get 4\n"), Step(2, 2), kFileError},
                    -1},
        SScriptCase{
            "BlankLineAfterThePairs",
            "write get 4\nread channel\nwrite get 1\nread password\n\n",
            {"get 4\n", "get 1\n"},
            {Step(1, 2), Passed("write get 4\n"), Step(2, 2), Passed("write get 1\n"), kFileError},
            -1},
        SScriptCase{"FirstLineNotAWriteLine",
                    "# settings\nwrite get 4\nread channel\n",
                    {},
                    {kFileError},
                    -1},
        SScriptCase{"TextBeforeTheWordsIsIgnored",
                    "1) write get 4  \nexpect: read channel is 12\n",
                    {"get 4  \n"},
                    {Step(1, 1), Passed("1) write get 4  \n")},
                    0},
        SScriptCase{"ExpectedTextIsCaseSensitive",
                    "write get 4\nread Channel\n",
                    {"get 4\n"},
                    {Step(1, 1), Failed("write get 4\n")},
                    0},
        SScriptCase{"EmptyExpectedTextPassesOnAnyReply",
                    "write get 4\nread \n",
                    {"get 4\n"},
                    {Step(1, 1), Passed("write get 4\n")},
                    0},
        SScriptCase{"EmptyExpectedTextFailsWithoutReply",
                    "write get 4\nread channel\nwrite get 1\nread \n",
                    {"get 4\n", "get 1\n"},
                    {Step(1, 2), Passed("write get 4\n"), Step(2, 2), Failed("write get 1\n")},
                    0,
                    {1}},
        SScriptCase{"FailedPairDoesNotStopTheReplay",
                    "write get 4\nread password\nwrite get 1\nread password\n",
                    {"get 4\n", "get 1\n"},
                    {Step(1, 2), Failed("write get 4\n"), Step(2, 2), Passed("write get 1\n")},
                    0},
        SScriptCase{"LastLineWithoutLineFeed",
                    "write get 4\nread channel is",
                    {"get 4\n"},
                    {Step(1, 1), Passed("write get 4\n")},
                    0},
        SScriptCase{"LongestCommandFits",
                    "write " + k18 + "\nread password\n",
                    {k18 + "\n"},
                    {Step(1, 1), Passed("write " + k18 + "\n")},
                    0},
        SScriptCase{"OverlongCommandIsAFileErrorAndNotSent",
                    "write get 4\nread channel\nwrite " + k18 + "7\nread password\n",
                    {"get 4\n"},
                    {Step(1, 1), Passed("write get 4\n"), kFileError},
                    -1},
        SScriptCase{"LongestExpectedTextFits",
                    "write get 4\nread 0123456789abcdefgh\n",
                    {"get 4\n"},
                    {Step(1, 1), Failed("write get 4\n")},
                    0},
        // 19 bytes of expected text need the last line to end without a line feed.
        SScriptCase{"NineteenByteExpectedTextOnlyWithoutLineFeed",
                    "write get 4\nread 0123456789abcdefghi",
                    {"get 4\n"},
                    {Step(1, 1), Failed("write get 4\n")},
                    0},
        SScriptCase{"OverlongExpectedTextIsAFileErrorAndNotSent",
                    "write get 4\nread 0123456789abcdefghi\n",
                    {},
                    {kFileError},
                    -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, ScriptThatCannotBeOpened)
{
    Connect({});
    std::string missing = m_logFolder + "/no-such-script.txt";
    EXPECT_EQ(ImportScript(m_link, missing.data()), -1);
    // The file name alone already has kScriptPathMax characters, so the path exceeds the limit
    // whatever the folder is.
    std::string tooLong = m_logFolder + "/" + std::string(kScriptPathMax, 'x');
    EXPECT_EQ(ImportScript(m_link, tooLong.data()), -1);
    // A folder exists but cannot be replayed, and it has to end the same way as a missing file.
    std::string folder = m_logFolder;
    EXPECT_EQ(ImportScript(m_link, folder.data()), -1);
    // The begin line comes before the failure each time, so the user sees which name was meant. No
    // summary follows, since no line was read.
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{
                  "STARTED:2", Begin("no-such-script.txt"), kOpenFailed, "ENDED:2", "STARTED:2",
                  Begin(std::string(100, 'x') + "…"), kOpenFailed, "ENDED:2", "STARTED:2",
                  Begin(folder.substr(folder.find_last_of("/\\") + 1)), kOpenFailed, "ENDED:2"}));
    EXPECT_TRUE(Commands().empty());
}

// Each pair's result line carries its outcome for the pages: what was
// expected and what the station answered; the cannot-open line is flagged.
TEST_F(StationTest, PairOutcomesTravelWithTheirLines)
{
    Connect({});
    // The same command is sent twice and only the expected text differs, so the two outcomes
    // depend on the comparison alone.
    const std::string path = m_logFolder + "/pairs.txt";
    std::ofstream(path, std::ios::binary)
        << "write get 4\nread channel is\nwrite get 4\nread nothing like it\n";
    EXPECT_EQ(ImportScript(m_link, path.c_str()), 0);
    std::string missing = m_logFolder + "/no-such-script.txt";
    EXPECT_EQ(ImportScript(m_link, missing.data()), -1);
    std::vector<SImportPairOutcome> pairs;
    int cannotOpen = 0;
    // Reads the sink's notifications directly, because the strings from Notes() do not show the
    // attached outcome or the flag.
    for (const SNotification& note : m_sink.Notes()) {
        if (note.code != WM_IMP_APPENDLOG)
            continue;
        // Begin and summary lines use the same message code but carry no outcome, so the two pairs
        // are all that may be collected.
        if (note.pair)
            pairs.push_back(*note.pair);
        cannotOpen += note.flag == kImportCannotOpen ? 1 : 0;
    }
    // Stops the test if the count is wrong, since the checks below index both entries.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_TRUE(pairs[0].passed);
    EXPECT_EQ(pairs[0].expected, "channel is");
    EXPECT_FALSE(pairs[1].passed);
    EXPECT_EQ(pairs[1].cause, kCauseUnexpectedAnswer);
    EXPECT_EQ(pairs[1].expected, "nothing like it");
    // The answer is kept with the failed pair, so a page can show what came beside what was
    // expected.
    EXPECT_NE(pairs[1].reply.find("channel is"), std::string::npos) << pairs[1].reply;
    EXPECT_EQ(cannotOpen, 1);
}

TEST_F(StationTest, ScriptPathWithPercentSigns)
{
    Connect({});
    // The name holds sequences that printf-style formatting would act on. It has to come through
    // unchanged, both when the file is opened and in the begin line.
    const std::string path = m_logFolder + "/100%s %d%n.txt";
    std::ofstream(path, std::ios::binary) << "write get 4\nread channel is\n";
    EXPECT_EQ(ImportScript(m_link, path.c_str()), 0);
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{"STARTED:2", Begin("100%s %d%n.txt"), Step(1, 1),
                                        Passed("write get 4\n"), Summary(1, 1, 0), "ENDED:2"}));
}

TEST_F(StationTest, LineLongerThanOneReadContinuesAsAFurtherLine)
{
    // 90 bytes of padding cut the first 99-byte read after "write get"; the
    // rest of the line, " 4", comes as the next line, which is no read line.
    Connect({});
    // 90 dots and the 9 bytes of "write get" make exactly 99, so the cut falls right before " 4".
    const std::string path = m_logFolder + "/long.txt";
    std::ofstream(path, std::ios::binary)
        << std::string(90, '.') << "write get 4\nread channel is\n";
    EXPECT_EQ(ImportScript(m_link, path.c_str()), -1);
    // "get" went out without a line feed, so the station has not received a complete command; the
    // raw bytes below show that it was sent.
    EXPECT_TRUE(Commands().empty());
    const std::string bytes = m_station->ReceivedBytes();
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "get");
    // The bad line is 2 although " 4" stands on the file's first line: lines are counted as they
    // are read. The first piece counts as sent, but no pair is judged.
    EXPECT_EQ(Notes(), (std::vector<std::string>{"STARTED:2", Begin("long.txt"), Step(1, 1),
                                                 kFileError, Summary(1, 0, 0, 2), "ENDED:2"}));
}

} // namespace
} // namespace qlx::test
