/*
 * Plays the far end of a line on the master side of a pseudo-terminal, with non-blocking reads and
 * writes that wait in poll. The constructor stores the descriptor and the slave's path only after
 * every setup step has succeeded, so a failure at any point leaves Ok() false.
 */
#include "pty_peer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qlx::test
{

PtyPeer::PtyPeer()
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128];
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_master = fd;
    m_path = name;
}

PtyPeer::~PtyPeer()
{
    HangUp();
}

void PtyPeer::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write(m_master, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        // A full buffer or an interrupted call is retried after waiting up to 100 ms for room;
        // other errors drop the rest unreported.
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p = {m_master, POLLOUT, 0};
        poll(&p, 1, 100);
    }
}

std::string PtyPeer::Receive(size_t count, int timeoutMs,
                             std::vector<std::chrono::steady_clock::time_point>* arrivals)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    while (got.size() < count) {
        // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as expired.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p = {m_master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[256];
        // Asks for no more than is still missing, so later bytes stay queued for the next call.
        const ssize_t r = read(m_master, buf, std::min(sizeof buf, count - got.size()));
        if (r <= 0)
            continue;
        got.append(buf, static_cast<size_t>(r));
        // Bytes from one read share one arrival time.
        if (arrivals != nullptr)
            arrivals->insert(arrivals->end(), static_cast<size_t>(r), Clock::now());
    }
    return got;
}

void PtyPeer::HangUp()
{
    if (m_master >= 0)
        close(m_master);
    // Makes a second call, such as the destructor's after a test's own, do nothing.
    m_master = -1;
}

} // namespace qlx::test

namespace qlx::test
{

std::unique_ptr<ILinePeer> MakePtyPeer()
{
    return std::make_unique<PtyPeer>();
}

} // namespace qlx::test
