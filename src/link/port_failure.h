// Why a serial port could not be used, in a few causes that both front ends
// put in the same words on every platform. The platform's port code picks the
// cause from its own error numbers; the front ends never look at errno or
// GetLastError themselves.
#pragma once

#include <string>

namespace qlx
{

enum class EPortFailure {
    kNone,         // no failure
    kNoSuchPort,   // the name names no port (adapter not plugged in, a typo)
    kBusy,         // another program (or this one) holds the port
    kPermission,   // the user may not open the port
    kLineSettings, // the line settings were refused: not a serial port?
    kLost,         // the port went away while it was open
    kOther,        // anything else: the system's text says more
};

// A failure of the port with the system's own number and text (errno and
// strerror, or GetLastError and FormatMessage).
struct SPortFailure {
    EPortFailure cause = EPortFailure::kNone;
    int systemCode = 0;
    std::string systemText;
};

// Short fixed name of a cause, for logs and tests ("no-such-port", "busy",
// "permission", "line-settings", "lost", "other", "none").
const char* PortFailureName(EPortFailure cause);

// What a technician reads on the command line: the Chinese words, then the
// English and what to do. The dialout advice is given only where a group
// decides the permission (Linux). Ends without a full stop.
std::string PortFailureText(const SPortFailure& failure);

} // namespace qlx
