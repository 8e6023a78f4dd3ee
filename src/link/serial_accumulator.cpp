// The hand-over of the station's replies between the receive thread and the
// dialogue workers: the receive accumulator, the data pulse and the take.
// Nothing here depends on the serial device; the platform backend feeds it.
#include "link/serial.h"
#include "link/serial_internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace qlx
{

namespace
{

// Waits up to `waitMs` for the pulse; true when it was consumed.
bool WaitForPulse(detail::SRxHandOver& rx, int waitMs)
{
    std::unique_lock<std::mutex> lock(rx.pulseMutex);
    if (!rx.live) {
        // Nothing more can come: the accumulator alone decides the take.
        rx.pulse = false;
        return false;
    }
    if (rx.pulse) {
        rx.pulse = false;
        return true;
    }
    ++rx.waitingTakes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    rx.pulseCv.wait_until(lock, deadline, [&rx] { return rx.grants > 0 || !rx.live; });
    --rx.waitingTakes;
    if (rx.grants > 0) {
        --rx.grants;
        return true;
    }
    return false;
}

} // namespace

namespace detail
{

void RxResetPulse(SRxHandOver& rx)
{
    // A take must not be released by a chunk that was stored before it began
    // waiting: the text of that chunk is already in the accumulator and says
    // nothing about the answer to a command sent since. Clearing the pulse at
    // the start of each cycle makes a take wait for fresh bytes.
    std::lock_guard<std::mutex> lock(rx.pulseMutex);
    rx.pulse = false;
}

void RxDeliverChunk(SRxHandOver& rx, const SChunkHook& hook, char* chunk)
{
    // The hook runs outside every lock: it may send the login line, which
    // takes a second on the line, and a take must not wait for that.
    if (hook)
        hook(chunk);
    const int len = static_cast<int>(std::strlen(chunk));
    {
        std::lock_guard<std::mutex> lock(rx.accMutex);
        // The accumulator keeps at most 2047 characters. A chunk that does
        // not fit is dropped whole rather than cut: half a reply would match
        // key words it does not really carry.
        if (rx.accLen + len < kSerialBufferSize) {
            std::memcpy(rx.acc + rx.accLen, chunk, static_cast<size_t>(len));
            rx.accLen += len;
            rx.acc[rx.accLen] = '\0';
        }
    }
    // Set even when the chunk was dropped: a waiting take then returns the
    // older text at once instead of waiting out its time.
    {
        std::lock_guard<std::mutex> lock(rx.pulseMutex);
        if (rx.waitingTakes > rx.grants)
            ++rx.grants;
        else
            rx.pulse = true;
    }
    rx.pulseCv.notify_all();
}

void RxDiscard(SRxHandOver& rx)
{
    std::lock_guard<std::mutex> lock(rx.accMutex);
    rx.accLen = 0;
    rx.acc[0] = '\0';
}

void RxSetLive(SRxHandOver& rx, bool live)
{
    {
        std::lock_guard<std::mutex> lock(rx.pulseMutex);
        rx.live = live;
    }
    if (!live)
        rx.pulseCv.notify_all();
}

} // namespace detail

void SerialDiscardReceived(CSerialChannel& channel)
{
    detail::RxDiscard(channel.Inner().rx);
}

int SerialRead(CSerialChannel& channel, char* dest, int capacity)
{
    if (dest == nullptr || capacity < 0)
        return -2;
    detail::SRxHandOver& rx = channel.Inner().rx;
    WaitForPulse(rx, SerialTimings(channel).takeWaitMs);
    std::lock_guard<std::mutex> lock(rx.accMutex);
    // Nothing stored: nothing came, or what came was emptied before this take
    // could copy it (a new connection began). Nothing answers this take.
    if (rx.accLen == 0)
        return -2;
    const int n = std::min(rx.accLen, capacity);
    std::memset(dest, 0, static_cast<size_t>(capacity));
    std::memcpy(dest, rx.acc, static_cast<size_t>(n));
    dest[n] = '\0';
    // Everything goes, also what did not fit: the next take starts afresh.
    rx.accLen = 0;
    rx.acc[0] = '\0';
    return 0;
}

} // namespace qlx
