/*
 * Runs a serial channel against a far end held by the test and hands what the receive thread sees
 * over to the test's thread. SetUp makes the peer and installs the hooks, and only then may a test
 * call Open. From there text goes out through the peer, comes back through the chunk hook into
 * m_hooks, and is fetched with Take. The record is shared by both threads, so its mutex guards
 * each access and its condition variable wakes the waiting test.
 */
#include "channel_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace qlx::test
{

// The condition is tried before the clock, so it is checked at least once even with a timeout of
// 0.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

SLinkTimings ChannelTest::Fast()
{
    SLinkTimings t;
    t.bytePauseMs = 2;
    t.byteWriteTimeoutMs = 100;
    t.readCycleMs = 600;
    t.interByteGapMs = 60;
    t.takeWaitMs = 800;
    t.closeJoinMs = 2000;
    return t;
}

void ChannelTest::SetUp()
{
    m_peer = MakePeer();
    ASSERT_TRUE(m_peer && m_peer->Ok()) << "no line to test on";
    SerialSetChunkHook(m_channel, [this](char* chunk) {
        SHookRecord& h = m_hooks;
        std::function<void(char*)> extra;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            h.chunks.emplace_back(chunk);
            // Stored under the same lock as the chunk, so that StoreAndSettle reads a cycle number
            // that belongs to a recorded chunk.
            h.lastChunkCycle = SerialRxStats(m_channel).cycles;
            // Copied here and called after the lock is gone: extra work that calls Chunks() would
            // otherwise lock the same mutex twice and hang.
            extra = h.onChunk;
        }
        h.changed.notify_all();
        if (extra)
            extra(chunk);
    });
    SerialSetLostHook(m_channel, [this](const char* why) {
        {
            std::lock_guard<std::mutex> lock(m_hooks.mutex);
            m_hooks.losses.emplace_back(why);
        }
        m_hooks.changed.notify_all();
    });
}

void ChannelTest::TearDown()
{
    // googletest calls this even after a failed SetUp, so the channel may never have been opened.
    SerialClose(m_channel);
}

void ChannelTest::Open(const SLinkTimings& timings)
{
    SerialSetTimings(m_channel, timings);
    ASSERT_EQ(SerialOpen(m_channel, m_peer->DevicePath().c_str()), 0)
        << m_peer->DevicePath() << ": " << PortFailureText(SerialLastFailure(m_channel));
}

bool ChannelTest::WaitForChunks(size_t count, int timeoutMs)
{
    SHookRecord& h = m_hooks;
    std::unique_lock<std::mutex> lock(h.mutex);
    return h.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return h.chunks.size() >= count; });
}

std::vector<std::string> ChannelTest::Chunks()
{
    std::lock_guard<std::mutex> lock(m_hooks.mutex);
    return m_hooks.chunks;
}

void ChannelTest::StoreAndSettle(const std::string& text)
{
    // Counted before sending, because the chunk may reach the hook before the wait begins.
    const size_t before = Chunks().size();
    m_peer->Send(text);
    ASSERT_TRUE(WaitForChunks(before + 1, 5000)) << "the chunk never reached the hook";
    unsigned long long cycle = 0;
    {
        std::lock_guard<std::mutex> lock(m_hooks.mutex);
        cycle = m_hooks.lastChunkCycle;
    }
    // A chunk delivered in cycle 7 is settled once the counter shows 8.
    ASSERT_TRUE(WaitUntil([&] { return SerialRxStats(m_channel).cycles > cycle; }, 5000))
        << "the receive thread did not begin a new cycle";
}

ChannelTest::STake ChannelTest::Take(int capacity)
{
    STake take;
    // Filled with a marker, so that a failed read can be shown to have written nothing.
    std::vector<char> dest(static_cast<size_t>(capacity) + 1, '#');
    const auto start = std::chrono::steady_clock::now();
    take.result = SerialRead(m_channel, dest.data(), capacity);
    take.elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    take.destUntouched = std::all_of(dest.begin(), dest.end(), [](char c) { return c == '#'; });
    // The filling holds no NUL, so the buffer is read as a string only after a successful take.
    if (take.result == 0)
        take.text = dest.data();
    return take;
}

} // namespace qlx::test
