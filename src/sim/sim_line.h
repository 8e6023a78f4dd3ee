// The station's end of the line it sits on: a pseudo-terminal (POSIX) or an
// in-process line (every platform). The station's thread is the only user
// apart from Write (also SendRaw's thread), HangUp and Wake.
#pragma once

#include <memory>
#include <string>

namespace qlx::sim
{

class ISimLine
{
public:
    virtual ~ISimLine() = default;

    // The name a program opens the port by (/dev/pts/3, inproc:1).
    virtual std::string PortName() const = 0;

    // True while some program holds the port open.
    virtual bool PortHeld() = 0;

    enum class EEvent { kNothing, kBytes, kPortClosed };
    // While the port is held: waits up to `ms` for bytes from the program,
    // the port's close or Wake().
    virtual EEvent Wait(int ms, std::string& bytes) = 0;
    // While the port is not held (or the line is hung up): waits up to `ms`
    // or until Wake(), or until the port is opened where the line can tell.
    virtual void WaitIdle(int ms) = 0;

    // Writes to the program; gives up after `timeoutMs` on a full line.
    virtual void Write(const std::string& bytes, int timeoutMs) = 0;
    // Drops whatever is queued either way.
    virtual void Flush() = 0;
    // The station is gone for good: the program sees the line lost.
    virtual void HangUp() = 0;
    // Ends the station thread's wait at once.
    virtual void Wake() = 0;
};

// A pseudo-terminal line; nullptr with a reason in *error where there are
// none or making one fails.
std::unique_ptr<ISimLine> OpenPtyLine(std::string* error);

// A line on a pseudo-terminal master made by someone else, whose far side
// programs open as `portName`; the line uses a duplicate of `master`, so the
// caller keeps and closes its own. nullptr with a reason in *error where there
// are no pseudo-terminals or the duplicate fails.
std::unique_ptr<ISimLine> OpenPtyLineOn(int master, const std::string& portName,
                                        std::string* error);

// An in-process line (never fails).
std::unique_ptr<ISimLine> OpenInProcessLine();

// True where pseudo-terminals exist (POSIX).
bool SimPtyAvailable();

} // namespace qlx::sim
