// The log file, written for real into a temporary folder.
#include "diag/log.h"
#include "diag/log_folder.h"
#include "diag/program_folder.h"
#include "platform/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qlx
{
namespace
{

namespace fs = std::filesystem;

std::string Today(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    LocalTime(now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// `folder` and `name` joined by the platform's separator.
std::string Join(const std::string& folder, const std::string& name)
{
    return folder + PathSeparator() + name;
}

// The pieces of `text` between the platform's line ends, as the log's lines
// are told apart; an empty piece after the last line end is no line.
std::vector<std::string> SplitLines(const std::string& text)
{
    const std::string end = TextLineEnd();
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + end.size();
    }
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::MakeTempFolder("qlxbs-log-");
        ASSERT_FALSE(m_dir.empty());
        LogClose();
        LogSetFolder(Join(m_dir, "log"));
    }
    void TearDown() override
    {
        LogClose();
        LogSetFolder("");
        fs::remove_all(m_dir);
    }
    // The message part of every line of the open file.
    std::vector<std::string> Messages(const std::string& path)
    {
        std::vector<std::string> out;
        for (const std::string& line : SplitLines(ReadFile(path)))
            out.push_back(line.size() >= 30 ? line.substr(30) : line);
        return out;
    }
    std::string m_dir;
};

TEST_F(LogTest, FileIsNamedAfterTheProgramAndTodayInTheCreatedFolder)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    EXPECT_EQ(LogFilePath(), Join(Join(m_dir, "log"), "QlxBsUserCfg_" + Today("%m-%d-%y") + ".log"));
    EXPECT_TRUE(fs::is_regular_file(LogFilePath()));
}

TEST_F(LogTest, EveryLevelWritesItsNameInTheLine)
{
    const char* const names[] = {"DEBUG   ", "INFOR   ", "WARNING ", "ERROR   ", "FATALERR"};
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    for (int level = 0; level <= 4; ++level)
        LogPrint(level, "%s", "get 4\n");
    const std::string text = ReadFile(LogFilePath());
    // The message's own line feed, then the platform's line end.
    const std::regex line(R"((\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d) \[([A-Z ]{8})\]: get 4\n)" +
                          std::string(TextLineEnd()));
    auto it = std::sregex_iterator(text.begin(), text.end(), line);
    int level = 0;
    size_t covered = 0;
    for (; it != std::sregex_iterator(); ++it, ++level) {
        ASSERT_LT(level, 5);
        EXPECT_EQ(it->position(), static_cast<long>(covered)) << "stray bytes before a line";
        EXPECT_EQ((*it)[7].str(), names[level]);
        EXPECT_EQ((*it)[1].str() + "/" + (*it)[2].str() + "/" + (*it)[3].str(), Today("%m/%d/%y"));
        covered += static_cast<size_t>(it->length());
    }
    EXPECT_EQ(level, 5);
    EXPECT_EQ(covered, text.size());
}

TEST_F(LogTest, MessageIsFormattedAndAReadyMadeTextKeepsItsPercent)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    LogPrint(kLogInfo, "get %d -> %s", 110, "2");
    LogPrint(kLogDebug, "%s", "100% done %d %s\r\n");
    std::vector<std::string> expected{"get 110 -> 2"};
    for (const std::string& piece : SplitLines(std::string("100% done %d %s\r\n") + TextLineEnd()))
        expected.push_back(piece);
    EXPECT_EQ(Messages(LogFilePath()), expected);
}

TEST_F(LogTest, LongMessageIsCutAtACharacterBoundary)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    std::string chinese = "a";
    for (int i = 0; i < 400; ++i)
        chinese += "连"; // three bytes: byte 1023 falls inside a character
    LogPrint(kLogDebug, "%s", chinese.c_str());
    LogPrint(kLogDebug, "%s", std::string(kLogMessageMax, 'x').c_str());
    LogPrint(kLogDebug, "%s", std::string(kLogMessageMax + 1, 'y').c_str());
    const std::vector<std::string> got = Messages(LogFilePath());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], chinese.substr(0, 1 + 340 * 3));
    EXPECT_TRUE(IsValidUtf8(got[0]));
    EXPECT_EQ(got[1], std::string(kLogMessageMax, 'x'));
    EXPECT_EQ(got[2], std::string(kLogMessageMax, 'y'));
}

TEST_F(LogTest, LineAfterCloseOpensTheLogOnDemandUnderLog)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    LogPrint(kLogInfo, "%s", "first");
    LogClose();
    EXPECT_EQ(LogFilePath(), "");
    LogPrint(kLogDebug, "%s", "second");
    const std::string onDemand = Join(Join(m_dir, "log"), "log_" + Today("%m-%d-%y") + ".log");
    EXPECT_EQ(LogFilePath(), onDemand);
    EXPECT_EQ(Messages(onDemand), std::vector<std::string>{"second"});
}

TEST_F(LogTest, EachOpenAppendsToTheDaysFile)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    LogPrint(kLogInfo, "%s", "run one");
    LogClose();
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    LogPrint(kLogInfo, "%s", "run two");
    EXPECT_EQ(Messages(LogFilePath()), (std::vector<std::string>{"run one", "run two"}));
}

TEST_F(LogTest, UnwritableFolderLeavesTheLogClosedAndLinesAreLost)
{
    std::ofstream(Join(m_dir, "plain-file")) << "x";
    LogSetFolder(Join(Join(m_dir, "plain-file"), "log")); // a folder cannot exist inside a file
    EXPECT_EQ(LogInit("QlxBsUserCfg"), 0);
    LogPrint(kLogDebug, "%s", "nowhere");
    EXPECT_EQ(LogFilePath(), "");
}

TEST_F(LogTest, TwoThreadsLoggingAtOnceGiveWholeLines)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    constexpr int kLines = 300;
    auto writer = [](char letter) {
        const std::string body(200, letter);
        for (int i = 0; i < kLines; ++i)
            LogPrint(kLogInfo, "%s", body.c_str());
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();
    const std::vector<std::string> got = Messages(LogFilePath());
    ASSERT_EQ(got.size(), 2u * kLines);
    for (const std::string& m : got)
        ASSERT_TRUE(m == std::string(200, 'A') || m == std::string(200, 'B')) << m;
}

TEST_F(LogTest, CloseWhileOthersLogNeverLosesTheFileMidLine)
{
    constexpr int kLines = 200;
    auto writer = [] {
        for (int i = 0; i < kLines; ++i)
            LogPrint(kLogInfo, "%s", "steady line");
    };
    std::thread a(writer);
    std::thread b(writer);
    for (int i = 0; i < 20; ++i)
        LogClose(); // each later line opens the log again under "log"
    a.join();
    b.join();
    const std::vector<std::string> got = Messages(Join(Join(m_dir, "log"), "log_" + Today("%m-%d-%y") + ".log"));
    EXPECT_EQ(got.size(), 2u * kLines);
    for (const std::string& m : got)
        ASSERT_EQ(m, "steady line");
}

TEST(ProgramFolderTest, IsTheFolderOfTheRunningTestWithATrailingSeparator)
{
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), PathSeparator());
    EXPECT_TRUE(fs::exists(folder + "diag_tests") || fs::exists(folder + "diag_tests.exe"));
}

TEST(LogFolderTest, DefaultIsLogNextToTheProgramWhenWritable)
{
    LogSetFolder("");
    EXPECT_EQ(LogFolder(), ProgramFolder() + "log");
}

TEST(LogFolderTest, AnInstalledProgramKeepsNoLogFolderBesideItself)
{
    // The package's layout: <prefix>/bin beside <prefix>/share/qlxbs. Even
    // where bin could be written (root), the log goes to the user's folder.
    const std::string root = test::MakeTempFolder("qlxbs-prefix-");
    const fs::path prefix = PathFromUtf8(root);
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "qlxbs");
    const std::string bin = root + PathSeparator() + "bin" + PathSeparator();
    EXPECT_EQ(detail::ResolveLogFolder("", bin), UserLogFolder());
    EXPECT_FALSE(fs::exists(prefix / "bin" / "log"));

    // The same folder run from a build or an unpacked zip keeps its log beside it.
    fs::remove_all(prefix / "share");
    EXPECT_EQ(detail::ResolveLogFolder("", bin), bin + "log");
    EXPECT_TRUE(fs::is_directory(prefix / "bin" / "log"));
    fs::remove_all(prefix);
}

} // namespace
} // namespace qlx
