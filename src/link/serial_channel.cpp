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
using std::chrono::milliseconds;

// A receive thread whose device is gone looks for the close this often. It
// is woken at once by the close anyway; the period only bounds a missed wake.
constexpr int kLostIdleWaitMs = 1000;

// Open and close come from the user-interface thread; the lock keeps them
// apart should a front end ever call them from two threads.
std::mutex g_lifeMutex;
std::thread g_rxThread; // guarded by g_lifeMutex
std::atomic<bool> g_open{false};
std::atomic<SLostHook> g_lostHook{nullptr};

std::mutex g_failureMutex;
SPortFailure g_lastFailure; // guarded by g_failureMutex

// Set by the close (stop) and by the receive thread when the device is gone
// (lost); both make every later write fail at once.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_lost{false};

// Whole SerialWrite calls are serialised: the login line that the receive
// thread sends when a station restarts must not interleave with a worker's
// command, or the station sees two broken lines. The same lock guards the
// port the writers use, so the close never takes it away from a write in
// progress; such a write sees the wake-up and gives up at once.
std::mutex g_writeMutex;
std::unique_ptr<detail::ISerialPort> g_port; // guarded by g_writeMutex
// The receive thread and the close use the port without the write lock: the
// thread reads while a write runs, the close wakes a write in progress. The
// port lives from the open to the end of the close, past the thread's end.
detail::ISerialPort* g_portForRx = nullptr; // guarded by g_lifeMutex

// The receive thread says here that it has ended, so that the close can warn
// about one that does not end in time (it still waits for it: the port must
// not be released while the thread can use it).
std::mutex g_rxDoneMutex;
std::condition_variable g_rxDoneCv;
bool g_rxDone = false;

std::atomic<unsigned long long> g_cycles{0};
std::atomic<unsigned long long> g_waits{0};

// Milliseconds left until `deadline`, rounded up so that a wait never ends
// just short of its deadline and turns into a burst of empty waits.
int MsUntil(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

void SetFailure(const SPortFailure& failure)
{
    std::lock_guard<std::mutex> lock(g_failureMutex);
    g_lastFailure = failure;
}

enum class ECycleEnd { kTime, kFull, kStop, kLost };

// One read cycle into `buf`: it ends readCycleMs after it began,
// interByteGapMs after the last byte once one has arrived, or when the buffer
// is full. These are the read time-outs the station's replies are timed to: a
// reply ends, as the tool sees it, half a second after its last byte.
ECycleEnd ReadCycle(detail::ISerialPort& port, char* buf, int& n, SPortFailure& failure)
{
    const SLinkTimings t = SerialTimings();
    const auto cycleEnd = Clock::now() + milliseconds(t.readCycleMs);
    auto deadline = cycleEnd;
    n = 0;
    while (n < kSerialBufferSize) {
        const int waitMs = MsUntil(deadline);
        if (waitMs == 0)
            return ECycleEnd::kTime;
        ++g_waits;
        int got = 0;
        switch (port.Read(buf + n, kSerialBufferSize - n, waitMs, got, failure)) {
        case detail::EPortWait::kBytes:
            n += got;
            deadline = std::min(cycleEnd, Clock::now() + milliseconds(t.interByteGapMs));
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

void ReportLost(SPortFailure failure)
{
    g_lost.store(true);
    detail::RxSetLive(false);
    failure.cause = EPortFailure::kLost;
    SetFailure(failure);
    LogPrint(kLogWarning, "Serial port lost: %s", failure.systemText.c_str());
    if (SLostHook hook = g_lostHook.load())
        hook(failure.systemText.c_str());
}

// After a loss the device answers every wait at once (hang-up); reading on
// would spin. The thread only waits for the close.
void IdleUntilStop(detail::ISerialPort& port)
{
    while (!g_stop.load()) {
        ++g_waits;
        if (!port.Pause(kLostIdleWaitMs))
            return;
    }
}

void SerialRxThread(detail::ISerialPort* port)
{
    char chunk[kSerialBufferSize + 1];
    while (!g_stop.load()) {
        detail::RxResetPulse();
        ++g_cycles;
        int n = 0;
        SPortFailure failure;
        const ECycleEnd end = ReadCycle(*port, chunk, n, failure);
        if (end == ECycleEnd::kStop)
            break;
        // A cycle that filled all 2048 bytes is a burst that overflowed the
        // read: where it began and ended is unknown, so it cannot be trusted
        // as a reply and is dropped whole, hook included. A cycle without a
        // byte has nothing to hand over and releases no take.
        if (end != ECycleEnd::kFull && n > 0 && n < kSerialBufferSize) {
            // From here the chunk is a string: a zero byte (line noise) ends it.
            chunk[n] = '\0';
            detail::RxDeliverChunk(chunk);
        }
        if (end == ECycleEnd::kLost) {
            // Bytes that came before the hang-up were handed over above.
            ReportLost(failure);
            IdleUntilStop(*port);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_rxDoneMutex);
        g_rxDone = true;
    }
    g_rxDoneCv.notify_all();
}

int FailOpen(int result, EPortFailure cause, const std::string& text)
{
    SPortFailure failure;
    failure.cause = cause;
    failure.systemText = text;
    SetFailure(failure);
    return result;
}

} // namespace

void SerialSetLostHook(SLostHook hook)
{
    g_lostHook.store(hook);
}

std::string SerialDevicePath(const std::string& portName)
{
    if (detail::IsInProcessLineName(portName))
        return portName;
    return detail::DevicePathOf(portName);
}

int SerialOpen(const char* portName)
{
    std::lock_guard<std::mutex> life(g_lifeMutex);
    if (portName == nullptr || portName[0] == '\0')
        return FailOpen(-1, EPortFailure::kNoSuchPort, "no port name");
    // One channel per process: a second open, of this port or another, would
    // leave the first receive thread without an owner.
    if (g_open.load())
        return FailOpen(-1, EPortFailure::kBusy, "a port is already open in this program");
    const std::string name(portName);
    detail::SPortOpen opened = detail::IsInProcessLineName(name) ? detail::OpenInProcessPort(name)
                                                                 : detail::OpenDevicePort(name);
    if (opened.result != 0 || !opened.port) {
        SetFailure(opened.failure);
        return opened.result != 0 ? opened.result : -1;
    }

    g_stop.store(false);
    g_lost.store(false);
    {
        std::lock_guard<std::mutex> lock(g_rxDoneMutex);
        g_rxDone = false;
    }
    detail::ISerialPort* port = opened.port.get();
    {
        std::lock_guard<std::mutex> lock(g_writeMutex);
        g_port = std::move(opened.port);
    }
    g_open.store(true);
    detail::RxSetLive(true);
    try {
        g_rxThread = std::thread(SerialRxThread, port);
    } catch (const std::system_error& e) {
        detail::RxSetLive(false);
        g_open.store(false);
        std::unique_ptr<detail::ISerialPort> failed;
        {
            std::lock_guard<std::mutex> lock(g_writeMutex);
            failed = std::move(g_port);
        }
        failed->Close();
        return FailOpen(-7, EPortFailure::kOther, e.what());
    }
    g_portForRx = port;
    SetFailure(SPortFailure{});
    return 0;
}

int SerialLastError()
{
    std::lock_guard<std::mutex> lock(g_failureMutex);
    return g_lastFailure.systemCode;
}

SPortFailure SerialLastFailure()
{
    std::lock_guard<std::mutex> lock(g_failureMutex);
    return g_lastFailure;
}

int SerialClose()
{
    std::lock_guard<std::mutex> life(g_lifeMutex);
    if (!g_open.load())
        return 0;
    if (std::this_thread::get_id() == g_rxThread.get_id()) {
        // A hook cannot close the channel it runs on: the thread would have
        // to join itself. The page closes the port on its own thread.
        LogPrint(kLogWarning, "%s", "SerialClose called on the receive thread; ignored.");
        return 0;
    }
    g_stop.store(true);
    // Ends the pending read and any write or pause in progress at once.
    g_portForRx->Wake();
    // Takes that wait now would wait in vain: let them return at once.
    detail::RxSetLive(false);

    const int joinMs = SerialTimings().closeJoinMs;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(g_rxDoneMutex);
        ended = g_rxDoneCv.wait_for(lock, milliseconds(joinMs), [] { return g_rxDone; });
    }
    if (!ended)
        LogPrint(
            kLogWarning,
            "The receive thread has not ended %d ms after the port was closed; waiting for it.",
            joinMs);
    // Without a time limit: the port must not be released while the thread
    // can still read from it.
    g_rxThread.join();

    {
        // Waits for a write in progress, which gives up at the wake-up.
        // Unsent bytes are dropped, so the close does not wait for a line
        // that is stuck.
        std::lock_guard<std::mutex> lock(g_writeMutex);
        g_port->Close();
        g_port.reset();
    }
    g_portForRx = nullptr;
    g_open.store(false);
    return 0;
}

bool SerialIsOpen()
{
    return g_open.load();
}

int SerialWrite(const char* text)
{
    if (text == nullptr)
        return -2;
    if (text[0] == '\0')
        return 0;
    std::lock_guard<std::mutex> lock(g_writeMutex);
    if (!g_port || g_stop.load() || g_lost.load())
        return -2;
    const SLinkTimings t = SerialTimings();
    for (const char* p = text; *p != '\0'; ++p) {
        if (!g_port->WriteByte(*p, t.byteWriteTimeoutMs))
            return -2;
        // The station's command interpreter takes one byte at a time and
        // loses bytes that come faster.
        if (!g_port->Pause(t.bytePauseMs))
            return -2;
    }
    return 0;
}

SSerialRxStats SerialRxStats()
{
    SSerialRxStats s;
    s.cycles = g_cycles.load();
    s.waits = g_waits.load();
    return s;
}

} // namespace qlx
