// The station's side of a pseudo-terminal (Linux).
#include "sim/sim_pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qlx::sim
{

namespace
{

int Fail(int master, const char* what, std::string* error)
{
    if (error != nullptr)
        *error = std::string(what) + ": " + std::strerror(errno);
    if (master >= 0)
        close(master);
    return -1;
}

} // namespace

int SimOpenPty(std::string* path, std::string* error)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return Fail(-1, "posix_openpt", error);
    if (grantpt(master) != 0)
        return Fail(master, "grantpt", error);
    if (unlockpt(master) != 0)
        return Fail(master, "unlockpt", error);
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0)
        return Fail(master, "ptsname_r", error);

    // The line settings made through the master apply to the far side.
    termios tio{};
    if (tcgetattr(master, &tio) != 0)
        return Fail(master, "tcgetattr", error);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    if (tcsetattr(master, TCSANOW, &tio) != 0)
        return Fail(master, "tcsetattr", error);

    // Until the far side has been opened once, the master does not report
    // POLLHUP for "nobody holds it"; open and close it once here.
    int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return Fail(master, "open the far side", error);
    close(slave);

    int flags = fcntl(master, F_GETFL);
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail(master, "fcntl", error);
    *path = name;
    return master;
}

bool SimPortHeld(int master)
{
    pollfd p{master, 0, 0};
    if (poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void SimFlushPty(int master)
{
    tcflush(master, TCIOFLUSH);
}

} // namespace qlx::sim
