// Port discovery on this machine: whatever hardware it has, listing works,
// never offers a pseudo-terminal or a port that is already held, and the
// hot-plug monitor never blocks the user-interface thread.

#include "link/port_discovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <unistd.h>

namespace qlx
{
namespace
{

constexpr auto kDrainDeadline = std::chrono::seconds(5);

// A pseudo-terminal pair; the slave has no hardware behind it.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            m_slavePath = ptsname(m_master);
        }
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0) {
            close(m_master);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    std::string m_slavePath;
};

// Holds a port the way the serial link does: open with an exclusive lock.
class HeldPort
{
public:
    explicit HeldPort(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldPort()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool Lists(const std::vector<SSerInfo>& ports, const std::string& path)
{
    for (const SSerInfo& port : ports) {
        if (port.path == path) {
            return true;
        }
    }
    return false;
}

TEST(ListComPorts, ListsHardwarePortsWithCompleteNamesOnly)
{
    PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    std::vector<SSerInfo> ports{SSerInfo{"stale", "stale", "stale", false, "stale"}};
    ASSERT_NO_THROW(ListComPorts(ports));

    EXPECT_FALSE(Lists(ports, "stale"));
    EXPECT_FALSE(Lists(ports, pty.slavePath()));
    for (const char* virtualTty : {"/dev/ptmx", "/dev/tty", "/dev/console", "/dev/tty0"}) {
        EXPECT_FALSE(Lists(ports, virtualTty)) << virtualTty;
    }
    for (const SSerInfo& port : ports) {
        EXPECT_EQ(port.path.rfind("/dev/", 0), 0u) << port.path;
        EXPECT_FALSE(port.comName.empty()) << port.path;
        EXPECT_FALSE(port.displayName.empty()) << port.path;
        EXPECT_FALSE(port.deviceText.empty()) << port.path;
        std::cout << "[ found    ] " << port.path << " '" << port.displayName << "' usb "
                  << port.isUsb << '\n';
    }
}

TEST(ListComPorts, LeavesOutAPortThatIsHeldOpen)
{
    std::vector<SSerInfo> ports;
    ASSERT_NO_THROW(ListComPorts(ports));
    if (ports.empty()) {
        GTEST_SKIP() << "no serial port on this machine to hold";
    }
    const std::string path = ports.front().path;
    HeldPort held(path);
    ASSERT_TRUE(held.held()) << path;
    ASSERT_NO_THROW(ListComPorts(ports));
    EXPECT_FALSE(Lists(ports, path)) << path << " is held by this process";
}

TEST(PortCanOpen, RefusesAPortHeldByAnotherDescription)
{
    PseudoTerminal pty;
    ASSERT_FALSE(pty.slavePath().empty());
    EXPECT_TRUE(PortCanOpen(pty.slavePath())); // a terminal nobody holds
    {
        HeldPort held(pty.slavePath());
        ASSERT_TRUE(held.held());
        EXPECT_FALSE(PortCanOpen(pty.slavePath()));
    }
    EXPECT_TRUE(PortCanOpen(pty.slavePath())); // the test itself left no lock behind
    EXPECT_FALSE(PortCanOpen("/dev/null"));    // not a terminal
    EXPECT_FALSE(PortCanOpen("/dev/no-such-port"));
}

TEST(PortMonitor, StartsAndEndsItsThreadPromptly)
{
    // Where udev runs, the monitor watches from a thread of its own; however
    // it was set up, destroying it never blocks.
    auto made = std::async(std::launch::async, [] {
        PortMonitor monitor([] {});
        return monitor.ok();
    });
    ASSERT_EQ(made.wait_for(kDrainDeadline), std::future_status::ready);
}

} // namespace
} // namespace qlx
