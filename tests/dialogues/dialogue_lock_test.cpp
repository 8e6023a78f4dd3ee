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

    ASSERT_TRUE(StartWorker(GetAllSettings, &readInto, 0));
    ASSERT_TRUE(StartWorker(SetAllSettings, &toWrite, 0));
    ASSERT_TRUE(StartWorker(ImportScriptOwned, new std::string(script), 0));
    ASSERT_TRUE(m_sink.WaitFor(
        [](const std::vector<SNotification>& notes) {
            return std::count_if(notes.begin(), notes.end(), [](const SNotification& n) {
                       return n.code == WM_DLG_ENDED;
                   }) == 3;
        },
        kAllEndedWaitMs));
    ASSERT_TRUE(WorkersWaitIdle(5000));
    EXPECT_FALSE(DialogueRunning());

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

} // namespace
} // namespace qlx::test
