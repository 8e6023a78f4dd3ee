#include "adapter_bed.h"

#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// umockdev 0.17's preload maps a path under /dev or /sys into the test bed
// for realpath, then cuts the bed's folder off the front of the answer,
// whatever the answer is. A node that is a link to a pseudo-terminal resolves
// outside the bed (/dev/pts/3), and the cut runs past the end of the answer
// into the heap (the window asks for the real path of every port it opens).
// This realpath, found in the program before the preload's, maps the path
// itself and cuts only a prefix that is there.
extern "C" char* realpath(const char* path, char* resolved) noexcept
{
    using RealPath = char* (*)(const char*, char*);
    static const RealPath libc = [] {
        void* library = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<RealPath>(library != nullptr ? dlsym(library, "realpath")
                                                             : nullptr);
    }();
    if (libc == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    const char* root = std::getenv("UMOCKDEV_DIR");
    std::string inBed;
    if (root != nullptr && path != nullptr) {
        const std::string_view asked(path);
        struct stat info {
        };
        if ((asked.starts_with("/dev/") || asked.starts_with("/sys/") || asked == "/dev" ||
             asked == "/sys") &&
            lstat((std::string(root) + path).c_str(), &info) == 0)
            inBed = std::string(root) + path;
    }
    char* answer = libc(inBed.empty() ? path : inBed.c_str(), resolved);
    if (answer != nullptr && !inBed.empty()) {
        const std::size_t cut = std::strlen(root);
        if (std::strncmp(answer, root, cut) == 0 && (answer[cut] == '/' || answer[cut] == '\0'))
            std::memmove(answer, answer + cut, std::strlen(answer + cut) + 1);
    }
    return answer;
}

namespace qlx::test
{
namespace
{

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// What a property line of a description is, for the variants of udev's work.
bool KeepProperty(const std::string& key, CAdapterBed::EUdev udev)
{
    switch (udev) {
    case CAdapterBed::EUdev::kFull:
        return true;
    case CAdapterBed::EUdev::kNoDatabase:
        return !key.ends_with("_FROM_DATABASE");
    case CAdapterBed::EUdev::kNoDaemon:
        // What udev's rules add; the kernel's own uevent properties stay.
        return !key.starts_with("ID_") && key != "DEVLINKS" && key != "TAGS" &&
               key != "CURRENT_TAGS" && key != "USEC_INITIALIZED";
    }
    return true;
}

} // namespace

CAdapterBed::CAdapterBed()
{
    m_bed = umockdev_testbed_new();
    if (!umockdev_in_mock_environment())
        m_problem = "umockdev's preload is not in this process: run the test through ctest, "
                    "or under umockdev-wrapper";
}

CAdapterBed::~CAdapterBed()
{
    std::vector<std::string> names;
    for (const auto& [name, plug] : m_plugged)
        names.push_back(name);
    for (const std::string& name : names)
        Unplug(name);
    g_object_unref(m_bed);
    for (auto& [node, handler] : m_handlers)
        g_object_unref(handler);
}

std::string CAdapterBed::Root() const
{
    gchar* root = umockdev_testbed_get_root_dir(m_bed);
    std::string text = root;
    g_free(root);
    return text;
}

int CAdapterBed::OnIoctl(UMockdevIoctlBase*, void* clientPointer, void* selfPointer)
{
    auto* client = static_cast<UMockdevIoctlClient*>(clientPointer);
    auto* self = static_cast<CAdapterBed*>(selfPointer);
    if (umockdev_ioctl_client_get_request(client) == TIOCGSERIAL) {
        int type = -1;
        {
            std::lock_guard lock(self->m_typesMutex);
            const auto known = self->m_uartTypes.find(umockdev_ioctl_client_get_devnode(client));
            if (known != self->m_uartTypes.end())
                type = known->second;
        }
        if (type >= 0) {
            GError* error = nullptr;
            UMockdevIoctlData* data = umockdev_ioctl_data_resolve(
                umockdev_ioctl_client_get_arg(client), 0, sizeof(serial_struct), &error);
            if (data == nullptr) {
                g_clear_error(&error);
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return TRUE;
            }
            serial_struct answer{};
            answer.type = type;
            answer.baud_base = 115200;
            std::memcpy(data->data, &answer, sizeof answer);
            umockdev_ioctl_client_complete(client, 0, 0);
            g_object_unref(data);
            return TRUE;
        }
    }
    // Everything else goes to the pseudo-terminal as it was asked for.
    // umockdev's own answer for a terminal passes the termios requests only,
    // and refuses TIOCEXCL, which every real tty knows.
    int error = 0;
    GError* failure = nullptr;
    const int result = umockdev_ioctl_client_execute(client, &error, &failure);
    g_clear_error(&failure);
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

bool CAdapterBed::MakeNode(const std::string& node, std::string* error)
{
    // As a real adapter's port: raw, 115200 baud, and reporting a hang-up
    // on the master while nobody holds the far side (which Linux does once
    // the far side has been opened once).
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char far[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, far, sizeof far) != 0) {
        *error = SystemError("a pseudo-terminal for " + node);
        if (master >= 0)
            close(master);
        return false;
    }
    termios tio{};
    tcgetattr(master, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(master, TCSANOW, &tio);
    const int once = open(far, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (once >= 0)
        close(once);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    const std::filesystem::path link = Root() + node;
    std::error_code made;
    std::filesystem::create_directories(link.parent_path(), made);
    if (symlink(far, link.c_str()) != 0) {
        *error = SystemError("the node " + node);
        close(master);
        return false;
    }
    m_masters[node] = master;

    if (m_handlers.count(node) == 0) {
        UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
        g_signal_connect(handler, "handle-ioctl", G_CALLBACK(OnIoctl), this);
        GError* failure = nullptr;
        if (!umockdev_testbed_attach_ioctl(m_bed, node.c_str(), handler, &failure)) {
            *error = "the ioctl handler of " + node + ": " + failure->message;
            g_clear_error(&failure);
            g_object_unref(handler);
            return false;
        }
        m_handlers[node] = handler;
    }
    return true;
}

bool CAdapterBed::Plug(const std::string& name, EUdev udev, std::string* error)
{
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    if (!m_problem.empty()) {
        why = m_problem;
        return false;
    }
    if (Plugged(name)) {
        why = name + " is plugged in already";
        return false;
    }
    std::ifstream file(std::string(QLXBS_ADAPTERS_DIR) + "/" + name + ".umockdev");
    if (!file) {
        why = "no description " + name + ".umockdev";
        return false;
    }

    // Paragraph by paragraph: comments out, node lines taken by the bed (its
    // own pseudo-terminals can be made again under the same name, umockdev's
    // cannot), properties as the variant keeps them.
    SPlug plug;
    SDevice device;
    std::string line;
    const auto endDevice = [&] {
        if (!device.syspath.empty())
            plug.devices.push_back(device);
        device = {};
    };
    while (std::getline(file, line)) {
        if (line.starts_with("#"))
            continue;
        if (line.empty()) {
            endDevice();
            continue;
        }
        if (line.starts_with("P: "))
            device.syspath = "/sys" + line.substr(3);
        if (line.starts_with("N: ")) {
            plug.nodes.push_back("/dev/" + line.substr(3));
            continue;
        }
        if (line.starts_with("E: ") && !KeepProperty(line.substr(3, line.find('=') - 3), udev))
            continue;
        device.text += line + "\n";
    }
    endDevice();

    for (const std::string& node : plug.nodes) {
        if (!MakeNode(node, &why))
            return false;
    }
    std::string all;
    for (const SDevice& each : plug.devices)
        all += each.text + "\n";
    GError* failure = nullptr;
    if (!umockdev_testbed_add_from_string(m_bed, all.c_str(), &failure)) {
        why = std::string("umockdev refused ") + name + ": " + failure->message;
        g_clear_error(&failure);
        return false;
    }
    m_plugged[name] = std::move(plug);
    return true;
}

void CAdapterBed::RetireStation(const std::string& node)
{
    const auto station = m_stations.find(node);
    if (station == m_stations.end())
        return;
    station->second->Stop();
    m_retired.push_back(std::move(station->second));
    m_stations.erase(station);
}

void CAdapterBed::Unplug(const std::string& name)
{
    const auto found = m_plugged.find(name);
    if (found == m_plugged.end())
        return;
    const SPlug plug = std::move(found->second);
    m_plugged.erase(found);

    // The line goes first: the driver hangs the tty up before the device
    // is unregistered, so a program reading it sees the end of the line.
    for (const std::string& node : plug.nodes) {
        RetireStation(node);
        const auto master = m_masters.find(node);
        if (master != m_masters.end()) {
            close(master->second);
            m_masters.erase(master);
        }
    }
    std::vector<SDevice> deepestFirst = plug.devices;
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [](const SDevice& a, const SDevice& b) {
                         return std::count(a.syspath.begin(), a.syspath.end(), '/') >
                                std::count(b.syspath.begin(), b.syspath.end(), '/');
                     });
    // The uevent is made from the device's sysfs folder: it goes out before
    // the folder does. The ioctl handlers stay: a program that has not yet
    // closed its descriptor may still ask the hung-up line something.
    for (const SDevice& device : deepestFirst)
        umockdev_testbed_uevent(m_bed, device.syspath.c_str(), "remove");
    for (const SDevice& device : deepestFirst)
        umockdev_testbed_remove_device(m_bed, device.syspath.c_str());
}

std::vector<std::string> CAdapterBed::Nodes(const std::string& name) const
{
    const auto found = m_plugged.find(name);
    return found != m_plugged.end() ? found->second.nodes : std::vector<std::string>();
}

void CAdapterBed::Uevent(const std::string& name, const char* action)
{
    const auto found = m_plugged.find(name);
    if (found == m_plugged.end())
        return;
    const std::vector<SDevice>& devices = found->second.devices;
    if (std::strcmp(action, "remove") == 0) {
        for (auto device = devices.rbegin(); device != devices.rend(); ++device)
            umockdev_testbed_uevent(m_bed, device->syspath.c_str(), action);
        return;
    }
    for (const SDevice& device : devices)
        umockdev_testbed_uevent(m_bed, device.syspath.c_str(), action);
}

void CAdapterBed::SetUartType(const std::string& node, int type)
{
    std::lock_guard lock(m_typesMutex);
    m_uartTypes[node] = type;
}

int CAdapterBed::Master(const std::string& node) const
{
    const auto master = m_masters.find(node);
    return master != m_masters.end() ? master->second : -1;
}

sim::SimStation* CAdapterBed::AttachStation(const std::string& node, sim::SimOptions options,
                                            std::string* error)
{
    const int master = Master(node);
    if (master < 0) {
        if (error != nullptr)
            *error = node + " is not plugged in";
        return nullptr;
    }
    RetireStation(node);
    options.inProcess = false;
    options.ptyMaster = master;
    options.ptyPortName = node;
    auto station = std::make_unique<sim::SimStation>(options);
    if (!station->Start(error))
        return nullptr;
    sim::SimStation* raw = station.get();
    m_stations[node] = std::move(station);
    return raw;
}

} // namespace qlx::test
