// The serial channel on POSIX: termios for the line, poll for the read cycle
// and for the paced writes, and an eventfd that wakes the receive thread and
// any write in progress at once when the channel closes.
#include "diag/log.h"
#include "link/serial.h"
#include "link/serial_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
int g_lifeWakeFd = -1;  // guarded by g_lifeMutex: the close wakes through it
std::atomic<bool> g_open{false};
std::atomic<int> g_lastError{0};
std::atomic<SLostHook> g_lostHook{nullptr};

// Set by the close (stop) and by the receive thread when the device is gone
// (lost); both make every later write fail at once.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_lost{false};

// Whole SerialWrite calls are serialised: the login line that the receive
// thread sends when a station restarts must not interleave with a worker's
// command, or the station sees two broken lines. The same lock guards the
// descriptors the writers use, so the close never takes them away from a
// write in progress; such a write sees the wake-up and gives up at once.
std::mutex g_writeMutex;
int g_portFd = -1; // guarded by g_writeMutex
int g_wakeFd = -1; // guarded by g_writeMutex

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

std::string ErrorText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

enum class ECycleEnd { kTime, kFull, kStop, kLost };

// One read cycle into `buf`: it ends readCycleMs after it began,
// interByteGapMs after the last byte once one has arrived, or when the buffer
// is full. These are the read time-outs the station's replies are timed to: a
// reply ends, as the tool sees it, half a second after its last byte.
ECycleEnd ReadCycle(int fd, int wakeFd, char* buf, int& n, int& err)
{
    const SLinkTimings t = SerialTimings();
    const auto cycleEnd = Clock::now() + milliseconds(t.readCycleMs);
    auto deadline = cycleEnd;
    n = 0;
    while (n < kSerialBufferSize) {
        const int waitMs = MsUntil(deadline);
        if (waitMs == 0)
            return ECycleEnd::kTime;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        ++g_waits;
        const int r = poll(fds, 2, waitMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return ECycleEnd::kLost;
        }
        if (fds[1].revents != 0)
            return ECycleEnd::kStop;
        if (fds[0].revents & POLLIN) {
            const ssize_t got = read(fd, buf + n, static_cast<size_t>(kSerialBufferSize - n));
            if (got > 0) {
                n += static_cast<int>(got);
                deadline = std::min(cycleEnd, Clock::now() + milliseconds(t.interByteGapMs));
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // A terminal that was hung up reads as end of file; an adapter
            // pulled out fails with EIO.
            err = got == 0 ? EIO : errno;
            return ECycleEnd::kLost;
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            err = EIO;
            return ECycleEnd::kLost;
        }
    }
    return ECycleEnd::kFull;
}

void ReportLost(int err)
{
    g_lost.store(true);
    detail::RxSetLive(false);
    const std::string why = ErrorText(err);
    LogPrint(kLogWarning, "Serial port lost: %s", why.c_str());
    if (SLostHook hook = g_lostHook.load())
        hook(why.c_str());
}

// After a loss the device answers every wait at once (hang-up); reading on
// would spin. The thread only waits for the close.
void IdleUntilStop(int wakeFd)
{
    while (!g_stop.load()) {
        pollfd p = {wakeFd, POLLIN, 0};
        ++g_waits;
        if (poll(&p, 1, kLostIdleWaitMs) > 0)
            return;
    }
}

void SerialRxThread(int fd, int wakeFd)
{
    char chunk[kSerialBufferSize + 1];
    while (!g_stop.load()) {
        detail::RxResetPulse();
        ++g_cycles;
        int n = 0;
        int err = 0;
        const ECycleEnd end = ReadCycle(fd, wakeFd, chunk, n, err);
        if (end == ECycleEnd::kStop)
            break;
        // A cycle that filled all 2048 bytes is a burst that overflowed the
        // read: where it began and ended is unknown, so it cannot be trusted
        // as a reply and is dropped whole, hook included. A cycle without a
        // byte has nothing to hand over and releases no take.
        if (end != ECycleEnd::kFull && n > 0) {
            // From here the chunk is a string: a zero byte (line noise) ends it.
            chunk[n] = '\0';
            detail::RxDeliverChunk(chunk);
        }
        if (end == ECycleEnd::kLost) {
            // Bytes that came before the hang-up were handed over above.
            ReportLost(err);
            IdleUntilStop(wakeFd);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_rxDoneMutex);
        g_rxDone = true;
    }
    g_rxDoneCv.notify_all();
}

int FailOpen(int result, int err, int fd, int wakeFd)
{
    if (wakeFd >= 0)
        close(wakeFd);
    if (fd >= 0) {
        // Failures from -6 on come after the line was made exclusive. The flag
        // belongs to the terminal, not to this descriptor: a pseudo-terminal
        // keeps it after the close, and the port would stay busy for every
        // program but root's. Earlier failures leave alone a flag that
        // another program may hold.
        if (result <= -6)
            ioctl(fd, TIOCNXCL);
        close(fd);
    }
    g_lastError.store(err);
    return result;
}

// 115200 baud, 8 data bits, no parity, one stop bit, raw bytes both ways, no
// hardware or software flow control: the station knows no handshake.
int ConfigureLine(int fd, int& err)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        err = errno;
        return -2;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0 ||
        tcsetattr(fd, TCSANOW, &tio) != 0) {
        err = errno;
        return -3;
    }
    // Exclusive use: a second open of the port fails (except for root, whom
    // the flock of the open stops).
    if (ioctl(fd, TIOCEXCL) != 0) {
        err = errno;
        return -3;
    }
    return 0;
}

} // namespace

void SerialSetLostHook(SLostHook hook)
{
    g_lostHook.store(hook);
}

int SerialOpen(const char* portName)
{
    std::lock_guard<std::mutex> life(g_lifeMutex);
    if (portName == nullptr || portName[0] == '\0')
        return FailOpen(-1, ENOENT, -1, -1);
    // One channel per process: a second open, of this port or another, would
    // leave the first receive thread without an owner.
    if (g_open.load())
        return FailOpen(-1, EBUSY, -1, -1);
    const std::string path =
        portName[0] == '/' ? std::string(portName) : std::string("/dev/") + portName;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FailOpen(-1, errno, -1, -1);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return FailOpen(-1, errno, fd, -1);
    int err = 0;
    if (const int r = ConfigureLine(fd, err); r != 0)
        return FailOpen(r, err, fd, -1);
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return FailOpen(-6, errno, fd, -1);

    g_stop.store(false);
    g_lost.store(false);
    {
        std::lock_guard<std::mutex> lock(g_writeMutex);
        g_portFd = fd;
        g_wakeFd = wakeFd;
    }
    {
        std::lock_guard<std::mutex> lock(g_rxDoneMutex);
        g_rxDone = false;
    }
    g_open.store(true);
    detail::RxSetLive(true);
    try {
        g_rxThread = std::thread(SerialRxThread, fd, wakeFd);
    } catch (const std::system_error& e) {
        detail::RxSetLive(false);
        g_open.store(false);
        {
            std::lock_guard<std::mutex> lock(g_writeMutex);
            g_portFd = -1;
            g_wakeFd = -1;
        }
        return FailOpen(-7, e.code().value(), fd, wakeFd);
    }
    g_lifeWakeFd = wakeFd;
    g_lastError.store(0);
    return 0;
}

int SerialLastError()
{
    return g_lastError.load();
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
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t woke = write(g_lifeWakeFd, &one, sizeof one);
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
        std::lock_guard<std::mutex> lock(g_writeMutex);
        // Like aborting the pending transfers on Windows: unsent bytes are
        // dropped, so the close does not wait for a line that is stuck.
        tcflush(g_portFd, TCOFLUSH);
        ioctl(g_portFd, TIOCNXCL);
        close(g_portFd); // also releases the flock
        close(g_wakeFd);
        g_portFd = -1;
        g_wakeFd = -1;
    }
    g_lifeWakeFd = -1;
    g_open.store(false);
    return 0;
}

bool SerialIsOpen()
{
    return g_open.load();
}

namespace
{

// Writes one byte within `timeoutMs`. False on time-out, on the close, or
// when the device is gone.
bool WriteByte(int fd, int wakeFd, char byte, int timeoutMs)
{
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        const int r = poll(fds, 2, MsUntil(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || fds[1].revents != 0)
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
        if (fds[0].revents & POLLOUT) {
            const ssize_t w = write(fd, &byte, 1);
            if (w == 1)
                return true;
            if (w < 0 && (errno == EAGAIN || errno == EINTR) && MsUntil(deadline) > 0)
                continue;
            return false;
        }
    }
}

// The pause after a byte, cut short (false) by the close.
bool PauseAfterByte(int wakeFd, int pauseMs)
{
    const auto deadline = Clock::now() + milliseconds(pauseMs);
    for (;;) {
        const int left = MsUntil(deadline);
        if (left == 0)
            return true;
        pollfd p = {wakeFd, POLLIN, 0};
        const int r = poll(&p, 1, left);
        if (r > 0)
            return false;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

int SerialWrite(const char* text)
{
    if (text == nullptr)
        return -2;
    if (text[0] == '\0')
        return 0;
    std::lock_guard<std::mutex> lock(g_writeMutex);
    if (g_portFd < 0 || g_stop.load() || g_lost.load())
        return -2;
    const SLinkTimings t = SerialTimings();
    for (const char* p = text; *p != '\0'; ++p) {
        if (!WriteByte(g_portFd, g_wakeFd, *p, t.byteWriteTimeoutMs))
            return -2;
        // The station's command interpreter takes one byte at a time and
        // loses bytes that come faster.
        if (!PauseAfterByte(g_wakeFd, t.bytePauseMs))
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
