// The tool's end of the simulated station's port, opened directly, for the
// station's own tests.
#pragma once

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace qlx::test
{

class CPortClient
{
public:
    ~CPortClient() { Close(); }

    bool Open(const std::string& path)
    {
        m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0;
    }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    void Write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
    }

    // Waits up to `timeoutMs` until `needle` has arrived after the mark; on
    // success the mark moves past it.
    bool WaitFor(const std::string& needle, int timeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t at = m_all.find(needle, m_mark);
            if (at != std::string::npos) {
                m_mark = at + needle.size();
                return true;
            }
            if (!ReadSome(deadline))
                return false;
        }
    }

    // Collects for `ms` and tells whether anything arrived after the mark.
    bool Quiet(int ms)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (ReadSome(deadline)) {
        }
        return m_all.size() == m_mark;
    }

    // Waits up to `timeoutMs` for the far side to go away.
    bool WaitHangUp(int timeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (ReadSome(deadline)) {
        }
        return m_hungUp;
    }

    // Everything received since the port was opened.
    const std::string& All() const { return m_all; }
    // Received after the mark, and moves the mark to the end.
    std::string TakeRest()
    {
        std::string rest = m_all.substr(m_mark);
        m_mark = m_all.size();
        return rest;
    }

private:
    // Reads what arrives before `deadline`; false at the deadline or a hang-up.
    bool ReadSome(std::chrono::steady_clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 || m_hungUp)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        char buf[512];
        ssize_t n = read(m_fd, buf, sizeof buf);
        if (n > 0) {
            m_all.append(buf, static_cast<size_t>(n));
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || (p.revents & POLLHUP)) {
            m_hungUp = true;
            return false;
        }
        return true;
    }

    int m_fd = -1;
    std::string m_all;
    size_t m_mark = 0;
    bool m_hungUp = false;
};

} // namespace qlx::test
