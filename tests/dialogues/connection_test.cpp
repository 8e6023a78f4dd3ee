// A station's connection: nothing read in one connection (before a restart,
// before a close, from another station) ever reaches the station of the
// next one. Against the simulated station on a real pseudo-terminal (and an
// in-process line).
#include "station_fixture.h"

#include "link/serial.h"
#include "protocol/dialogue.h"
#include "protocol/settings.h"
#include "support/test_line.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qlx::test
{
namespace
{

constexpr int kWaitMs = 10000;

bool HasNote(const std::vector<SNotification>& notes, int code, std::size_t from)
{
    return std::any_of(notes.begin() + static_cast<std::ptrdiff_t>(from), notes.end(),
                       [code](const SNotification& n) { return n.code == code; });
}

// The set lines the station received after its `skip` first lines.
std::vector<std::string> SetLinesAfter(const sim::SimStation& station, std::size_t skip)
{
    std::vector<std::string> sets;
    const std::vector<sim::SimLine> lines = station.ReceivedLines();
    for (std::size_t k = skip; k < lines.size(); ++k)
        if (lines[k].text.rfind("set ", 0) == 0)
            sets.push_back(lines[k].text);
    return sets;
}

using ConnectionTest = StationTest;

// The station restarts after its read-back, and 设置 is pressed as its banner
// arrives, while the login line is still on its way: the write-down belongs
// to the connection before the banner and sends nothing at all.
TEST_F(ConnectionTest, AWriteDownOfValuesReadBeforeARestartSendsNothing)
{
    Connect(sim::SimOptions{});
    SBsSettings record;
    ASSERT_EQ(GetAllSettings(m_link, record), 0);
    const uint32_t readIn = m_link.State().connection;
    EXPECT_EQ(record.connection, readIn);
    record.channel = 44;

    const std::size_t notesBefore = m_sink.Count();
    const std::size_t linesBefore = m_station->ReceivedLines().size();
    m_station->Restart();
    ASSERT_TRUE(m_sink.WaitFor(
        [&](const std::vector<SNotification>& notes) {
            return HasNote(notes, WM_LINK_BANNER, notesBefore);
        },
        kWaitMs));
    EXPECT_GT(m_link.State().connection, readIn);

    EXPECT_EQ(SetAllSettings(m_link, record), -1);
    // Let the station log in again and answer whatever came.
    ASSERT_TRUE(m_sink.WaitFor(
        [&](const std::vector<SNotification>& notes) {
            return HasNote(notes, WM_CFG_CONNECTED, notesBefore);
        },
        kWaitMs));
    EXPECT_EQ(SetLinesAfter(*m_station, linesBefore), std::vector<std::string>{});
    EXPECT_EQ(m_station->Values().channel, sim::SimValues{}.channel);

    // Told as a restart before anything went in.
    const std::vector<SNotification> notes = m_sink.Notes();
    const auto failed = std::find_if(notes.begin(), notes.end(), [](const SNotification& n) {
        return n.code == WM_DLG_FAILED && n.flag == kDialogueWriteDown;
    });
    ASSERT_NE(failed, notes.end());
    EXPECT_EQ(failed->cause, kCauseRestarted);
    EXPECT_EQ(failed->step, 0);
    EXPECT_EQ(failed->connection, readIn);
    const std::vector<SLogEntry> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        SLogEntry{2, "写入失败：基站中途重新启动，未写入任何设置"}),
              log.end());
}

// The same after the port was closed and opened again on the same station:
// a new connection, whose values have not been read.
TEST_F(ConnectionTest, AWriteDownOfValuesReadBeforeACloseSendsNothing)
{
    Connect(sim::SimOptions{});
    SBsSettings record;
    ASSERT_EQ(GetAllSettings(m_link, record), 0);
    ASSERT_EQ(SerialClose(m_link.Channel()), 0);
    // The station powers off once it sees the port closed.
    for (int k = 0; k < 500 && m_station->LoggedIn(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(m_station->LoggedIn());
    const std::size_t notesBefore = m_sink.Count();
    const std::size_t linesBefore = m_station->ReceivedLines().size();
    ASSERT_EQ(SerialOpen(m_link.Channel(), m_station->DevicePath().c_str()), 0);
    ASSERT_TRUE(m_sink.WaitFor(
        [&](const std::vector<SNotification>& notes) {
            return HasNote(notes, WM_CFG_CONNECTED, notesBefore);
        },
        kWaitMs));
    EXPECT_EQ(SetAllSettings(m_link, record), -1);
    EXPECT_EQ(SetLinesAfter(*m_station, linesBefore), std::vector<std::string>{});

    // Read in this connection, the same values go.
    SBsSettings again;
    ASSERT_EQ(GetAllSettings(m_link, again), 0);
    again.channel = 44;
    EXPECT_EQ(SetAllSettings(m_link, again), 0);
    EXPECT_EQ(m_station->Values().channel, 44);
}

// Station A answers after the tool gave up on it; the operator closes the
// port and opens station B on another line. B's channel is B's, never the
// late answer of A.
TEST_F(ConnectionTest, ALateAnswerOfOneStationNeverAnswersTheNext)
{
    Connect(sim::SimOptions{});
    m_station->SendRaw("channel is 12\r\n"); // nobody takes it
    // Long enough for the receive thread to end its cycle and store it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * FastTimings().interByteGapMs));
    ASSERT_EQ(SerialClose(m_link.Channel()), 0);

    sim::SimOptions other;
    other.values.channel = 33;
    other.powerOnDelayMs = 10;
    other.replyDelayMs = 5;
    other.inProcess = TestLineInProcess();
    sim::SimStation b(other);
    std::string error;
    ASSERT_TRUE(b.Start(&error)) << error;
    const std::size_t notesBefore = m_sink.Count();
    ASSERT_EQ(SerialOpen(m_link.Channel(), b.DevicePath().c_str()), 0);
    ASSERT_TRUE(m_sink.WaitFor(
        [&](const std::vector<SNotification>& notes) {
            return HasNote(notes, WM_CFG_CONNECTED, notesBefore);
        },
        kWaitMs));
    SBsSettings record;
    ASSERT_EQ(GetAllSettings(m_link, record), 0);
    EXPECT_EQ(record.channel, 33);
    SerialClose(m_link.Channel());
    b.Stop();
}

// What came before a banner in the banner's own chunk (the restarted
// station's last answer) is not taken by the new connection's read-back.
TEST_F(ConnectionTest, AnAnswerInTheBannersChunkIsNotTakenAfterTheLogin)
{
    Connect(sim::SimOptions{});
    const std::size_t notesBefore = m_sink.Count();
    m_station->SendRaw("channel is 12\r\nQLX-BS startup version 2334\r\n");
    ASSERT_TRUE(m_sink.WaitFor(
        [&](const std::vector<SNotification>& notes) {
            return HasNote(notes, WM_LINK_BANNER, notesBefore);
        },
        kWaitMs));
    char reply[kSerialBufferSize] = {};
    ASSERT_EQ(SerialRead(m_link.Channel(), reply, kSerialBufferSize - 1), 0);
    EXPECT_EQ(std::string(reply).find("channel is 12"), std::string::npos) << reply;
}

} // namespace
} // namespace qlx::test
