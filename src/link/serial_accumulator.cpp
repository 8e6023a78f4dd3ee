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
#include <string_view>

namespace qlx
{

namespace
{

void Nudge(detail::SRxHandOver& rx)
{
    std::lock_guard<std::mutex> lock(rx.nudgeMutex);
    if (rx.nudgePort != nullptr)
        rx.nudgePort->Nudge();
}

// Waits up to `waitMs` for the pulse; true when it was consumed. A take that
// knows its answer (`complete`) shows its test to the receive thread while
// it waits.
bool WaitForPulse(detail::SRxHandOver& rx, int waitMs, const SAnswerTest* complete, int capacity)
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
    if (complete != nullptr) {
        rx.answers.push_back({complete, capacity});
        // The answer may be in already, or be settling in the cycle in
        // progress, while the receive thread waits on the line for the
        // cycle's own deadlines.
        Nudge(rx);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    rx.pulseCv.wait_until(lock, deadline, [&rx] { return rx.grants > 0 || !rx.live; });
    --rx.waitingTakes;
    if (complete != nullptr) {
        for (auto it = rx.answers.begin(); it != rx.answers.end(); ++it) {
            if (it->complete == complete) {
                rx.answers.erase(it);
                break;
            }
        }
    }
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

bool RxAnswerIn(SRxHandOver& rx, const char* cycle, int n)
{
    // The accumulator, then the pulse: the order every path takes both in.
    std::lock_guard<std::mutex> acc(rx.accMutex);
    std::lock_guard<std::mutex> pulse(rx.pulseMutex);
    // A take already released but not yet awake still shows its test: the
    // answer it will take must not end cycle after cycle meanwhile.
    if (rx.answers.empty() || rx.grants >= rx.waitingTakes)
        return false;
    // What a take would get if the cycle ended now: the chunk ends at a zero
    // byte, and is dropped when it does not fit beside the accumulator's
    // text. Never more than the accumulator holds, so this fits.
    char text[kSerialBufferSize];
    std::memcpy(text, rx.acc, static_cast<size_t>(rx.accLen));
    int len = rx.accLen;
    const void* zero = std::memchr(cycle, '\0', static_cast<size_t>(n));
    const int chunkLen =
        zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - cycle) : n;
    if (len + chunkLen < kSerialBufferSize) {
        std::memcpy(text + len, cycle, static_cast<size_t>(chunkLen));
        len += chunkLen;
    }
    for (const SRxHandOver::SWaitingAnswer& waiting : rx.answers) {
        const std::string_view taken(text, static_cast<size_t>(std::min(len, waiting.capacity)));
        if ((*waiting.complete)(taken))
            return true;
    }
    return false;
}

void RxReleaseAnswer(SRxHandOver& rx)
{
    {
        std::lock_guard<std::mutex> lock(rx.pulseMutex);
        // The take may have given up meanwhile: then nobody is released, and
        // no pulse is left for a later take either.
        if (rx.waitingTakes > rx.grants)
            ++rx.grants;
    }
    rx.pulseCv.notify_all();
}

void RxSetNudgePort(SRxHandOver& rx, ISerialPort* port)
{
    std::lock_guard<std::mutex> lock(rx.nudgeMutex);
    rx.nudgePort = port;
}

} // namespace detail

void SerialDiscardReceived(CSerialChannel& channel)
{
    detail::RxDiscard(channel.Inner().rx);
}

int SerialRead(CSerialChannel& channel, char* dest, int capacity)
{
    return SerialRead(channel, dest, capacity, SAnswerTest());
}

int SerialRead(CSerialChannel& channel, char* dest, int capacity, const SAnswerTest& complete)
{
    if (dest == nullptr || capacity < 0)
        return -2;
    detail::SRxHandOver& rx = channel.Inner().rx;
    WaitForPulse(rx, SerialTimings(channel).takeWaitMs, complete ? &complete : nullptr, capacity);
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
