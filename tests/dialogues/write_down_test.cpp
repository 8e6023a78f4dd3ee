// The write-down against the simulated station: every family and both sides of
// every capability gate, the station's faulty replies, and values the page
// hands over unchanged.
#include "station_fixture.h"

#include "diag/log.h"
#include "platform/platform.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/link_state.h"
#include "protocol/script_import.h"
#include "protocol/settings.h"
#include "protocol/settings_table.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>

namespace qlx::test
{
namespace
{

SBsSettings PageRecord()
{
    SBsSettings s;
    s.channel = 20;
    s.sceneLevel = 3;
    s.bgSuppressOn = 1;
    s.bgSuppressLevel = 2;
    s.password = 777;
    s.returnVolume = 70;
    s.tallyType = 6;
    s.gpioType = 1;
    s.echoCancel = 0;
    s.powerLevel = 4;
    s.switcherBrand = 4;
    s.switcherModel = 5;
    s.shownBrand = 9;
    s.shownModel = 9;
    return s;
}

struct SStep {
    std::string command;
    std::string report;
};

std::vector<SStep> StepsFor(bool switcher, bool returnVolume, bool echo)
{
    std::vector<SStep> steps = {
        {"set 4 20\n", "设置频道----20\r\n"},       {"set 1 777\n", "设置通信密码----777.\r\n"},
        {"set 12 3\n", "设置场景声等级----3.\r\n"}, {"set 27 1\n", "背景声抑制打开.\r\n"},
        {"set 23 2\n", "背景声抑制等级----2.\r\n"},
    };
    if (switcher) {
        steps.push_back({"set 18 4\n", "切换台品牌编号----4.\r\n"});
        steps.push_back({"set 19 5\n", "切换台型号编号----5.\r\n"});
    }
    steps.push_back({"set 14 6\n", "Tally类型----6.\r\n"});
    steps.push_back({"set 15 1\n", "Gpio类型----1.\r\n"});
    if (returnVolume)
        steps.push_back({"set 31 70\n", "回声返送的音量----70.\r\n"});
    if (echo)
        steps.push_back({"set 32 0\n", "取消回声抑制功能.\r\n"});
    steps.push_back({"set 110 4\n", "设置发射功率等级----5.\r\n"});
    return steps;
}

class WriteDownFamilyTest : public StationTest, public ::testing::WithParamInterface<SFamilyCase>
{
};

TEST_P(WriteDownFamilyTest, SendsEverySettingTheStationOffers)
{
    const SFamilyCase& c = GetParam();
    sim::SimOptions options;
    options.family = c.family;
    options.version = c.version;
    Connect(options);
    const sim::SimValues before = m_station->Values();

    const SBsSettings settings = PageRecord();
    SBsSettings record = settings;
    EXPECT_EQ(SetAllSettings(m_link, OfThisConnection(record)), 0);

    const std::vector<SStep> steps = StepsFor(c.switcher, c.returnVolume, c.echo);
    std::vector<std::string> commands;
    std::vector<std::string> notes = {"STARTED:1"};
    std::vector<SLogEntry> log;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        commands.push_back(steps[k].command);
        const std::string step = std::to_string(k + 1) + "/" + std::to_string(steps.size());
        notes.push_back("PROGRESS:1:" + step);
        notes.push_back("LOG:" + steps[k].report);
        notes.push_back("DONE:1:" + step); // the station took it
        log.push_back({1, steps[k].command});
        log.push_back({1, steps[k].report});
    }
    for (const char* closing : {"SET:1", "SHOW", "ENDED:1"})
        notes.push_back(closing);
    // The outcome ends the dialogue's lines in the day's log.
    log.push_back({1, "写入成功：共 " + std::to_string(steps.size()) + " 步"});
    EXPECT_EQ(Commands(), commands);
    EXPECT_EQ(Notes(), notes);
    EXPECT_EQ(Log(), log);

    // The write-down only reads the record.
    EXPECT_EQ(std::memcmp(&record, &settings, sizeof record), 0);
    const sim::SimValues after = m_station->Values();
    EXPECT_EQ(after.channel, 20);
    EXPECT_EQ(after.powerLevel, 4);
    EXPECT_EQ(after.switcherBrand, c.switcher ? 4 : before.switcherBrand);
    EXPECT_EQ(after.returnVolume, c.returnVolume ? 70 : before.returnVolume);
    EXPECT_EQ(after.echoCancel, c.echo ? 0 : before.echoCancel);
}

INSTANTIATE_TEST_SUITE_P(Gates, WriteDownFamilyTest,
                         ::testing::Values(SFamilyCase{2, "2217", false, false, false},
                                           SFamilyCase{2, "2218", false, true, false},
                                           SFamilyCase{2, "2321", false, true, false},
                                           SFamilyCase{2, "2322", false, true, true},
                                           SFamilyCase{2, "2333", false, true, true},
                                           SFamilyCase{2, "2334", true, true, true},
                                           SFamilyCase{0, "3036", false, true, true},
                                           SFamilyCase{0, "3037", true, true, true},
                                           SFamilyCase{1, "2334", false, false, false}),
                         [](const auto& info) {
                             return "Family" + std::to_string(info.param.family) + "V" +
                                    info.param.version;
                         });

// A station whose answer to one set line is faulty; family 2, version 2334.
// The record switches suppression off (item 0 of the page's list).
struct SWriteFault {
    const char* name;
    const char* command; // without line feed
    const char* reply;   // nullptr: no answer at all
    const char* failure; // logged at level 0; nullptr: nothing
    std::vector<std::string> reports;
    bool endsHere;
};
void PrintTo(const SWriteFault& c, std::ostream* out)
{
    *out << c.name;
}

// The settings page's name of the setting a set line with `param` writes.
std::string LabelOfParam(int param)
{
    for (const SSettingInfo& setting : SettingTable())
        if (setting.param == param)
            return setting.label;
    return "";
}

class WriteDownFaultTest : public StationTest, public ::testing::WithParamInterface<SWriteFault>
{
};

TEST_P(WriteDownFaultTest, EndsOnlyWhereAPresenceTestFails)
{
    const SWriteFault& c = GetParam();
    sim::SimOptions options;
    if (c.reply != nullptr)
        options.customReplies[c.command] = c.reply;
    else
        options.silentParams.insert(std::stoi(std::string(c.command).substr(4)));
    Connect(options);

    SBsSettings record = PageRecord();
    record.bgSuppressOn = 0;
    record.bgSuppressLevel = 0;
    EXPECT_EQ(SetAllSettings(m_link, OfThisConnection(record)), c.endsHere ? -1 : 0);

    std::vector<SStep> steps = StepsFor(true, true, true);
    steps[3] = {"set 27 0\n", "背景声抑制关闭.\r\n"};
    steps[4] = {"set 23 0\n", "背景声抑制等级----0.\r\n"};
    const std::string faulty = std::string(c.command) + "\n";
    std::vector<std::string> commands;
    std::vector<std::string> notes = {"STARTED:1"};
    std::vector<SLogEntry> log;
    bool found = false;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        commands.push_back(steps[k].command);
        notes.push_back("PROGRESS:1:" + std::to_string(k + 1) + "/12");
        log.push_back({1, steps[k].command});
        if (steps[k].command != faulty) {
            notes.push_back("LOG:" + steps[k].report);
            notes.push_back("DONE:1:" + std::to_string(k + 1) + "/12");
            log.push_back({1, steps[k].report});
            continue;
        }
        found = true;
        if (c.failure != nullptr)
            log.push_back({0, c.failure});
        for (const std::string& report : c.reports) {
            notes.push_back("LOG:" + report);
            log.push_back({1, report});
        }
        if (c.endsHere) {
            notes.push_back("FAILED:1:" + std::to_string(k + 1) +
                            "/12:" + (c.reply == nullptr ? "1" : "2"));
            notes.push_back("SET:0");
            // Last in the log: where it failed, why, and that the station
            // may hold some of the settings.
            log.push_back({2, "写入失败：第 " + std::to_string(k + 1) + "/12 步（" +
                                  LabelOfParam(std::stoi(std::string(c.command).substr(4))) +
                                  "），" + (c.reply == nullptr ? "基站无应答" : "基站应答不符") +
                                  "，基站可能只写入了部分设置"});
            break;
        }
        // A reply that passes the step's presence test is accepted.
        notes.push_back("DONE:1:" + std::to_string(k + 1) + "/12");
    }
    ASSERT_TRUE(found) << "no step sends " << c.command;
    if (!c.endsHere) {
        notes.push_back("SET:1");
        notes.push_back("SHOW");
        log.push_back({1, "写入成功：共 12 步"});
    }
    notes.push_back("ENDED:1");

    EXPECT_EQ(Commands(), commands);
    EXPECT_EQ(Notes(), notes);
    EXPECT_EQ(Log(), log);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, WriteDownFaultTest,
    ::testing::Values(
        SWriteFault{"ChannelMissingEnds", "set 4 20", "error\r\n", "channel false", {}, true},
        // "channel" passes the presence test; only "channel to" earns a report.
        SWriteFault{
            "ChannelWithoutToGoesOnUnreported", "set 4 20", "channel 20\r\n", nullptr, {}, false},
        SWriteFault{
            "PasswordMissingEnds", "set 1 777", "pass\r\n", "voice password false", {}, true},
        // Step 3 has no failure text of its own: only the command line is logged.
        SWriteFault{
            "SceneWithoutIsEndsSilently", "set 12 3", "scene level 3\r\n", nullptr, {}, true},
        SWriteFault{"SuppressMissingEnds",
                    "set 27 0",
                    "noise off\r\n",
                    "Silence suppress Pattern not match.",
                    {},
                    true},
        SWriteFault{"LevelWithoutToGoesOnUnreported",
                    "set 23 0",
                    "background level 0\r\n",
                    nullptr,
                    {},
                    false},
        SWriteFault{
            "BrandWithoutToGoesOnUnreported", "set 18 4", "brand 4\r\n", nullptr, {}, false},
        SWriteFault{
            "EchoWithoutToGoesOnUnreported", "set 32 0", "echo off\r\n", nullptr, {}, false},
        SWriteFault{"PowerWithoutPowerLevelEnds",
                    "set 110 4",
                    "power 4 set\r\n",
                    "Power level Pattern not match.",
                    {},
                    true},
        // The report shows the record's value, whatever the station echoes.
        SWriteFault{"ReportsTheRecordNotTheReply",
                    "set 14 6",
                    "tally type set to 99\r\n",
                    nullptr,
                    {"Tally类型----6.\r\n"},
                    false},
        SWriteFault{"SilentStationEnds", "set 14 6", nullptr, "SerialRead failed.", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, WriteDownSendsUnselectedListsAsMinusOne)
{
    Connect({});
    SBsSettings record = PageRecord();
    for (int32_t* m : {&record.sceneLevel, &record.bgSuppressLevel, &record.returnVolume,
                       &record.tallyType, &record.gpioType, &record.echoCancel, &record.powerLevel,
                       &record.switcherBrand, &record.switcherModel})
        *m = -1;
    EXPECT_EQ(SetAllSettings(m_link, OfThisConnection(record)), 0);
    const std::vector<std::string> expected = {
        "set 4 20\n",  "set 1 777\n", "set 12 -1\n", "set 27 1\n",  "set 23 -1\n", "set 18 -1\n",
        "set 19 -1\n", "set 14 -1\n", "set 15 -1\n", "set 31 -1\n", "set 32 -1\n", "set 110 -1\n"};
    EXPECT_EQ(Commands(), expected);
    const std::vector<std::string> notes = Notes();
    // -1 is "on" for echo cancellation and power level 0 once shown from 1.
    EXPECT_NE(std::find(notes.begin(), notes.end(), "LOG:打开回声抑制功能.\r\n"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "LOG:设置发射功率等级----0.\r\n"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "LOG:Tally类型----"
                        "-1.\r\n"),
              notes.end());
}

TEST_F(StationTest, WriteDownWithoutBannerSendsNothing)
{
    Connect({});
    // A link that has seen no banner (see ReadBackWithoutBannerAsksNothing).
    CStationLink unbannered(&m_sink);
    SBsSettings record = PageRecord();
    EXPECT_EQ(SetAllSettings(unbannered, record), -1);
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{"STARTED:1", "FAILED:1:0/0:3", "SET:0", "ENDED:1"}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Log(), (std::vector<SLogEntry>{{2, "写入失败：未登录基站（请先给基站上电）"}}));
}

TEST_F(StationTest, SecondWriteDownSendsEverythingAgain)
{
    Connect({});
    SBsSettings record = PageRecord();
    ASSERT_EQ(SetAllSettings(m_link, OfThisConnection(record)), 0);
    const std::size_t first = Commands().size();
    ASSERT_EQ(SetAllSettings(m_link, OfThisConnection(record)), 0);
    const std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands.size(), 2 * first);
    EXPECT_TRUE(std::equal(commands.begin(), commands.begin() + first, commands.begin() + first));
}

// The day's log on Linux, byte for byte, after a read-back, a write-down that
// fails half-way and a replay with a failing pair: every entry is one line of
// the entry's shape ending in LF, with no CR and no blank line, and each
// dialogue's outcome is among them.
TEST_F(StationTest, DayLogHoldsEveryOutcomeAsOneLineEach)
{
    if (LogKeepsMessageLineEnds())
        GTEST_SKIP() << "this platform's log keeps the messages' own line ends";
    sim::SimOptions options;
    options.customReplies["set 12 3"] = "what?\r\n"; // the scene level is refused
    Connect(options);
    SBsSettings record;
    ASSERT_EQ(GetAllSettings(m_link, record), 0);
    ASSERT_EQ(SetAllSettings(m_link, OfThisConnection(PageRecord())), -1);
    const std::string script = m_logFolder + "/pairs.txt";
    std::ofstream(script, std::ios::binary) << "write set 4 9\r\nread channel\r\n"
                                               "write get 4\r\nread nothing like it\r\n";
    ASSERT_EQ(ImportScript(m_link, script.c_str()), 0);

    std::ifstream file(LogFilePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
    const std::regex entry(
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d \[(DEBUG   |INFOR   |WARNING )\]: \S.*)");
    std::vector<std::string> messages;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, entry)) << "not one entry: '" << line << "'";
        messages.push_back(line.size() > 30 ? line.substr(30) : line);
    }
    const auto has = [&](const std::string& message) {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    };
    EXPECT_TRUE(has("读取成功：共 12 步"));
    EXPECT_TRUE(has("写入失败：第 3/12 步（场景声等级），基站应答不符，基站可能只写入了部分设置"));
    EXPECT_TRUE(has("开始导入 pairs.txt"));
    EXPECT_TRUE(has("配置成功----write set 4 9"));
    EXPECT_TRUE(has("配置失败----write get 4"));
    EXPECT_TRUE(has("导入结束：发送 2 行，成功 1 对，失败 1 对"));
}

// A station that restarts has dropped the write-down, however its restart
// shows: its banner within the take of the next line; its start-up output
// first, an answer the step's check refuses, and the banner a moment later;
// or nothing at all until the take gave up (a station that boots slowly).
// The failure names the restart, never "no answer" or "unexpected answer", and
// says the station may be partly written.
struct SRestartCase {
    const char* name;
    int answered;       // lines the station answers before it restarts
    int powerOnDelayMs; // from the restart to its start-up output; the take waits 400 ms
};
void PrintTo(const SRestartCase& c, std::ostream* out)
{
    *out << c.name;
}

class WriteDownRestartTest : public StationTest, public ::testing::WithParamInterface<SRestartCase>
{
};

TEST_P(WriteDownRestartTest, NamesTheRestartAndThePartWritten)
{
    const SRestartCase& c = GetParam();
    sim::SimOptions options;
    options.powerOnDelayMs = c.powerOnDelayMs;
    options.restartAfterCommands = c.answered;
    Connect(options);
    SBsSettings record = PageRecord();
    EXPECT_EQ(SetAllSettings(m_link, OfThisConnection(record)), -1);

    const std::vector<SNotification> notes = m_sink.Notes();
    const auto failed = std::find_if(notes.begin(), notes.end(), [](const SNotification& note) {
        return note.code == WM_DLG_FAILED;
    });
    ASSERT_NE(failed, notes.end()) << ::testing::PrintToString(Notes());
    EXPECT_EQ(failed->cause, kCauseRestarted) << ::testing::PrintToString(Notes());
    // The line after the last one answered or, when a line reached the
    // station before it went down or a step took its start-up output without
    // a check, a later one.
    EXPECT_GT(failed->step, c.answered);
    EXPECT_LE(failed->step, c.answered + 3);
    EXPECT_EQ(FailureWords(failed->flag, failed->step, failed->steps, failed->text, failed->cause),
              "写入失败：第 " + std::to_string(failed->step) + "/12 步（" +
                  SettingWords(failed->text) + "），基站中途重新启动，基站可能只写入了部分设置");
    const std::vector<SLogEntry> log = Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const SLogEntry& entry) {
        return entry.level == kLogWarning &&
               entry.message.starts_with("The station restarted during the write-down");
    })) << ::testing::PrintToString(log);
}

INSTANTIATE_TEST_SUITE_P(
    Banner, WriteDownRestartTest,
    ::testing::Values(SRestartCase{"WithinTheTake", 6, 30},
                      // Step 4 checks for "suppress": the start-up output fails it.
                      SRestartCase{"AfterStartUpOutputTheCheckRefuses", 3, 150},
                      SRestartCase{"AfterTheTakeGaveUp", 6, 550}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qlx::test
