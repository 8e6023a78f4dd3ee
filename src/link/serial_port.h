// The small interface beneath the serial channel: one open port of a
// platform (termios, Win32) or an in-process line to a simulated station.
// The channel (serial_channel.cpp) keeps every rule of the link above it:
// cycles, gaps, the accumulator, pacing, the close order. Not for use
// outside src/link.
#pragma once

#include "link/port_failure.h"

#include <memory>
#include <string>

namespace qlx::detail
{

enum class EPortWait {
    kBytes,   // bytes were read
    kTimeout, // the wait ran out with nothing read
    kWoken,   // Wake() was called
    kLost,    // the device hung up or failed; see the failure
    kNudged,  // Nudge() was called; nothing read
};

class ISerialPort
{
public:
    virtual ~ISerialPort() = default;

    // Waits up to `waitMs` for bytes and reads what is there (at most `cap`)
    // into `buf`; `got` is the count read. On kLost `failure` says why.
    virtual EPortWait Read(char* buf, int cap, int waitMs, int& got, SPortFailure& failure) = 0;

    // Writes one byte within `timeoutMs`. False on time-out, after Wake(), or
    // when the device is gone.
    virtual bool WriteByte(char byte, int timeoutMs) = 0;

    // Waits `ms` unless woken first (false then).
    virtual bool Pause(int ms) = 0;

    // Ends every wait of Read, WriteByte and Pause at once, now and until
    // Close. Any thread.
    virtual void Wake() = 0;

    // Ends the current wait of Read, or the next one, once (kNudged): a take
    // has begun to wait for an answer that may already be in, and the
    // receive thread should look. Any thread, until Close.
    virtual void Nudge() = 0;

    // Drops bytes not yet sent and releases the port. Called once, after the
    // receive thread has ended and while no write runs.
    virtual void Close() = 0;
};

// The open result of a port: 0, or the channel's failure number (-1 the port
// could not be opened, -2/-3 reading or applying the line settings, -4/-5
// the time-outs, -6 the wake-up could not be made), with the cause.
struct SPortOpen {
    std::unique_ptr<ISerialPort> port;
    int result = 0;
    SPortFailure failure;
};

// The platform's own serial device (serial_port_posix.cpp or
// serial_port_win.cpp): "ttyUSB0", "/dev/ttyUSB0", "COM5", "\\.\COM12".
SPortOpen OpenDevicePort(const std::string& name);

// The device path the platform opens for a port name (bare names get the
// platform's prefix).
std::string DevicePathOf(const std::string& name);

// An in-process line of that name, if one exists (inproc_line.cpp).
bool IsInProcessLineName(const std::string& name);
SPortOpen OpenInProcessPort(const std::string& name);

} // namespace qlx::detail
