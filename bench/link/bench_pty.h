// A pseudo-terminal whose master side plays the station for the benchmarks.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace qlx::bench
{

// Owns the master descriptor from construction to destruction. Code under test opens DevicePath()
// as its port, while the benchmark uses Send and Drain as the far end.
class BenchPty
{
public:
    BenchPty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        // The slave can be opened only after grantpt and unlockpt. On failure the path stays
        // empty, and the destructor still closes a master that was opened.
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
            ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_path = name;
    }
    ~BenchPty()
    {
        if (m_master >= 0)
            close(m_master);
    }
    BenchPty(const BenchPty&) = delete;
    BenchPty& operator=(const BenchPty&) = delete;

    const std::string& DevicePath() const { return m_path; }
    bool Send(const std::string& bytes)
    {
        return write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Reads `count` bytes or gives up after `timeoutMs` without a byte.
    size_t Drain(size_t count, int timeoutMs)
    {
        size_t got = 0;
        char buf[64];
        while (got < count) {
            pollfd p = {m_master, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t r = read(m_master, buf, sizeof buf);
            if (r <= 0)
                break;
            // One read takes up to 64 bytes, so the result can exceed count: with 25 bytes
            // waiting, Drain(20, 1000) can return 25.
            got += static_cast<size_t>(r);
        }
        return got;
    }

private:
    int m_master = -1;
    std::string m_path;
};

} // namespace qlx::bench
