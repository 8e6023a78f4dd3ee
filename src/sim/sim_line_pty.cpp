// The station on a pseudo-terminal (POSIX).
#include "sim/sim_line.h"
#include "sim/sim_pty.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qlx::sim
{

namespace
{

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Carries the station's bytes over a pseudo-terminal's master, with an eventfd beside it so that
// another thread can end a wait. Wait polls both descriptors and turns what they report into an
// event, while the writing, flushing and hanging up share one mutex because SendRaw may write from
// outside the station thread. A hang-up leaves the master at -1, which the other methods take as a
// line that is gone. The open functions below make both descriptors and hand them to the object,
// which closes them.
class CPtySimLine final : public ISimLine
{
public:
    CPtySimLine(int master, int wakeFd, std::string path)
        : m_master(master), m_wakeFd(wakeFd), m_path(std::move(path))
    {
    }
    ~CPtySimLine() override
    {
        HangUp();
        close(m_wakeFd);
    }

    std::string PortName() const override { return m_path; }

    bool PortHeld() override
    {
        std::lock_guard lock(m_writeLock);
        return m_master >= 0 && SimPortHeld(m_master);
    }

    EEvent Wait(int ms, std::string& bytes) override
    {
        bytes.clear();
        // The lock is held only while the master is copied, so writers are not shut out during the
        // poll. After a hang-up the copy is -1, which poll ignores.
        pollfd p[2] = {{Master(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (poll(p, 2, ms) < 0)
            return EEvent::kNothing;
        if (p[1].revents & POLLIN)
            DrainWake();
        // Input comes before the hang-up check, so bytes still queued when the port closes are
        // delivered first. Anything beyond 512 bytes waits for the next call.
        if (p[0].revents & POLLIN) {
            char buf[512];
            const ssize_t n = read(p[0].fd, buf, sizeof buf);
            if (n > 0) {
                bytes.assign(buf, static_cast<size_t>(n));
                return EEvent::kBytes;
            }
        }
        // The program closed the port.
        if (p[0].revents & (POLLHUP | POLLERR))
            return EEvent::kPortClosed;
        return EEvent::kNothing;
    }

    void WaitIdle(int ms) override
    {
        // While nobody holds the port the master reports POLLHUP at once, so
        // poll cannot wait for the open: the station looks again after `ms`.
        pollfd w{m_wakeFd, POLLIN, 0};
        if (poll(&w, 1, ms) > 0)
            DrainWake();
    }

    void Write(const std::string& text, int timeoutMs) override
    {
        // Held through the waits below, so texts from two threads do not mix; HangUp and PortHeld
        // may have to wait for it.
        std::lock_guard lock(m_writeLock);
        size_t done = 0;
        // One deadline covers the whole text: with 200 ms allowed and 150 gone, the next poll
        // waits at most 50.
        auto giveUp = Clock::now() + Ms(timeoutMs);
        while (m_master >= 0 && done < text.size()) {
            ssize_t n = write(m_master, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return;
            int left =
                static_cast<int>(std::chrono::duration_cast<Ms>(giveUp - Clock::now()).count());
            if (left <= 0)
                return;
            pollfd p{m_master, POLLOUT, 0};
            poll(&p, 1, left);
        }
    }

    void Flush() override
    {
        std::lock_guard lock(m_writeLock);
        if (m_master >= 0)
            SimFlushPty(m_master);
    }

    void HangUp() override
    {
        std::lock_guard lock(m_writeLock);
        if (m_master >= 0)
            close(m_master);
        // The destructor calls HangUp again after a scripted one; -1 keeps it from closing a
        // number that has since been reused.
        m_master = -1;
    }

    void Wake() override
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
    }

private:
    int Master()
    {
        std::lock_guard lock(m_writeLock);
        return m_master;
    }
    void DrainWake()
    {
        // One read resets the counter, so three wakes before a wait end it once. A wake sent
        // before the poll still counts, because the counter stays readable.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    }

    std::mutex m_writeLock; // writes of the station thread and SendRaw, and the hang-up
    int m_master;
    int m_wakeFd;
    std::string m_path;
};

} // namespace

std::unique_ptr<ISimLine> OpenPtyLine(std::string* error)
{
    std::string path;
    const int master = SimOpenPty(&path, error);
    if (master < 0)
        return nullptr;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        if (error != nullptr)
            *error = "eventfd failed";
        close(master);
        return nullptr;
    }
    return std::make_unique<CPtySimLine>(master, wake, path);
}

std::unique_ptr<ISimLine> OpenPtyLineOn(int master, const std::string& portName, std::string* error)
{
    // The owner's master is left as it is but for the flag it shares with the
    // duplicate: the station's waits must never block.
    const int own = fcntl(master, F_DUPFD_CLOEXEC, 0);
    const int flags = own >= 0 ? fcntl(own, F_GETFL) : -1;
    if (flags < 0 || fcntl(own, F_SETFL, flags | O_NONBLOCK) != 0) {
        if (error != nullptr)
            *error = std::string("duplicating the pseudo-terminal: ") + std::strerror(errno);
        if (own >= 0)
            close(own);
        return nullptr;
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        if (error != nullptr)
            *error = "eventfd failed";
        close(own);
        return nullptr;
    }
    // The object owns the duplicate, so its hang-up leaves the owner's master open.
    return std::make_unique<CPtySimLine>(own, wake, portName);
}

bool SimPtyAvailable()
{
    return true;
}

} // namespace qlx::sim
