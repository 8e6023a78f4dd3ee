// The hand-over of the station's replies between the receive thread and the
// dialogue workers: the receive accumulator, the data pulse and the take.
// Nothing here depends on the serial device; the platform backend feeds it.
#include "link/serial.h"
#include "link/serial_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace qlx
{

namespace
{

SLinkTimings g_timings;
std::atomic<SChunkHook> g_chunkHook{nullptr};

// The accumulator and its lock outlive every open and close of the channel:
// text left when the channel closes is handed out by the next take.
std::mutex g_accMutex;
char g_acc[kSerialBufferSize];
int g_accLen = 0;

// The data pulse, an auto-reset event: one waiting take is released per
// chunk. A chunk that finds a take waiting releases it for good (a grant):
// the receive thread resets the pulse at the start of its next cycle, which
// may come before the released take has woken up. A chunk that finds no take
// waiting leaves the pulse set until that reset. `live` is false while no
// chunk can come (channel closed or device lost).
std::mutex g_pulseMutex;
std::condition_variable g_pulseCv;
bool g_pulse = false;
int g_waitingTakes = 0;
int g_grants = 0;
bool g_live = false;

// Waits up to `waitMs` for the pulse; true when it was consumed.
bool WaitForPulse(int waitMs)
{
    std::unique_lock<std::mutex> lock(g_pulseMutex);
    if (!g_live) {
        // Nothing more can come: the accumulator alone decides the take.
        g_pulse = false;
        return false;
    }
    if (g_pulse) {
        g_pulse = false;
        return true;
    }
    ++g_waitingTakes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    g_pulseCv.wait_until(lock, deadline, [] { return g_grants > 0 || !g_live; });
    --g_waitingTakes;
    if (g_grants > 0) {
        --g_grants;
        return true;
    }
    return false;
}

char g_replyBuffer[kSerialBufferSize];

} // namespace

namespace detail
{

void RxResetPulse()
{
    // A take must not be released by a chunk that was stored before it began
    // waiting: the text of that chunk is already in the accumulator and says
    // nothing about the answer to a command sent since. Clearing the pulse at
    // the start of each cycle makes a take wait for fresh bytes.
    std::lock_guard<std::mutex> lock(g_pulseMutex);
    g_pulse = false;
}

void RxDeliverChunk(char* chunk)
{
    // The hook runs outside every lock: it may send the login line, which
    // takes a second on the line, and a take must not wait for that.
    if (SChunkHook hook = g_chunkHook.load())
        hook(chunk);
    const int len = static_cast<int>(std::strlen(chunk));
    {
        std::lock_guard<std::mutex> lock(g_accMutex);
        // The accumulator keeps at most 2047 characters. A chunk that does
        // not fit is dropped whole rather than cut: half a reply would match
        // key words it does not really carry.
        if (g_accLen + len < kSerialBufferSize) {
            std::memcpy(g_acc + g_accLen, chunk, static_cast<size_t>(len));
            g_accLen += len;
            g_acc[g_accLen] = '\0';
        }
    }
    // Set even when the chunk was dropped: a waiting take then returns the
    // older text at once instead of waiting out its time.
    {
        std::lock_guard<std::mutex> lock(g_pulseMutex);
        if (g_waitingTakes > g_grants)
            ++g_grants;
        else
            g_pulse = true;
    }
    g_pulseCv.notify_all();
}

void RxSetLive(bool live)
{
    {
        std::lock_guard<std::mutex> lock(g_pulseMutex);
        g_live = live;
    }
    if (!live)
        g_pulseCv.notify_all();
}

} // namespace detail

void SerialSetChunkHook(SChunkHook hook)
{
    g_chunkHook.store(hook);
}

int SerialRead(char* dest, int capacity)
{
    if (dest == nullptr || capacity < 0)
        return -2;
    const bool pulsed = WaitForPulse(g_timings.takeWaitMs);
    std::lock_guard<std::mutex> lock(g_accMutex);
    if (!pulsed && g_accLen == 0)
        return -2;
    const int n = std::min(g_accLen, capacity);
    std::memset(dest, 0, static_cast<size_t>(capacity));
    std::memcpy(dest, g_acc, static_cast<size_t>(n));
    dest[n] = '\0';
    // Everything goes, also what did not fit: the next take starts afresh.
    g_accLen = 0;
    g_acc[0] = '\0';
    return 0;
}

void SerialSetTimings(const SLinkTimings& timings)
{
    auto atLeast0 = [](int ms) { return std::max(ms, 0); };
    g_timings.bytePauseMs = atLeast0(timings.bytePauseMs);
    g_timings.byteWriteTimeoutMs = atLeast0(timings.byteWriteTimeoutMs);
    // A cycle of no length would make the receive thread spin.
    g_timings.readCycleMs = std::max(timings.readCycleMs, 1);
    g_timings.interByteGapMs = atLeast0(timings.interByteGapMs);
    g_timings.takeWaitMs = atLeast0(timings.takeWaitMs);
    g_timings.closeJoinMs = atLeast0(timings.closeJoinMs);
    g_timings.writeDownPauseMs = atLeast0(timings.writeDownPauseMs);
}

const SLinkTimings& SerialTimings()
{
    return g_timings;
}

char* SerialReplyBuffer()
{
    return g_replyBuffer;
}

} // namespace qlx
