// The port failures of Windows: GetLastError numbers, chosen to say what the
// POSIX numbers of the same failures say.
#include "link/port_failure.h"

#include "platform/win_text.h"

#include <windows.h>

namespace qlx::detail
{
namespace
{

struct SKnown {
    DWORD error;
    ESystemFailure kind;
};

// A COM port that another program holds answers "access denied" (it is
// opened without sharing), so access denied means "in use" here; an adapter
// pulled out while open fails its reads with one of the I/O errors.
constexpr SKnown kKnown[] = {
    {ERROR_FILE_NOT_FOUND, ESystemFailure::kNoDevice},
    {ERROR_PATH_NOT_FOUND, ESystemFailure::kNoDevice},
    {ERROR_BAD_UNIT, ESystemFailure::kNoDevice},
    {ERROR_DEV_NOT_EXIST, ESystemFailure::kNoDevice},
    {ERROR_DEVICE_NOT_CONNECTED, ESystemFailure::kNoDevice},
    {ERROR_BUSY, ESystemFailure::kDeviceBusy},
    {ERROR_ACCESS_DENIED, ESystemFailure::kInUse},
    {ERROR_SHARING_VIOLATION, ESystemFailure::kInUse},
    {ERROR_GEN_FAILURE, ESystemFailure::kIoError},
    {ERROR_IO_DEVICE, ESystemFailure::kIoError},
    {ERROR_BAD_COMMAND, ESystemFailure::kIoError},
    {ERROR_OPERATION_ABORTED, ESystemFailure::kIoError},
    {ERROR_INVALID_FUNCTION, ESystemFailure::kNotSerial},
    {ERROR_NOT_SUPPORTED, ESystemFailure::kNotSerial},
    {ERROR_INVALID_PARAMETER, ESystemFailure::kLineSettings},
};

} // namespace

ESystemFailure SystemFailureKind(int systemCode)
{
    for (const SKnown& known : kKnown)
        if (known.error == static_cast<DWORD>(systemCode))
            return known.kind;
    return ESystemFailure::kUnknown;
}

std::string SystemFailureText(int systemCode)
{
    // As the port code words its failures (serial_port_win.cpp).
    return WindowsErrorText(static_cast<DWORD>(systemCode));
}

ESystemFailure SystemFailureKindOfText(const std::string& systemText)
{
    for (const SKnown& known : kKnown)
        if (systemText == SystemFailureText(static_cast<int>(known.error)))
            return known.kind;
    return ESystemFailure::kUnknown;
}

} // namespace qlx::detail
