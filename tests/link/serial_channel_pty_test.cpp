// Opening the serial channel on a real pseudo-terminal: what only a device
// file shows (a file that is not a terminal, another program's exclusive
// hold, the exclusive flag after a late failure). Linux only: Wine does not
// enforce exclusive opens of COM ports, so there is nothing to test there.
#include "channel_fixture.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qlx::test
{
namespace
{

class PtyChannelOpenTest : public ChannelTest
{
protected:
    std::unique_ptr<ILinePeer> MakePeer() override { return MakePtyPeer(); }
};

struct SBadPort {
    const char* name;
    int result;
    int error;
    EPortFailure cause;
};

TEST_F(PtyChannelOpenTest, PortsThatCannotBeUsedLeaveTheChannelClosed)
{
    const SBadPort cases[] = {
        {"/dev/qlxbs-no-such-port", -1, ENOENT, EPortFailure::kNoSuchPort}, // absent
        {"qlxbs-no-such-port", -1, ENOENT, EPortFailure::kNoSuchPort},      // looked up in /dev
        {"/dev/null", -2, ENOTTY, EPortFailure::kLineSettings},             // not a serial line
    };
    for (const SBadPort& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SerialOpen(m_channel, c.name), c.result);
        EXPECT_EQ(SerialLastFailure(m_channel).systemCode, c.error);
        EXPECT_EQ(SerialLastFailure(m_channel).cause, c.cause);
        EXPECT_FALSE(SerialIsOpen(m_channel));
        EXPECT_EQ(SerialClose(m_channel), 0);
    }
}

TEST_F(PtyChannelOpenTest, PortHeldByAnotherProgramGivesMinusOne)
{
    const int other = open(m_peer->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    EXPECT_EQ(SerialOpen(m_channel, m_peer->DevicePath().c_str()), -1);
    EXPECT_EQ(SerialLastFailure(m_channel).systemCode, geteuid() == 0 ? EWOULDBLOCK : EBUSY);
    EXPECT_EQ(SerialLastFailure(m_channel).cause, EPortFailure::kBusy);
    EXPECT_FALSE(SerialIsOpen(m_channel));
    // The other program's exclusive hold is its own: the refused open keeps it.
    int exclusive = -1;
    EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    ioctl(other, TIOCNXCL);
    close(other);
    Open();
    EXPECT_EQ(SerialLastFailure(m_channel).systemCode, 0);
}

// An open that fails after the port was made exclusive must not leave it so:
// a pseudo-terminal's far side keeps the flag after the close, and everyone
// but root would then find the port busy for good.
TEST_F(PtyChannelOpenTest, OpenThatFailsLateLeavesThePortUsable)
{
    // Leave one descriptor free: the port takes it, the wake-up cannot be made.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(fd);
    if (!fillers.empty()) {
        close(fillers.back());
        fillers.pop_back();
    }
    const int result = SerialOpen(m_channel, m_peer->DevicePath().c_str());
    const int error = SerialLastFailure(m_channel).systemCode;
    for (int fd : fillers)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(result, -6);
    EXPECT_EQ(error, EMFILE);
    EXPECT_FALSE(SerialIsOpen(m_channel));
    const int probe =
        open(m_peer->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    int exclusive = -1;
    EXPECT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
    close(probe);
    EXPECT_EQ(exclusive, 0);
    Open();
}

} // namespace
} // namespace qlx::test
