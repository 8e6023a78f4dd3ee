// The serial port on POSIX: termios for the line, poll for reads and writes,
// an eventfd that wakes every wait at once when the channel closes, and one
// that ends a single read's wait when a take begins to wait for its answer.
#include "link/serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qlx::detail
{

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int MsUntil(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

SPortFailure FailureOf(int err, EPortFailure cause)
{
    SPortFailure f;
    f.cause = cause;
    f.systemCode = err;
    f.systemText = std::error_code(err, std::generic_category()).message();
    return f;
}

// The cause of a failed open, from its errno.
EPortFailure OpenCause(int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return EPortFailure::kNoSuchPort;
    case EBUSY:
    case EWOULDBLOCK:
        return EPortFailure::kBusy;
    case EACCES:
    case EPERM:
        return EPortFailure::kPermission;
    default:
        return EPortFailure::kOther;
    }
}

class CPosixPort final : public ISerialPort
{
public:
    CPosixPort(int fd, int wakeFd, int nudgeFd) : m_fd(fd), m_wakeFd(wakeFd), m_nudgeFd(nudgeFd) {}
    ~CPosixPort() override { Close(); }

    EPortWait Read(char* buf, int cap, int waitMs, int& got, SPortFailure& failure) override
    {
        got = 0;
        const auto deadline = Clock::now() + milliseconds(waitMs);
        for (;;) {
            pollfd fds[3] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {m_nudgeFd, POLLIN, 0}};
            const int r = poll(fds, 3, MsUntil(deadline));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                failure = FailureOf(errno, EPortFailure::kLost);
                return EPortWait::kLost;
            }
            if (r == 0)
                return EPortWait::kTimeout;
            if (fds[1].revents != 0)
                return EPortWait::kWoken;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = read(m_fd, buf, static_cast<size_t>(cap));
                if (n > 0) {
                    got = static_cast<int>(n);
                    return EPortWait::kBytes;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                // A terminal that was hung up reads as end of file; an
                // adapter pulled out fails with EIO.
                failure = FailureOf(n == 0 ? EIO : errno, EPortFailure::kLost);
                return EPortWait::kLost;
            }
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                failure = FailureOf(EIO, EPortFailure::kLost);
                return EPortWait::kLost;
            }
            if (fds[2].revents != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = read(m_nudgeFd, &count, sizeof count);
                return EPortWait::kNudged;
            }
        }
    }

    bool WriteByte(char byte, int timeoutMs) override
    {
        const auto deadline = Clock::now() + milliseconds(timeoutMs);
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
            const int r = poll(fds, 2, MsUntil(deadline));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0 || fds[1].revents != 0)
                return false;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            if (fds[0].revents & POLLOUT) {
                const ssize_t w = write(m_fd, &byte, 1);
                if (w == 1)
                    return true;
                if (w < 0 && (errno == EAGAIN || errno == EINTR) && MsUntil(deadline) > 0)
                    continue;
                return false;
            }
        }
    }

    bool Pause(int ms) override
    {
        const auto deadline = Clock::now() + milliseconds(ms);
        for (;;) {
            pollfd p = {m_wakeFd, POLLIN, 0};
            const int r = poll(&p, 1, MsUntil(deadline));
            if (r > 0)
                return false;
            if (r == 0)
                return true;
            if (errno != EINTR)
                return false;
        }
    }

    void Wake() override
    {
        // Never drained: every later wait ends at once too.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
    }

    void Nudge() override
    {
        // Drained by the read it ends; nudges meanwhile add up to one.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_nudgeFd, &one, sizeof one);
    }

    void Close() override
    {
        if (m_fd < 0)
            return;
        // Like aborting the pending transfers on Windows: unsent bytes are
        // dropped, so the close does not wait for a line that is stuck.
        tcflush(m_fd, TCOFLUSH);
        ioctl(m_fd, TIOCNXCL);
        close(m_fd); // also releases the flock
        close(m_wakeFd);
        close(m_nudgeFd);
        m_fd = -1;
        m_wakeFd = -1;
        m_nudgeFd = -1;
    }

private:
    int m_fd;
    int m_wakeFd;
    int m_nudgeFd;
};

SPortOpen FailOpen(int result, const SPortFailure& failure, int fd)
{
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
    SPortOpen out;
    out.result = result;
    out.failure = failure;
    return out;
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

std::string DevicePathOf(const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : "/dev/" + name;
}

SPortOpen OpenDevicePort(const std::string& name)
{
    const std::string path = DevicePathOf(name);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FailOpen(-1, FailureOf(errno, OpenCause(errno)), -1);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return FailOpen(-1, FailureOf(err, OpenCause(err)), fd);
    }
    int err = 0;
    if (const int r = ConfigureLine(fd, err); r != 0)
        return FailOpen(r, FailureOf(err, EPortFailure::kLineSettings), fd);
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return FailOpen(-6, FailureOf(errno, EPortFailure::kOther), fd);
    const int nudgeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (nudgeFd < 0) {
        const int err = errno;
        close(wakeFd);
        return FailOpen(-6, FailureOf(err, EPortFailure::kOther), fd);
    }
    SPortOpen out;
    out.port = std::make_unique<CPosixPort>(fd, wakeFd, nudgeFd);
    return out;
}

} // namespace qlx::detail
