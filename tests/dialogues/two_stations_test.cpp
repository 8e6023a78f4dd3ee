// Two stations on two lines in one process, at the same time: a read-back on
// one while a write-down runs on the other, each dialogue on its own station
// link with its own sink. Each station hears only its own dialogue, each sink
// only its own station, and neither dialogue waits for the other.
#include "station_fixture.h"

#include "diag/log.h"
#include "link/serial.h"
#include "link/worker.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "support/temp_folder.h"
#include "support/test_line.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qlx::test
{
namespace
{

constexpr int kConnectWaitMs = 10000;
constexpr int kDialogueWaitMs = 30000;

// Records like RecordingSink and stamps when its link's dialogue started and
// ended on a clock that both sinks share, so that the two runs can be put in
// one order.
class COrderedSink : public RecordingSink
{
public:
    explicit COrderedSink(std::atomic<int>& clock) : m_clock(clock) {}

    void Post(SNotification note) override
    {
        if (note.code == WM_DLG_STARTED)
            m_started = ++m_clock;
        if (note.code == WM_DLG_ENDED)
            m_ended = ++m_clock;
        RecordingSink::Post(std::move(note));
    }

    int Started() const { return m_started; }
    int Ended() const { return m_ended; }

private:
    std::atomic<int>& m_clock;
    std::atomic<int> m_started{0};
    std::atomic<int> m_ended{0};
};

// A simulated station on a line of its own, and the link the tool talks to
// it over.
struct SStationOnLine {
    SStationOnLine(std::atomic<int>& clock, sim::SimOptions options) : sink(clock)
    {
        options.inProcess = TestLineInProcess();
        options.powerOnDelayMs = 10;
        station = std::make_unique<sim::SimStation>(std::move(options));
    }

    // Starts the station, opens its port and waits for its login.
    ::testing::AssertionResult Connect()
    {
        std::string error;
        if (!station->Start(&error))
            return ::testing::AssertionFailure() << "station: " << error;
        SerialSetTimings(link.Channel(), FastTimings());
        if (SerialOpen(link.Channel(), station->DevicePath().c_str()) != 0)
            return ::testing::AssertionFailure() << "cannot open " << station->DevicePath();
        if (!sink.WaitFor(
                [](const std::vector<SNotification>& notes) {
                    return std::any_of(notes.begin(), notes.end(), [](const SNotification& n) {
                        return n.code == WM_CFG_CONNECTED;
                    });
                },
                kConnectWaitMs))
            return ::testing::AssertionFailure() << station->DevicePath() << " did not log in";
        linesAtLogin = station->ReceivedLines().size();
        notesAtLogin = sink.Count();
        return ::testing::AssertionSuccess();
    }

    // Command lines the station received since its login. A dialogue has
    // taken the answer to its last line, so every line is in.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        const std::vector<sim::SimLine> lines = station->ReceivedLines();
        for (std::size_t i = linesAtLogin; i < lines.size(); ++i)
            out.push_back(lines[i].text);
        return out;
    }

    COrderedSink sink;
    std::unique_ptr<sim::SimStation> station;
    // Last: it closes, and its receive thread ends, before the station and
    // the sink go.
    CStationLink link{&sink};
    std::size_t linesAtLogin = 0;
    std::size_t notesAtLogin = 0;
};

struct SStep {
    std::string command;
    std::string report;
};

TEST(TwoStationsTest, ReadBackOnOneWhileWriteDownOnTheOther)
{
    const std::string logFolder = MakeTempFolder("qlxbs-two-");
    ASSERT_FALSE(logFolder.empty());
    LogSetFolder(logFolder);
    ASSERT_EQ(LogInit("dialogues"), 1);

    // A QLX-BS station offering all twelve settings, and an MRV-BS station
    // offering eight: the gates of each dialogue are its own station's.
    std::atomic<int> clock{0};
    sim::SimOptions readOptions;
    readOptions.family = 2;
    readOptions.version = "2334";
    readOptions.replyDelayMs = 30; // a read-back of well over a second
    sim::SimValues& v = readOptions.values;
    v.channel = 21;
    v.password = 2100;
    v.sceneLevel = 2;
    v.bgSuppressOn = 1;
    v.bgSuppressLevel = 1;
    v.switcherBrand = 3;
    v.switcherModel = 1;
    v.tallyType = 4;
    v.gpioType = 1;
    v.returnVolume = 30;
    v.echoCancel = 1;
    v.powerLevel = 1;
    sim::SimOptions writeOptions;
    writeOptions.family = 1;
    writeOptions.version = "1205";
    writeOptions.replyDelayMs = 5;
    SStationOnLine reader(clock, readOptions);
    SStationOnLine writer(clock, writeOptions);
    ASSERT_TRUE(reader.Connect());
    ASSERT_TRUE(writer.Connect());
    EXPECT_NE(reader.station->DevicePath(), writer.station->DevicePath());

    SBsSettings readInto;
    SBsSettings toWrite;
    toWrite.channel = 45;
    toWrite.password = 4500;
    toWrite.sceneLevel = 4;
    toWrite.bgSuppressOn = 1;
    toWrite.bgSuppressLevel = 5;
    toWrite.tallyType = 2;
    toWrite.gpioType = 0;
    toWrite.powerLevel = 0;

    // The write-down starts once the read-back holds its link: with one
    // dialogue lock for the process it would wait for the read-back's end.
    ASSERT_TRUE(StartWorker([&] { GetAllSettings(reader.link, readInto); }));
    ASSERT_TRUE(reader.sink.WaitFor(
        [](const std::vector<SNotification>& notes) {
            return std::any_of(notes.begin(), notes.end(),
                               [](const SNotification& n) { return n.code == WM_DLG_PROGRESS; });
        },
        kDialogueWaitMs));
    // Values as the page holds them after reading the writer's station.
    toWrite.connection = writer.link.State().connection;
    ASSERT_TRUE(StartWorker([&] { SetAllSettings(writer.link, toWrite); }));
    ASSERT_TRUE(WorkersWaitIdle(kDialogueWaitMs));

    // The two dialogues ran at the same time.
    EXPECT_LT(writer.sink.Started(), reader.sink.Ended()) << "the write-down waited";
    EXPECT_LT(reader.sink.Started(), writer.sink.Ended());

    // Each station received its own dialogue's lines, whole and in order;
    // each sink heard its own dialogue and nothing of the other.
    const std::vector<SStep> reads = {
        {"get 4\n", "频道是----21\r\n"},          {"get 1\n", "通信密码----2100\r\n"},
        {"get 12\n", "场景声等级----2.\r\n"},     {"get 27\n", "背景声抑制打开.\r\n"},
        {"get 23\n", "背景声抑制等级----1.\r\n"}, {"get 18\n", "切换台品牌编号----3.\r\n"},
        {"get 19\n", "切换台型号编号----1.\r\n"}, {"get 14\n", "Tally类型----4.\r\n"},
        {"get 15\n", "Gpio类型----1.\r\n"},       {"get 31\n", "返送功能音量----30%.\r\n"},
        {"get 32\n", "回声消除功能打开.\r\n"},    {"get 110\n", "发射功率等级----2.\r\n"},
    };
    std::vector<std::string> readCommands;
    std::vector<std::string> readNotes = {"STARTED:0"};
    for (std::size_t k = 0; k < reads.size(); ++k) {
        readCommands.push_back(reads[k].command);
        readNotes.push_back("PROGRESS:0:" + std::to_string(k + 1) + "/12");
        readNotes.push_back("LOG:" + reads[k].report);
    }
    for (const char* closing : {"GET:1", "SHOW", "RELOAD", "ENDED:0"})
        readNotes.push_back(closing);
    EXPECT_EQ(reader.Commands(), readCommands);
    EXPECT_EQ(reader.sink.Rendered(reader.notesAtLogin), readNotes);

    const std::vector<SStep> writes = {
        {"set 4 45\n", "设置频道----45\r\n"},       {"set 1 4500\n", "设置通信密码----4500.\r\n"},
        {"set 12 4\n", "设置场景声等级----4.\r\n"}, {"set 27 1\n", "背景声抑制打开.\r\n"},
        {"set 23 5\n", "背景声抑制等级----5.\r\n"}, {"set 14 2\n", "Tally类型----2.\r\n"},
        {"set 15 0\n", "Gpio类型----0.\r\n"},       {"set 110 0\n", "设置发射功率等级----1.\r\n"},
    };
    std::vector<std::string> writeCommands;
    std::vector<std::string> writeNotes = {"STARTED:1"};
    for (std::size_t k = 0; k < writes.size(); ++k) {
        writeCommands.push_back(writes[k].command);
        const std::string step = std::to_string(k + 1) + "/8";
        writeNotes.push_back("PROGRESS:1:" + step);
        writeNotes.push_back("LOG:" + writes[k].report);
        writeNotes.push_back("DONE:1:" + step);
    }
    for (const char* closing : {"SET:1", "SHOW", "ENDED:1"})
        writeNotes.push_back(closing);
    EXPECT_EQ(writer.Commands(), writeCommands);
    EXPECT_EQ(writer.sink.Rendered(writer.notesAtLogin), writeNotes);

    // What each station holds, and what each link knows of its station.
    EXPECT_EQ(readInto.channel, 21);
    EXPECT_EQ(readInto.returnVolume, 30);
    EXPECT_EQ(readInto.powerLevel, 1);
    EXPECT_EQ(writer.station->Values().channel, 45);
    EXPECT_EQ(writer.station->Values().password, 4500);
    EXPECT_EQ(writer.station->Values().powerLevel, 0);
    EXPECT_EQ(reader.station->Values().channel, 21) << "the read-back's station was written";
    const SLinkState readerState = reader.link.State();
    const SLinkState writerState = writer.link.State();
    EXPECT_EQ(readerState.family, 2);
    EXPECT_EQ(readerState.version, 2334);
    EXPECT_EQ(readerState.banners, 1u);
    EXPECT_EQ(writerState.family, 1);
    EXPECT_EQ(writerState.version, 1205);
    EXPECT_EQ(writerState.banners, 1u);

    // The day's log is one for the process: it holds both dialogues' lines,
    // each once and whole.
    const std::vector<SLogEntry> log = ReadLog(LogFilePath());
    for (const std::vector<SStep>* steps : {&reads, &writes})
        for (const SStep& step : *steps)
            EXPECT_EQ(std::count(log.begin(), log.end(), SLogEntry{1, step.command}), 1)
                << step.command;

    SerialClose(reader.link.Channel());
    SerialClose(writer.link.Channel());
    LogClose();
    LogSetFolder("");
    std::filesystem::remove_all(logFolder);
}

} // namespace
} // namespace qlx::test
