// The serial channel, the same on every platform: its state, the receive
// thread with its cycle and gap deadlines, loss handling, the close order and
// paced, serialised writes. The port beneath it (serial_port.h) is a termios
// terminal, a Win32 COM port or an in-process line to a simulated station.
#include "diag/log.h"
#include "link/serial.h"
#include "link/serial_internal.h"
#include "link/serial_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace qlx
{

namespace
{

using Clock = std::chrono::steady_clock;
using detail::SSerialState;
using std::chrono::milliseconds;

// A receive thread whose device is gone looks for the close this often. It
// is woken at once by the close anyway; the period only bounds a missed wake.
constexpr int kLostIdleWaitMs = 1000;

// Milliseconds left until `deadline`, rounded up so that a wait never ends
// just short of its deadline and turns into a burst of empty waits.
int MsUntil(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

void SetFailure(SSerialState& s, const SPortFailure& failure)
{
    std::lock_guard<std::mutex> lock(s.failureMutex);
    s.lastFailure = failure;
}

SLinkTimings TimingsOf(const SSerialState& s)
{
    std::lock_guard<std::mutex> lock(s.timingsMutex);
    return s.timings;
}

enum class ECycleEnd { kTime, kFull, kStop, kLost, kAnswered };

// One read cycle into `buf`: it ends readCycleMs after it began,
// interByteGapMs after the last byte once one has arrived, or when the buffer
// is full. These are the read time-outs the station's replies are timed to: a
// reply ends, as the tool sees it, half a second after its last byte.
//
// A take that knows its answer need not wait that half second. Whenever bytes
// came or a take began to wait (a nudge), the cycle looks again once the line
// has been quiet for answerSettleMs since `lastByte` (the last byte of any
// cycle), and ends (kAnswered) when a waiting take's answer is in.
ECycleEnd ReadCycle(SSerialState& s, detail::ISerialPort& port, char* buf, int& n,
                    SPortFailure& failure, Clock::time_point& lastByte)
{
    const SLinkTimings t = TimingsOf(s);
    const auto cycleEnd = Clock::now() + milliseconds(t.readCycleMs);
    auto deadline = cycleEnd;
    bool look = true;
    n = 0;
    while (n < kSerialBufferSize) {
        const auto now = Clock::now();
        const auto settled = lastByte + milliseconds(t.answerSettleMs);
        if (look && now >= settled) {
            look = false;
            if (detail::RxAnswerIn(s.rx, buf, n))
                return ECycleEnd::kAnswered;
        }
        if (now >= deadline)
            return ECycleEnd::kTime;
        const int waitMs = MsUntil(look ? std::min(deadline, settled) : deadline);
        ++s.waits;
        int got = 0;
        switch (port.Read(buf + n, kSerialBufferSize - n, waitMs, got, failure)) {
        case detail::EPortWait::kBytes:
            n += got;
            lastByte = Clock::now();
            deadline = std::min(cycleEnd, lastByte + milliseconds(t.interByteGapMs));
            look = true;
            break;
        case detail::EPortWait::kNudged:
            look = true;
            break;
        case detail::EPortWait::kTimeout:
            break;
        case detail::EPortWait::kWoken:
            return ECycleEnd::kStop;
        case detail::EPortWait::kLost:
            n += got;
            return ECycleEnd::kLost;
        }
    }
    return ECycleEnd::kFull;
}

void ReportLost(SSerialState& s, SPortFailure failure)
{
    s.lost.store(true);
    failure.cause = EPortFailure::kLost;
    SetFailure(s, failure);
    LogPrint(kLogWarning, "Serial port lost: %s", failure.systemText.c_str());
    if (s.lostHook)
        s.lostHook(failure.systemText.c_str());
    // Only now is a waiting take let go: the dialogue in it then finds the
    // loss counted and says the port was lost, not that the station did not
    // answer.
    detail::RxSetLive(s.rx, false);
}

// After a loss the device answers every wait at once (hang-up); reading on
// would spin. The thread only waits for the close.
void IdleUntilStop(SSerialState& s, detail::ISerialPort& port)
{
    while (!s.stop.load()) {
        ++s.waits;
        if (!port.Pause(kLostIdleWaitMs))
            return;
    }
}

void SerialRxThread(SSerialState* state, detail::ISerialPort* port)
{
    SSerialState& s = *state;
    char chunk[kSerialBufferSize + 1];
    Clock::time_point lastByte; // long ago: the line is quiet
    while (!s.stop.load()) {
        detail::RxResetPulse(s.rx);
        ++s.cycles;
        int n = 0;
        SPortFailure failure;
        const ECycleEnd end = ReadCycle(s, *port, chunk, n, failure, lastByte);
        if (end == ECycleEnd::kStop)
            break;
        // An answer that came whole before its take began waits in the
        // accumulator: no chunk will release the take, so the cycle does.
        if (end == ECycleEnd::kAnswered && n == 0)
            detail::RxReleaseAnswer(s.rx);
        // A cycle that filled all 2048 bytes is a burst that overflowed the
        // read: where it began and ended is unknown, so it cannot be trusted
        // as a reply and is dropped whole, hook included. A cycle without a
        // byte has nothing to hand over and releases no take.
        if (end != ECycleEnd::kFull && n > 0 && n < kSerialBufferSize) {
            // From here the chunk is a string: a zero byte (line noise) ends it.
            chunk[n] = '\0';
            detail::RxDeliverChunk(s.rx, s.chunkHook, chunk);
        }
        if (end == ECycleEnd::kLost) {
            // Bytes that came before the hang-up were handed over above.
            ReportLost(s, failure);
            IdleUntilStop(s, *port);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(s.rxDoneMutex);
        s.rxDone = true;
    }
    s.rxDoneCv.notify_all();
}

int FailOpen(SSerialState& s, int result, EPortFailure cause, const std::string& text)
{
    SPortFailure failure;
    failure.cause = cause;
    failure.systemText = text;
    SetFailure(s, failure);
    return result;
}

} // namespace

CSerialChannel::CSerialChannel() : m_state(std::make_unique<detail::SSerialState>()) {}

CSerialChannel::~CSerialChannel()
{
    SerialClose(*this);
}

bool SerialSetChunkHook(CSerialChannel& channel, SChunkHook hook)
{
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> life(s.lifeMutex);
    if (s.open.load())
        return false;
    s.chunkHook = std::move(hook);
    return true;
}

bool SerialSetLostHook(CSerialChannel& channel, SLostHook hook)
{
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> life(s.lifeMutex);
    if (s.open.load())
        return false;
    s.lostHook = std::move(hook);
    return true;
}

bool SerialSetLineHook(CSerialChannel& channel, SLineHook hook)
{
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> life(s.lifeMutex);
    if (s.open.load())
        return false;
    s.lineHook = std::move(hook);
    return true;
}

std::string SerialDevicePath(const std::string& portName)
{
    if (detail::IsInProcessLineName(portName))
        return portName;
    return detail::DevicePathOf(portName);
}

int SerialOpen(CSerialChannel& channel, const char* portName)
{
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> life(s.lifeMutex);
    if (portName == nullptr || portName[0] == '\0')
        return FailOpen(s, -1, EPortFailure::kNoSuchPort, "no port name");
    // A second open of the same channel would leave the first receive thread
    // without an owner.
    if (s.open.load())
        return FailOpen(s, -1, EPortFailure::kBusy, "a port is already open on this channel");
    const std::string name(portName);
    detail::SPortOpen opened = detail::IsInProcessLineName(name) ? detail::OpenInProcessPort(name)
                                                                 : detail::OpenDevicePort(name);
    if (opened.result != 0 || !opened.port) {
        SetFailure(s, opened.failure);
        return opened.result != 0 ? opened.result : -1;
    }

    s.stop.store(false);
    s.lost.store(false);
    {
        std::lock_guard<std::mutex> lock(s.rxDoneMutex);
        s.rxDone = false;
    }
    detail::ISerialPort* port = opened.port.get();
    {
        std::lock_guard<std::mutex> lock(s.writeMutex);
        s.port = std::move(opened.port);
    }
    s.open.store(true);
    // A new connection: nothing said on this line before the open (a late
    // answer to a station since unplugged) may answer the next take. Told
    // before the receive thread reads, so that its first banner comes after.
    detail::RxDiscard(s.rx);
    if (s.lineHook)
        s.lineHook(true);
    detail::RxSetLive(s.rx, true);
    detail::RxSetNudgePort(s.rx, port);
    try {
        s.rxThread = std::thread(SerialRxThread, &s, port);
    } catch (const std::system_error& e) {
        detail::RxSetNudgePort(s.rx, nullptr);
        detail::RxSetLive(s.rx, false);
        s.open.store(false);
        std::unique_ptr<detail::ISerialPort> failed;
        {
            std::lock_guard<std::mutex> lock(s.writeMutex);
            failed = std::move(s.port);
        }
        failed->Close();
        return FailOpen(s, -7, EPortFailure::kOther, e.what());
    }
    s.portForRx = port;
    SetFailure(s, SPortFailure{});
    return 0;
}

SPortFailure SerialLastFailure(const CSerialChannel& channel)
{
    const SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> lock(s.failureMutex);
    return s.lastFailure;
}

int SerialClose(CSerialChannel& channel)
{
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> life(s.lifeMutex);
    if (!s.open.load())
        return 0;
    if (std::this_thread::get_id() == s.rxThread.get_id()) {
        // A hook cannot close the channel it runs on: the thread would have
        // to join itself. The page closes the port on its own thread.
        LogPrint(kLogWarning, "%s", "SerialClose called on the receive thread; ignored.");
        return 0;
    }
    s.stop.store(true);
    // Ends the pending read and any write or pause in progress at once.
    s.portForRx->Wake();
    // Takes that wait now would wait in vain: let them return at once.
    detail::RxSetLive(s.rx, false);

    const int joinMs = TimingsOf(s).closeJoinMs;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(s.rxDoneMutex);
        ended = s.rxDoneCv.wait_for(lock, milliseconds(joinMs), [&s] { return s.rxDone; });
    }
    if (!ended)
        LogPrint(
            kLogWarning,
            "The receive thread has not ended %d ms after the port was closed; waiting for it.",
            joinMs);
    // Without a time limit: the port must not be released while the thread
    // can still read from it.
    s.rxThread.join();

    detail::RxSetNudgePort(s.rx, nullptr);
    {
        // Waits for a write in progress, which gives up at the wake-up.
        // Unsent bytes are dropped, so the close does not wait for a line
        // that is stuck.
        std::lock_guard<std::mutex> lock(s.writeMutex);
        s.port->Close();
        s.port.reset();
    }
    s.portForRx = nullptr;
    s.open.store(false);
    // What the station said belongs to the connection that ends here.
    detail::RxDiscard(s.rx);
    if (s.lineHook)
        s.lineHook(false);
    return 0;
}

bool SerialIsOpen(const CSerialChannel& channel)
{
    return channel.Inner().open.load();
}

bool SerialIsUsable(const CSerialChannel& channel)
{
    const detail::SSerialState& s = channel.Inner();
    return s.open.load() && !s.stop.load() && !s.lost.load();
}

int SerialWrite(CSerialChannel& channel, const char* text)
{
    if (text == nullptr)
        return -2;
    if (text[0] == '\0')
        return 0;
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> lock(s.writeMutex);
    if (!s.port || s.stop.load() || s.lost.load())
        return -2;
    const SLinkTimings t = TimingsOf(s);
    for (const char* p = text; *p != '\0'; ++p) {
        if (!s.port->WriteByte(*p, t.byteWriteTimeoutMs))
            return -2;
        // The station's command interpreter takes one byte at a time and
        // loses bytes that come faster.
        if (!s.port->Pause(t.bytePauseMs))
            return -2;
    }
    return 0;
}

void SerialSetTimings(CSerialChannel& channel, const SLinkTimings& timings)
{
    auto atLeast0 = [](int ms) { return std::max(ms, 0); };
    SLinkTimings t;
    t.bytePauseMs = atLeast0(timings.bytePauseMs);
    t.byteWriteTimeoutMs = atLeast0(timings.byteWriteTimeoutMs);
    // A cycle of no length would make the receive thread spin.
    t.readCycleMs = std::max(timings.readCycleMs, 1);
    t.interByteGapMs = atLeast0(timings.interByteGapMs);
    t.takeWaitMs = atLeast0(timings.takeWaitMs);
    t.answerSettleMs = atLeast0(timings.answerSettleMs);
    t.closeJoinMs = atLeast0(timings.closeJoinMs);
    t.writeDownPauseMs = atLeast0(timings.writeDownPauseMs);
    SSerialState& s = channel.Inner();
    std::lock_guard<std::mutex> lock(s.timingsMutex);
    s.timings = t;
}

SLinkTimings SerialTimings(const CSerialChannel& channel)
{
    return TimingsOf(channel.Inner());
}

SSerialRxStats SerialRxStats(const CSerialChannel& channel)
{
    const SSerialState& s = channel.Inner();
    SSerialRxStats stats;
    stats.cycles = s.cycles.load();
    stats.waits = s.waits.load();
    return stats;
}

} // namespace qlx
