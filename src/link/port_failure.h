// Why a serial port could not be used, in a few causes that both front ends
// put in the same words on every platform. The platform's port code picks the
// cause from its own error numbers; the front ends never look at errno or
// GetLastError themselves. The words here are the operator's (Chinese) and
// give no front end's advice: the command line adds what to type, the window
// what to click.
#pragma once

#include <string>
#include <string_view>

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

// Short fixed name of a cause, for logs, tests and production events
// ("no-such-port", "busy", "permission", "line-settings", "lost", "other",
// "none"), and back: a name this build does not know is kOther.
const char* PortFailureName(EPortFailure cause);
EPortFailure PortFailureFromName(std::string_view name);

// The cause in a few words: "没有这个端口", "端口被占用", "没有权限",
// "端口参数设置失败", "端口已断开"; kOther gives the system's words
// (SystemFailureWords), kNone "".
std::string PortFailureWords(const SPortFailure& failure);

// The common system failures of a port in Chinese, with the system's own text
// kept in brackets for whoever searches for it: "没有这个设备（No such
// device）". Each system's file maps its own numbers and texts (errno and
// strerror on POSIX, GetLastError and FormatMessage on Windows), so both
// systems say the same words. The text decides where the table knows it, the
// number where it does not (a text in another language); a failure the table
// does not know gives the system's text alone, and no text and no number "".
std::string SystemFailureWords(int systemCode, const std::string& systemText);
std::string SystemFailureWords(const std::string& systemText);

// For logs and tests: the cause's words and the system's text,
// "没有这个端口（No such file or directory）".
std::string PortFailureText(const SPortFailure& failure);

namespace detail
{

// What a system failure means for the operator, whatever system said it.
enum class ESystemFailure {
    kUnknown,
    kNoDevice,
    kDeviceBusy,
    kInUse,
    kNoPermission,
    kIoError,
    kNotSerial,
    kLineSettings,
};

// Each system's file (port_failure_posix.cpp, port_failure_win.cpp): the
// kind of one of its failure numbers, its text for a number as its port code
// words it, and the text's kind (matched against the numbers it knows).
ESystemFailure SystemFailureKind(int systemCode);
std::string SystemFailureText(int systemCode);
ESystemFailure SystemFailureKindOfText(const std::string& systemText);

} // namespace detail

} // namespace qlx
