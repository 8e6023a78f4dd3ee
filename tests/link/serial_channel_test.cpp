// Opening, writing to, closing and losing the serial channel, against a
// pseudo-terminal or an in-process line.
#include "channel_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <sstream>
#include <thread>

namespace qlx::test
{
namespace
{

using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds, so 999.7 ms counts as 999: a lower bound checked with it is
// never met by rounding.
long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

using ChannelOpenTest = ChannelTest;

struct SBadPort {
    const char* name;
    EPortFailure cause;
};

TEST_F(ChannelOpenTest, PortsThatCannotBeUsedLeaveTheChannelClosedWithTheirCause)
{
    const SBadPort cases[] = {
        {"qlxbs-no-such-port", EPortFailure::kNoSuchPort}, // bare name of no port
        {"", EPortFailure::kNoSuchPort},
        {"inproc:999999", EPortFailure::kNoSuchPort}, // an in-process line that does not exist
    };
    for (const SBadPort& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SerialOpen(m_channel, c.name), -1);
        EXPECT_EQ(SerialLastFailure(m_channel).cause, c.cause);
        EXPECT_FALSE(PortFailureText(SerialLastFailure(m_channel)).empty());
        EXPECT_FALSE(SerialIsOpen(m_channel));
        // Closing a channel whose open was refused still succeeds, so callers need not track
        // whether the open worked.
        EXPECT_EQ(SerialClose(m_channel), 0);
    }
}

TEST_F(ChannelOpenTest, SecondOpenWhileOpenGivesMinusOneAndKeepsTheFirst)
{
    Open();
    EXPECT_EQ(SerialOpen(m_channel, m_peer->DevicePath().c_str()), -1);
    EXPECT_EQ(SerialLastFailure(m_channel).cause, EPortFailure::kBusy);
    EXPECT_TRUE(SerialIsOpen(m_channel));
    // Bytes sent after the refused open must still reach the hook, which shows that the first
    // connection's receiving goes on undisturbed.
    m_peer->Send("still here");
    EXPECT_TRUE(WaitForChunks(1, 5000));
}

TEST_F(ChannelOpenTest, ClosedChannelAnswersAtOnce)
{
    SLinkTimings t = Fast();
    // Far above the 1000 ms limits below, so a take that sat out its wait on a closed channel
    // would fail them.
    t.takeWaitMs = 5000;
    SerialSetTimings(m_channel, t);
    const auto start = Clock::now();
    EXPECT_EQ(SerialWrite(m_channel, "get 4\n"), -2);
    // An empty text has nothing to send and succeeds even on a closed channel, where any other
    // text gives -2.
    EXPECT_EQ(SerialWrite(m_channel, ""), 0);
    const STake empty = Take();
    EXPECT_EQ(empty.result, -2);
    EXPECT_TRUE(empty.destUntouched);
    EXPECT_LT(MsSince(start), 1000);

    // What the station said before the close went with its connection: the
    // take after the close has nothing, and says so at once.
    Open(t);
    StoreAndSettle("bye");
    ASSERT_EQ(SerialClose(m_channel), 0);
    const STake left = Take();
    EXPECT_EQ(left.result, -2);
    EXPECT_LT(left.elapsedMs, 1000);
}

// A take that is waiting and the receive thread's pending read both end when
// the port closes: the window closes the link and then waits for its workers.
TEST_F(ChannelOpenTest, CloseDuringPendingReadEndsPromptly)
{
    // At the default timings a take left alone gives up after about 1500 ms. Closed some 200 ms
    // into its wait, it has to end within 1000 ms, which it can do only if the close wakes it.
    Open(SLinkTimings{});
    std::atomic<long> takeMs{-1};
    std::atomic<int> takeResult{0};
    std::thread worker([&] {
        const STake take = Take();
        takeResult = take.result;
        takeMs = take.elapsedMs;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the take is waiting
    const auto start = Clock::now();
    EXPECT_EQ(SerialClose(m_channel), 0);
    const long closeMs = MsSince(start);
    // The take's result and time are final only after the join, so they are checked below it.
    worker.join();
    EXPECT_LT(closeMs, 300) << "the close waited for the read cycle";
    EXPECT_EQ(takeResult, -2);
    EXPECT_LT(takeMs, 1000) << "the waiting take outlived the close";
    EXPECT_FALSE(SerialIsOpen(m_channel));
}

TEST_F(ChannelOpenTest, CloseWhileTheHookWritesDoesNotWaitForTheLine)
{
    Open(SLinkTimings{}); // a 40-byte line takes two seconds at the real pause
    // Starts at 1, which neither a successful write (0) nor a refused one (-2) gives, so a write
    // that has not returned by the check shows up.
    std::atomic<int> hookWrite{1};
    std::atomic<bool> hookWriting{false};
    {
        std::lock_guard<std::mutex> lock(m_hooks.mutex);
        m_hooks.onChunk = [&](char*) {
            hookWriting = true;
            hookWrite = SerialWrite(m_channel, "0123456789012345678901234567890123456789");
        };
    }
    m_peer->Send("QLX-BS startup version 2334");
    // The flag is raised just before the write begins, so the close meets a write that still has
    // nearly all of its two seconds to go.
    ASSERT_TRUE(WaitUntil([&] { return hookWriting.load(); }, 5000));
    const auto start = Clock::now();
    EXPECT_EQ(SerialClose(m_channel), 0);
    EXPECT_LT(MsSince(start), 500);
    // Read right after the close with nothing to join: the close must not return before the hook's
    // interrupted write has.
    EXPECT_EQ(hookWrite, -2);
}

TEST_F(ChannelOpenTest, WriteIsPacedAndInOrderAtTheRealTimings)
{
    Open(SLinkTimings{});
    const std::string line = "set 110 2 and more\r\n";
    // The time limit below counts 20 bytes, so the length is pinned here.
    ASSERT_EQ(line.size(), 20u);
    std::string received;
    // Listens while the line is still being written; its 5000 ms leave ample room for a write of
    // about one second.
    std::thread station([&] { received = m_peer->Receive(line.size(), 5000); });
    const auto start = Clock::now();
    EXPECT_EQ(SerialWrite(m_channel, line.c_str()), 0);
    const long ms = MsSince(start);
    station.join();
    EXPECT_EQ(received, line);
    // One 50 ms pause for each byte, the last included: 1000 ms, where pauses only between bytes
    // would give 950.
    EXPECT_GE(ms, 20 * 50);
    EXPECT_EQ(SerialWrite(m_channel, ""), 0);
    EXPECT_EQ(m_peer->Receive(1, 200), "") << "an empty text sent something";
}

TEST_F(ChannelOpenTest, LinesFromTwoThreadsNeverInterleave)
{
    Open();
    constexpr int kLinesEach = 5;
    auto writer = [this](char letter) {
        // Ten equal letters and a newline make 11 bytes, so both threads together send 2 * 5 * 11
        // = 110.
        const std::string line = std::string(10, letter) + "\n";
        for (int i = 0; i < kLinesEach; ++i)
            EXPECT_EQ(SerialWrite(m_channel, line.c_str()), 0);
    };
    std::string received;
    std::thread station([&] { received = m_peer->Receive(2 * kLinesEach * 11, 10000); });
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();
    station.join();
    ASSERT_EQ(received.size(), 2u * kLinesEach * 11);
    std::istringstream lines(received);
    // The order of the A and B lines is left open. A byte from the other thread inside a line
    // gives mixed letters or a wrong length, and matches neither pattern.
    for (std::string got; std::getline(lines, got);)
        EXPECT_TRUE(got == std::string(10, 'A') || got == std::string(10, 'B')) << got;
}

TEST_F(ChannelOpenTest, HangUpIsReportedOnceAndTheThreadGoesQuiet)
{
    Open();
    m_peer->Send("last words");
    // The text has to be received before the hang-up, because the take near the end expects to
    // find it stored.
    ASSERT_TRUE(WaitForChunks(1, 5000));
    m_peer->HangUp();
    SHookRecord& h = m_hooks;
    {
        std::unique_lock<std::mutex> lock(h.mutex);
        ASSERT_TRUE(
            h.changed.wait_for(lock, std::chrono::seconds(5), [&] { return !h.losses.empty(); }));
    }
    // The baseline is taken only after the loss was reported, so the waits that led to its
    // discovery do not count.
    const SSerialRxStats before = SerialRxStats(m_channel);
    timespec cpu0{};
    // Measures the processor time of the whole process, receive thread included. This thread
    // sleeps through the second, so a spinning one would show up as something near 1000 ms against
    // the limit of 200.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    timespec cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const SSerialRxStats after = SerialRxStats(m_channel);
    EXPECT_LE(after.waits - before.waits, 3u) << "the receive thread spins on the dead line";
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 200.0);
    {
        // Checked after the quiet second, so that a repeated report would have had time to arrive.
        std::lock_guard<std::mutex> lock(h.mutex);
        ASSERT_EQ(h.losses.size(), 1u);
        EXPECT_FALSE(h.losses.front().empty());
    }
    EXPECT_EQ(SerialLastFailure(m_channel).cause, EPortFailure::kLost);
    EXPECT_TRUE(SerialIsOpen(m_channel)) << "the page closes a lost port, not the channel";
    const auto start = Clock::now();
    EXPECT_EQ(SerialWrite(m_channel, "get 4\n"), -2);
    // Text stored before the loss is still handed out, once; the next take finds nothing and fails
    // without sitting out its wait.
    EXPECT_EQ(Take().text, "last words");
    EXPECT_EQ(Take().result, -2);
    EXPECT_LT(MsSince(start), 500) << "write or take waited on a lost line";
    EXPECT_EQ(SerialClose(m_channel), 0);
    EXPECT_FALSE(SerialIsOpen(m_channel));
}

} // namespace
} // namespace qlx::test
