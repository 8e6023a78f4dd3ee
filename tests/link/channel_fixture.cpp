#include "channel_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace qlx::test
{

namespace
{

void RecordChunk(char* chunk)
{
    SHookRecord& h = Hooks();
    std::function<void(char*)> extra;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.chunks.emplace_back(chunk);
        h.lastChunkCycle = SerialRxStats().cycles;
        extra = h.onChunk;
    }
    h.changed.notify_all();
    if (extra)
        extra(chunk);
}

void RecordLoss(const char* why)
{
    SHookRecord& h = Hooks();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.losses.emplace_back(why);
    }
    h.changed.notify_all();
}

} // namespace

SHookRecord& Hooks()
{
    static SHookRecord record;
    return record;
}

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
    SHookRecord& h = Hooks();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.chunks.clear();
        h.losses.clear();
        h.lastChunkCycle = 0;
        h.onChunk = nullptr;
    }
    SerialSetChunkHook(RecordChunk);
    SerialSetLostHook(RecordLoss);
}

void ChannelTest::TearDown()
{
    SerialClose();
    SerialSetChunkHook(nullptr);
    SerialSetLostHook(nullptr);
    {
        std::lock_guard<std::mutex> lock(Hooks().mutex);
        Hooks().onChunk = nullptr;
    }
    // A take on the closed channel empties the accumulator without waiting,
    // so the next test starts with nothing stored.
    char rest[kSerialBufferSize];
    SerialRead(rest, kSerialBufferSize - 1);
    SerialSetTimings(SLinkTimings{});
}

void ChannelTest::Open(const SLinkTimings& timings)
{
    SerialSetTimings(timings);
    ASSERT_EQ(SerialOpen(m_peer->DevicePath().c_str()), 0)
        << m_peer->DevicePath() << ": " << PortFailureText(SerialLastFailure());
}

bool ChannelTest::WaitForChunks(size_t count, int timeoutMs)
{
    SHookRecord& h = Hooks();
    std::unique_lock<std::mutex> lock(h.mutex);
    return h.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return h.chunks.size() >= count; });
}

std::vector<std::string> ChannelTest::Chunks()
{
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    return Hooks().chunks;
}

void ChannelTest::StoreAndSettle(const std::string& text)
{
    const size_t before = Chunks().size();
    m_peer->Send(text);
    ASSERT_TRUE(WaitForChunks(before + 1, 5000)) << "the chunk never reached the hook";
    unsigned long long cycle = 0;
    {
        std::lock_guard<std::mutex> lock(Hooks().mutex);
        cycle = Hooks().lastChunkCycle;
    }
    ASSERT_TRUE(WaitUntil([&] { return SerialRxStats().cycles > cycle; }, 5000))
        << "the receive thread did not begin a new cycle";
}

ChannelTest::STake ChannelTest::Take(int capacity)
{
    STake take;
    std::vector<char> dest(static_cast<size_t>(capacity) + 1, '#');
    const auto start = std::chrono::steady_clock::now();
    take.result = SerialRead(dest.data(), capacity);
    take.elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    take.destUntouched = std::all_of(dest.begin(), dest.end(), [](char c) { return c == '#'; });
    if (take.result == 0)
        take.text = dest.data();
    return take;
}

} // namespace qlx::test
