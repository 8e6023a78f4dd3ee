// Discovery of the serial ports present on this machine.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qlx
{

// One serial port found on the machine.
struct SSerInfo {
    std::string path;        // what the port is opened by: /dev/ttyUSB0, COM5
    std::string comName;     // system name: ttyUSB0, COM5
    std::string displayName; // friendly name shown in the port list: "FT232R USB UART (ttyUSB0)"
    bool isUsb = false;      // the port belongs to a USB device
    std::string deviceText;  // description of the device, logged after comName
};

// A failed system step of discovery; what() carries the text.
class PortDiscoveryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Empties `ports` and fills it with the serial ports (tty devices with a
// hardware parent) that can be opened exclusively at this moment, with their
// names completed by CompletePortNames. On Linux the names and the order are
// port_names.h's; on Windows the system's friendly names, in the order found.
// Throws
// PortDiscoveryError when a system step fails (records found before the
// failure stay, untested and not completed). User-interface thread.
void ListComPorts(std::vector<SSerInfo>& ports);

// The final pass over found records: drops those `canOpen` refuses, then fills
// missing names (displayName from comName, deviceText from displayName cut
// before a trailing " (...)", comName from a trailing "(COM...)" or
// "(tty...)" of displayName). Pure apart from `canOpen`.
void CompletePortNames(std::vector<SSerInfo>& ports, bool (*canOpen)(const std::string& path));

// Exclusive open test used by ListComPorts: true when the port opens
// exclusively (flock and TIOCEXCL on Linux, share mode 0 on Windows) and is
// released at once.
bool PortCanOpen(const std::string& path);

// Whether a port name or path the operator typed (one no listing shows:
// "/dev/serial/by-id/…", "ttyUSB3", "COM7") names a device of this machine
// now: a file under /dev on Linux (a bare name is looked for there), a DOS
// device name on Windows. Held or not, it does not try to open it.
bool PortDevicePresent(const std::string& name);

// Wait after an adapter came or went before the ports are listed again:
// the system tells of a new adapter before its port is ready to open.
inline constexpr int kPortListSettleMs = 500;

// Watches serial ports coming and going (udev on Linux, device-change
// notifications on Windows) on a thread of its own, and calls `onChange` on
// that thread after ports came or went. The callback must return quickly and
// must not destroy the monitor; a window hands it on to its own thread.
// Destroying the monitor ends its thread; no call comes after that.
class PortMonitor
{
public:
    explicit PortMonitor(std::function<void()> onChange);
    ~PortMonitor();
    PortMonitor(const PortMonitor&) = delete;
    PortMonitor& operator=(const PortMonitor&) = delete;
    bool ok() const; // false when the monitor could not be set up

    struct Impl;

private:
    Impl* m_impl = nullptr;
};

} // namespace qlx
