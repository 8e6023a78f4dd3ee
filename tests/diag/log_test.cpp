// The log file, written for real into a temporary folder.
#include "diag/log.h"
#include "diag/log_folder.h"
#include "diag/program_folder.h"
#include "platform/platform.h"
#include "support/log_text.h"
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

// The pieces of the log's text between its line feeds, as the log's lines
// are told apart; an empty piece after the last line feed is no line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

// The file's bytes as they are on the disk.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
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
        for (const std::string& line : SplitLines(test::ReadLogText(path)))
            out.push_back(line.size() >= 30 ? line.substr(30) : line);
        return out;
    }
    std::string m_dir;
};

TEST_F(LogTest, FileIsNamedAfterTheProgramAndTodayInTheCreatedFolder)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    EXPECT_EQ(LogFilePath(),
              Join(Join(m_dir, "log"), "QlxBsUserCfg_" + Today("%m-%d-%y") + ".log"));
    EXPECT_TRUE(fs::is_regular_file(LogFilePath()));
}

TEST_F(LogTest, EveryLevelWritesItsNameInTheLine)
{
    const char* const names[] = {"DEBUG   ", "INFOR   ", "WARNING ", "ERROR   ", "FATALERR"};
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    for (int level = 0; level <= 4; ++level)
        LogPrint(level, "%s", "get 4\n");
    const std::string text = test::ReadLogText(LogFilePath());
    // Windows keeps the message's own line feed before the line's; Linux
    // writes the entry as one line.
    const std::regex line(
        std::string(R"((\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d) \[([A-Z ]{8})\]: get 4)") +
        (LogKeepsMessageLineEnds() ? "\n\n" : "\n"));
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
    EXPECT_EQ(Messages(LogFilePath()),
              LogKeepsMessageLineEnds()
                  ? (std::vector<std::string>{"get 110 -> 2", "100% done %d %s\r", ""})
                  : (std::vector<std::string>{"get 110 -> 2", "100% done %d %s"}));
}

// What reaches the disk for a command line, for a Chinese result text that
// ends in its own CR LF and for a message with line ends inside: Linux keeps
// the program's UTF-8 and writes each entry as one line ending in LF, without
// a CR or a blank line; Windows stores GBK and turns every line feed into
// CR LF, the one inside the message too.
TEST_F(LogTest, FileHoldsThePlatformsOwnTextBytes)
{
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    LogPrint(kLogInfo, "%s", "get 4\n");
    LogPrint(kLogInfo, "%s", "频道是----12\r\n");
    LogPrint(kLogInfo, "%s", "a\r\nb\nc\rd\r\n\r\n");
    const std::vector<std::string> expected =
        LogKeepsMessageLineEnds()
            ? std::vector<std::string>{"get 4\r\n\r\n", "\xC6\xB5\xB5\xC0\xCA\xC7----12\r\r\n\r\n",
                                       "a\r\r\nb\r\nc\rd\r\r\n\r\r\n\r\n"}
            : std::vector<std::string>{"get 4\n", "频道是----12\n", "a b c d\n"};
    const std::string raw = ReadFile(LogFilePath());
    constexpr size_t kPrefix = 30; // "MM/DD/YY HH:MM:SS [INFOR   ]: "
    size_t at = 0;
    for (const std::string& message : expected) {
        ASSERT_LE(at + kPrefix, raw.size()) << raw;
        EXPECT_EQ(raw.substr(at + kPrefix - 12, 12), "[INFOR   ]: ");
        EXPECT_EQ(raw.substr(at + kPrefix, message.size()), message);
        at += kPrefix + message.size();
    }
    EXPECT_EQ(at, raw.size()) << raw;
}

// Read back, the day's file gives the program's own text on either platform:
// the production page finds the channels given today in it.
TEST_F(LogTest, FileTextIsReadBackAsTheProgramWroteIt)
{
    EXPECT_EQ(LogFileText(), "") << "no log open";
    ASSERT_EQ(LogInit("QlxBsUserCfg"), 1);
    LogPrint(kLogInfo, "%s", "批量配置 ttyUSB0：QLX-BS 2334，频道 21，成功");
    LogPrint(kLogInfo, "%s", "频道是----12\r\n");
    const std::string text = LogFileText();
    // Windows keeps the line ends a message brings (read back, its CR LF is
    // "\n" and the CR before it stays); on Linux an entry is one line.
    const std::string last =
        LogKeepsMessageLineEnds() ? "频道是----12\r\n\n" : "频道是----12\n";
    ASSERT_EQ(text.size(),
              2 * 30 + std::string("批量配置 ttyUSB0：QLX-BS 2334，频道 21，成功\n").size() +
                  last.size())
        << text;
    EXPECT_EQ(text.substr(30, text.find('\n') + 1 - 30),
              "批量配置 ttyUSB0：QLX-BS 2334，频道 21，成功\n");
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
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
    const std::vector<std::string> got =
        Messages(Join(Join(m_dir, "log"), "log_" + Today("%m-%d-%y") + ".log"));
    EXPECT_EQ(got.size(), 2u * kLines);
    for (const std::string& m : got)
        ASSERT_EQ(m, "steady line");
}

// The conversion behind the log's bytes on Windows gives the same on both
// systems (iconv on Linux, code page 936 on Windows): GBK for what GBK has,
// one "?" for each character it lacks or that is broken.
TEST(Utf8ToGbkTest, GivesGbkAndAQuestionMarkForWhatGbkLacks)
{
    const struct {
        const char* utf8;
        const char* gbk;
    } cases[] = {
        {"get 4\n", "get 4\n"},
        {"频道是----12\r\n", "\xC6\xB5\xB5\xC0\xCA\xC7----12\r\n"},
        {"连接成功！", "\xC1\xAC\xBD\xD3\xB3\xC9\xB9\xA6\xA3\xA1"},
        {"\xE0\xB8\x81 x", "? x"}, // a Thai letter: GBK has none
        {"\xE9\xA2-", "?-"},       // a character cut short
        {"a\x80"
         "b",
         "a?b"}, // a stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertUtf8ToGbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(ConvertGbkToUtf8(ConvertUtf8ToGbk("切换台 频道")), "切换台 频道");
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
