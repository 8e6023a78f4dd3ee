// How the port list names and orders the ports: plain rules over what the
// system tells of each device, apart from the system calls that gather it, so
// that the rules are tested by tables on every system.
#pragma once

#include "link/port_discovery.h"

#include <string>

namespace qlx
{

// What udev (or, where no udev daemon runs, sysfs alone) tells of one serial
// port. Texts are UTF-8 as the device and the database give them.
struct SPortFacts {
    std::string kernelName;    // ttyUSB0
    std::string devicePath;    // /dev/ttyUSB0
    bool isUsb = false;        // the port belongs to a USB device
    bool onBoard = false;      // a UART of the machine itself (platform, PNP or AMBA device)
    std::string databaseModel; // udev's hardware database: "CH340 serial converter"
    std::string productString; // what the adapter calls itself: "USB Serial"
    std::string vendorId;      // USB vendor and product ID in hexadecimal: "1a86", "7523"
    std::string modelId;
    std::string interfaceNumber; // USB interface in hexadecimal, as udev gives it: "00"
    bool sharesAdapter = false;  // another port of the same USB device is on the machine
};

// The device behind a port, without the port's own name: "CH340 serial
// converter", "FT2232C/D/H Dual UART/FIFO IC 接口 1", "USB 串口 1a86:7523",
// "板载串口", "串口". Never empty.
std::string PortDeviceText(const SPortFacts& facts);

// The list's record of a port: comName the kernel name, deviceText
// PortDeviceText, displayName "<deviceText> (<kernel name>)".
SSerInfo PortRecordOf(const SPortFacts& facts);

// The list's order: USB adapters first (a station hangs on one of them far
// more often than on a UART of the machine), then by port name with numbers
// compared as numbers (ttyUSB2 before ttyUSB10). Whatever order the system
// found the ports in, the same ports give the same list.
bool PortListedBefore(const SSerInfo& a, const SSerInfo& b);

} // namespace qlx
