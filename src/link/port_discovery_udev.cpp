// Port discovery on Linux: the tty devices that udev knows, less the virtual
// ones (consoles, pseudo-terminals), which have no hardware behind them.

#include "link/port_discovery.h"
#include "link/port_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libudev.h>
#include <linux/serial.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qlx
{

namespace
{

struct UdevDeleter {
    void operator()(udev* p) const { udev_unref(p); }
    void operator()(udev_enumerate* p) const { udev_enumerate_unref(p); }
    void operator()(udev_device* p) const { udev_device_unref(p); }
    void operator()(udev_monitor* p) const { udev_monitor_unref(p); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using EnumeratePtr = std::unique_ptr<udev_enumerate, UdevDeleter>;
using DevicePtr = std::unique_ptr<udev_device, UdevDeleter>;
using MonitorPtr = std::unique_ptr<udev_monitor, UdevDeleter>;

// A bounded Drain(): a storm of events must not hold the user-interface thread.
constexpr int kMaxEventsPerDrain = 256;

[[noreturn]] void Fail(const char* step, int err)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s failed. (err=%x)", step, static_cast<unsigned>(err));
    throw PortDiscoveryError(text);
}

std::string Property(udev_device* device, const char* key)
{
    const char* value = udev_device_get_property_value(device, key);
    return value != nullptr ? std::string(value) : std::string();
}

// udev's *_ENC properties escape blanks and other bytes as \xHH.
std::string DecodeUdevEscapes(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::sscanf(text.c_str() + i + 2, "%2x", &value) == 1) {
            out += static_cast<char>(value);
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Device strings are padded with blanks (and, read from sysfs, end in a line
// feed).
std::string Trimmed(std::string text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Attribute(udev_device* device, const char* name)
{
    const char* value = device != nullptr ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value != nullptr ? Trimmed(value) : std::string();
}

// A UART of the machine itself hangs off the platform bus (most boards), a
// PNP device (a PC's COM1) or the AMBA bus (ARM boards). Kernels from 6.5 put
// serial-base controller and port devices between the UART and its tty.
bool OnBoard(udev_device* device)
{
    for (udev_device* up = udev_device_get_parent(device); up != nullptr;
         up = udev_device_get_parent(up)) {
        const char* subsystem = udev_device_get_subsystem(up);
        if (subsystem == nullptr || std::strcmp(subsystem, "serial-base") == 0) {
            continue;
        }
        return std::strcmp(subsystem, "platform") == 0 || std::strcmp(subsystem, "pnp") == 0 ||
               std::strcmp(subsystem, "amba") == 0;
    }
    return false;
}

// What udev says of the port: the properties its rules (usb_id, the hardware
// database) gave the tty device. Where no udev daemon has seen the device
// (a container, a system without udevd) there are none, and the USB device's
// own sysfs attributes stand in for them.
SPortFacts FactsOf(udev_device* device, std::string* adapter)
{
    SPortFacts facts;
    const char* node = udev_device_get_devnode(device);
    const char* sysname = udev_device_get_sysname(device);
    facts.devicePath = node != nullptr ? node : "";
    facts.kernelName = sysname != nullptr ? sysname : "";

    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    udev_device* usbInterface =
        udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface");
    facts.isUsb = Property(device, "ID_BUS") == "usb" || usb != nullptr;
    facts.onBoard = !facts.isUsb && OnBoard(device);
    facts.databaseModel = Trimmed(Property(device, "ID_MODEL_FROM_DATABASE"));
    facts.productString = Trimmed(DecodeUdevEscapes(Property(device, "ID_MODEL_ENC")));
    if (facts.productString.empty()) {
        facts.productString = Trimmed(Property(device, "ID_MODEL"));
    }
    if (facts.productString.empty()) {
        facts.productString = Attribute(usb, "product");
    }
    facts.vendorId = Property(device, "ID_VENDOR_ID");
    if (facts.vendorId.empty()) {
        facts.vendorId = Attribute(usb, "idVendor");
    }
    facts.modelId = Property(device, "ID_MODEL_ID");
    if (facts.modelId.empty()) {
        facts.modelId = Attribute(usb, "idProduct");
    }
    facts.interfaceNumber = Property(device, "ID_USB_INTERFACE_NUM");
    if (facts.interfaceNumber.empty()) {
        facts.interfaceNumber = Attribute(usbInterface, "bInterfaceNumber");
    }
    const char* usbPath = usb != nullptr ? udev_device_get_syspath(usb) : nullptr;
    *adapter = usbPath != nullptr ? usbPath : "";
    return facts;
}

} // namespace

void ListComPorts(std::vector<SSerInfo>& ports)
{
    ports.clear();
    ports.shrink_to_fit();

    UdevPtr context(udev_new());
    if (!context) {
        Fail("udev_new", errno);
    }
    EnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate) {
        Fail("udev_enumerate_new", errno);
    }
    int rc = udev_enumerate_add_match_subsystem(enumerate.get(), "tty");
    if (rc < 0) {
        Fail("udev_enumerate_add_match_subsystem", -rc);
    }
    rc = udev_enumerate_scan_devices(enumerate.get());
    if (rc < 0) {
        Fail("udev_enumerate_scan_devices", -rc);
    }
    // The facts of every port first: whether two ports share an adapter is
    // known only once all are found, and it must not depend on whether the
    // other port is free at the moment.
    std::vector<SPortFacts> found;
    std::vector<std::string> adapters;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        // A device that went away between the scan and now is simply not there.
        DevicePtr device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device || udev_device_get_parent(device.get()) == nullptr ||
            udev_device_get_devnode(device.get()) == nullptr) {
            continue;
        }
        adapters.emplace_back();
        found.push_back(FactsOf(device.get(), &adapters.back()));
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        for (std::size_t other = 0; other < found.size(); ++other) {
            if (other != k && !adapters[k].empty() && adapters[other] == adapters[k]) {
                found[k].sharesAdapter = true;
            }
        }
        ports.push_back(PortRecordOf(found[k]));
    }
    CompletePortNames(ports, PortCanOpen);
    std::stable_sort(ports.begin(), ports.end(), PortListedBefore);
}

bool PortDevicePresent(const std::string& name)
{
    const std::string device = name.rfind('/', 0) == 0 ? name : "/dev/" + name;
    struct stat info {
    };
    return !name.empty() && stat(device.c_str(), &info) == 0;
}

bool PortCanOpen(const std::string& path)
{
    // No TIOCEXCL here: a port held with it by another program (or by our own
    // link) already refuses this open; setting it would outlive the test.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool usable = flock(fd, LOCK_EX | LOCK_NB) == 0;
    termios settings{};
    if (usable && tcgetattr(fd, &settings) != 0) {
        usable = false;
    }
    // The kernel creates ttyS nodes for every legacy UART slot; the ones
    // without a chip behind them report the type PORT_UNKNOWN.
    serial_struct serial{};
    if (usable && ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.type == PORT_UNKNOWN) {
        usable = false;
    }
    close(fd);
    return usable;
}

struct PortMonitor::Impl {
    std::function<void()> onChange;
    UdevPtr context;
    MonitorPtr monitor;
    int fd = -1;
    int wakeFd = -1;
    std::thread thread;

    // True when the events pending now include ports that came or went.
    bool Drain()
    {
        bool changed = false;
        for (int i = 0; i < kMaxEventsPerDrain; ++i) {
            DevicePtr device(udev_monitor_receive_device(monitor.get()));
            if (!device) {
                break;
            }
            const char* action = udev_device_get_action(device.get());
            if (action != nullptr &&
                (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) {
                changed = true;
            }
        }
        return changed;
    }

    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if ((fds[0].revents & POLLIN) && Drain() && onChange) {
                onChange();
            }
        }
    }
};

PortMonitor::PortMonitor(std::function<void()> onChange)
{
    auto impl = std::make_unique<Impl>();
    impl->onChange = std::move(onChange);
    impl->context.reset(udev_new());
    if (impl->context) {
        impl->monitor.reset(udev_monitor_new_from_netlink(impl->context.get(), "udev"));
    }
    if (impl->monitor &&
        udev_monitor_filter_add_match_subsystem_devtype(impl->monitor.get(), "tty", nullptr) >= 0 &&
        udev_monitor_enable_receiving(impl->monitor.get()) >= 0) {
        const int fd = udev_monitor_get_fd(impl->monitor.get());
        const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
        if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
            impl->fd = fd;
        }
    }
    if (impl->fd >= 0) {
        impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    if (impl->wakeFd >= 0) {
        Impl* raw = impl.get();
        try {
            impl->thread = std::thread([raw] { raw->Run(); });
        } catch (const std::system_error&) {
            close(impl->wakeFd);
            impl->wakeFd = -1;
        }
    }
    m_impl = impl.release();
}

PortMonitor::~PortMonitor()
{
    if (m_impl->thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_impl->wakeFd, &one, sizeof one);
        m_impl->thread.join();
    }
    if (m_impl->wakeFd >= 0) {
        close(m_impl->wakeFd);
    }
    delete m_impl;
}

bool PortMonitor::ok() const
{
    return m_impl->thread.joinable();
}

} // namespace qlx
