// Dialogues started while another runs wait for it: the link carries one
// dialogue at a time, and each gets its own replies.
#include "station_fixture.h"

#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/script_import.h"
#include "protocol/settings.h"

#include <algorithm>
#include <fstream>

namespace qlx::test
{
namespace
{

constexpr int kAllEndedWaitMs = 60000;

int CountOf(const std::vector<std::string>& notes, const std::string& note)
{
    return static_cast<int>(std::count(notes.begin(), notes.end(), note));
}

TEST_F(StationTest, DialoguesStartedAtOnceRunOneAfterTheOther)
{
    Connect({});
    const sim::SimValues initial = m_station->Values();

    SBsSettings readInto;
    SBsSettings toWrite;
    toWrite.channel = 45;
    toWrite.password = 999;
    toWrite.sceneLevel = 2;
    toWrite.powerLevel = 1;
    // Trailing blanks keep the script's lines apart from the other dialogues'.
    const std::string script = m_logFolder + "/pairs.txt";
    std::ofstream(script) << "write get 4   \nread channel is\nwrite get 110 \nread power\n";

    ASSERT_TRUE(StartWorker([&] { GetAllSettings(m_link, readInto); }));
    ASSERT_TRUE(StartWorker([&] { SetAllSettings(m_link, OfThisConnection(toWrite)); }));
    ASSERT_TRUE(StartWorker([this, script] { ImportScript(m_link, script.c_str()); }));
    ASSERT_TRUE(m_sink.WaitFor(
        [](const std::vector<SNotification>& notes) {
            return std::count_if(notes.begin(), notes.end(), [](const SNotification& n) {
                       return n.code == WM_DLG_ENDED;
                   }) == 3;
        },
        kAllEndedWaitMs));
    ASSERT_TRUE(WorkersWaitIdle(5000));
    EXPECT_FALSE(DialogueRunning(m_link));

    // STARTED and ENDED of the same dialogue alternate: no two overlap.
    const std::vector<std::string> notes = Notes();
    std::vector<int> order;
    int running = -1;
    for (const std::string& note : notes) {
        if (note.rfind("STARTED:", 0) == 0) {
            EXPECT_EQ(running, -1) << "a dialogue started while another ran";
            running = note.back() - '0';
            order.push_back(running);
        } else if (note.rfind("ENDED:", 0) == 0) {
            EXPECT_EQ(running, note.back() - '0');
            running = -1;
        } else if (note.rfind("PROGRESS:", 0) == 0 || note.rfind("LOG:", 0) == 0 ||
                   note.rfind("IMP:", 0) == 0) {
            EXPECT_NE(running, -1) << note << " outside any dialogue";
        }
    }
    ASSERT_EQ(order.size(), 3u);

    // Every dialogue got its own replies.
    EXPECT_EQ(CountOf(notes, "GET:1"), 1);
    EXPECT_EQ(CountOf(notes, "GET:0"), 0);
    EXPECT_EQ(CountOf(notes, "SET:1"), 1);
    EXPECT_EQ(CountOf(notes, "SET:0"), 0);
    EXPECT_EQ(CountOf(notes, "IMP:配置成功----write get 4   \n\r\n"), 1);
    EXPECT_EQ(CountOf(notes, "IMP:配置成功----write get 110 \n\r\n"), 1);

    // The station saw each dialogue's lines as one block.
    const std::vector<std::vector<std::string>> blocks = {
        {"get 4\n", "get 1\n", "get 12\n", "get 27\n", "get 23\n", "get 18\n", "get 19\n",
         "get 14\n", "get 15\n", "get 31\n", "get 32\n", "get 110\n"},
        {"set 4 45\n", "set 1 999\n", "set 12 2\n", "set 27 0\n", "set 23 0\n", "set 18 0\n",
         "set 19 0\n", "set 14 0\n", "set 15 0\n", "set 31 0\n", "set 32 0\n", "set 110 1\n"},
        {"get 4   \n", "get 110 \n"}};
    std::vector<std::string> expected;
    for (int kind : order)
        expected.insert(expected.end(), blocks[kind].begin(), blocks[kind].end());
    EXPECT_EQ(Commands(), expected);

    // The read-back saw the station before or after the write-down, never a mix.
    const bool readFirst =
        std::find(order.begin(), order.end(), 0) < std::find(order.begin(), order.end(), 1);
    EXPECT_EQ(readInto.channel, readFirst ? initial.channel : 45);
    EXPECT_EQ(readInto.password, readFirst ? initial.password : 999);
    EXPECT_EQ(readInto.powerLevel, readFirst ? initial.powerLevel : 1);
}

// A stop asked for mid-write ends the write-down between two lines: the
// station holds only whole commands, the rest is never sent, and the log file
// says where it stopped. A dialogue waiting behind it sends nothing.
TEST_F(StationTest, StopEndsTheWriteDownAtAStepBoundary)
{
    sim::SimOptions slow;
    slow.replyDelayMs = 60;
    Connect(slow);
    SBsSettings toWrite;
    toWrite.channel = 45;
    toWrite.password = 999;
    SBsSettings readInto;
    ASSERT_TRUE(StartWorker([&] { SetAllSettings(m_link, OfThisConnection(toWrite)); }));
    // The read-back is started once the write-down holds the link: it waits.
    ASSERT_TRUE(m_sink.WaitFor(
        [](const std::vector<SNotification>& notes) {
            return std::any_of(notes.begin(), notes.end(),
                               [](const SNotification& n) { return n.code == WM_DLG_PROGRESS; });
        },
        kAllEndedWaitMs));
    ASSERT_TRUE(StartWorker([&] { GetAllSettings(m_link, readInto); }));
    ASSERT_TRUE(m_sink.WaitFor(
        [](const std::vector<SNotification>& notes) {
            return std::count_if(notes.begin(), notes.end(), [](const SNotification& n) {
                       return n.code == WM_DLG_PROGRESS;
                   }) >= 3;
        },
        kAllEndedWaitMs));
    DialogueRequestStop(m_link);
    ASSERT_TRUE(WorkersWaitIdle(kAllEndedWaitMs));
    DialogueClearStop(m_link);

    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 3u);
    ASSERT_LT(commands.size(), 12u);
    for (const std::string& line : commands)
        EXPECT_EQ(line.rfind("set ", 0), 0u) << "the waiting read-back sent " << line;
    EXPECT_EQ(m_station->ReceivedBytes().back(), '\n');
    const std::string stopped =
        "FAILED:1:" + std::to_string(commands.size()) + "/12:" + std::to_string(kCauseStopped);
    const std::vector<std::string> notes = Notes();
    EXPECT_EQ(CountOf(notes, stopped), 1);
    EXPECT_EQ(CountOf(notes, "SET:0"), 1);
    EXPECT_EQ(CountOf(notes, "FAILED:0:0/0:" + std::to_string(kCauseStopped)), 1);
    int warnings = 0;
    for (const SLogEntry& entry : Log())
        warnings +=
            entry.level == 2 && entry.message.find("基站可能只写入了部分设置") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// Each step tells which setting it is about: the pages and the command line
// name it in their words.
TEST_F(StationTest, ProgressNamesTheSetting)
{
    Connect({});
    SBsSettings readInto;
    ASSERT_EQ(GetAllSettings(m_link, readInto), 0);
    std::vector<std::string> names;
    for (const SNotification& note : m_sink.Notes())
        if (note.code == WM_DLG_PROGRESS)
            names.push_back(note.text);
    const std::vector<std::string> expected = {"channel",       "password",        "sceneLevel",
                                               "bgSuppressOn",  "bgSuppressLevel", "switcherBrand",
                                               "switcherModel", "tallyType",       "gpioType",
                                               "returnVolume",  "echoCancel",      "powerLevel"};
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace qlx::test
