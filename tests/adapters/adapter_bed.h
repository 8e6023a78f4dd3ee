// USB-serial adapters and a machine's own UARTs as the kernel and udev
// present them, in a umockdev test bed: sysfs devices with their attributes
// and udev properties, "add" and "remove" uevents, and a device node per port
// backed by a pseudo-terminal. The devices are described in this folder
// (<name>.umockdev, the format umockdev-record writes), by hand from the
// kernel's and udev's documented attributes and properties.
//
// The bed lives in this process: libudev, the port code and the programs it
// starts see it through umockdev's preload, which must be in the process
// from its start (ctest sets LD_PRELOAD; by hand, run the test under
// umockdev-wrapper). One bed at a time; everything on the test's thread.
#pragma once

#include "sim/sim_station.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace qlx::test
{

class CAdapterBed
{
public:
    // How much of udev's work the devices show.
    enum class EUdev {
        kFull,       // udev's rules ran, and its hardware database knows the adapter
        kNoDatabase, // udev's rules ran; the database does not know the adapter
        kNoDaemon,   // no udev daemon: the kernel's own properties and sysfs alone
    };

    CAdapterBed();
    ~CAdapterBed();
    CAdapterBed(const CAdapterBed&) = delete;
    CAdapterBed& operator=(const CAdapterBed&) = delete;

    // Why the bed cannot be used (the preload is missing); "" when it can.
    const std::string& Problem() const { return m_problem; }

    // Plugs in the devices of <name>.umockdev: each port's node appears
    // first, backed by a fresh pseudo-terminal, then the devices with their
    // "add" uevents, as udev announces a port once its node exists. False
    // with the reason in *error.
    bool Plug(const std::string& name, EUdev udev = EUdev::kFull, std::string* error = nullptr);
    // Pulls it out as the kernel does: every port's line hangs up (a program
    // holding it reads the end of the line), then a "remove" uevent for each
    // device, deepest first, and the devices and their nodes go. Stations
    // behind its ports stop; their objects stay for the test to look at.
    void Unplug(const std::string& name);
    bool Plugged(const std::string& name) const { return m_plugged.count(name) != 0; }

    // The device nodes of a plugged description, in its order: "/dev/ttyUSB4".
    std::vector<std::string> Nodes(const std::string& name) const;
    // A uevent for every device of a plugged description, deepest first for
    // "remove" (a storm of events for the monitor; nothing changes).
    void Uevent(const std::string& name, const char* action);

    // Answers TIOCGSERIAL on `node` with this UART type, as the serial core
    // does (PORT_UNKNOWN: a legacy slot without a chip behind it). Other
    // nodes answer as a pseudo-terminal does.
    void SetUartType(const std::string& node, int type);

    // A simulated station behind a plugged node: it powers on when a program
    // opens the node, and its line hangs up with the adapter's. Null with
    // the reason in *error.
    sim::SimStation* AttachStation(const std::string& node, sim::SimOptions options,
                                   std::string* error = nullptr);

    // The master side of a plugged node (a test that speaks for the device
    // itself); -1 when the node is not there.
    int Master(const std::string& node) const;

    // The folder that stands in for /: its dev/ and sys/.
    std::string Root() const;

private:
    struct SDevice {
        std::string syspath; // /sys/devices/...
        std::string text;    // its paragraph, as umockdev reads it
    };
    struct SPlug {
        std::vector<SDevice> devices;
        std::vector<std::string> nodes;
    };

    static int OnIoctl(UMockdevIoctlBase* handler, void* client, void* self);
    bool MakeNode(const std::string& node, std::string* error);
    void RetireStation(const std::string& node);

    UMockdevTestbed* m_bed = nullptr;
    std::string m_problem;
    std::map<std::string, SPlug> m_plugged;
    std::map<std::string, int> m_masters;                 // node -> master
    std::map<std::string, UMockdevIoctlBase*> m_handlers; // node -> its ioctl handler
    std::map<std::string, std::unique_ptr<sim::SimStation>> m_stations;
    std::vector<std::unique_ptr<sim::SimStation>> m_retired; // stopped by Unplug
    mutable std::mutex m_typesMutex;                         // the ioctl handlers' thread reads
    std::map<std::string, int> m_uartTypes;
};

} // namespace qlx::test
