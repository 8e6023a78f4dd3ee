// The port failures of a POSIX system: errno numbers.
#include "link/port_failure.h"

#include <cerrno>
#include <system_error>

namespace qlx::detail
{
namespace
{

struct SKnown {
    int error;
    ESystemFailure kind;
};

// EWOULDBLOCK is EAGAIN here: another program's lock on the device.
constexpr SKnown kKnown[] = {
    {ENOENT, ESystemFailure::kNoDevice},    {ENODEV, ESystemFailure::kNoDevice},
    {ENXIO, ESystemFailure::kNoDevice},     {EBUSY, ESystemFailure::kDeviceBusy},
    {EAGAIN, ESystemFailure::kInUse},       {EACCES, ESystemFailure::kNoPermission},
    {EPERM, ESystemFailure::kNoPermission}, {EIO, ESystemFailure::kIoError},
    {ENOTTY, ESystemFailure::kNotSerial},   {EINVAL, ESystemFailure::kLineSettings},
};

} // namespace

ESystemFailure SystemFailureKind(int systemCode)
{
    for (const SKnown& known : kKnown)
        if (known.error == systemCode)
            return known.kind;
    return ESystemFailure::kUnknown;
}

std::string SystemFailureText(int systemCode)
{
    // As the port code words its failures (serial_port_posix.cpp).
    return std::error_code(systemCode, std::generic_category()).message();
}

ESystemFailure SystemFailureKindOfText(const std::string& systemText)
{
    for (const SKnown& known : kKnown)
        if (systemText == SystemFailureText(known.error))
            return known.kind;
    return ESystemFailure::kUnknown;
}

} // namespace qlx::detail
