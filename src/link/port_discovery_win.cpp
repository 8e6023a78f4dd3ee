// Port discovery on Windows: the COM port interfaces SetupAPI knows, with
// their friendly names ("USB Serial Port (COM5)"); the registry's SERIALCOMM
// list and the COM names among the DOS devices where SetupAPI finds none. Hot-plug through
// device-change notifications to a message-only window on a thread of its own.
#include "link/port_discovery.h"
#include "platform/win_text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>

// windows.h first: the others build on it.
#include <windows.h>

#include <dbt.h>
#include <setupapi.h>

namespace qlx
{

namespace
{

// {86E0D1E0-8089-11D0-9CE4-08003E301F73}: the COM port device interface.
const GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// The code is printed in hexadecimal, so error 87 reads "err=57". Taking err as an argument means
// the caller reads GetLastError before any call in here can change it. Text beyond 127 characters
// is cut.
[[noreturn]] void Fail(const char* step, DWORD err)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s failed. (err=%lx)", step, static_cast<unsigned long>(err));
    throw PortDiscoveryError(text);
}

// Gives an empty string when the device lacks the property, the property isn't a plain string, or
// the text doesn't fit. The size passed is two bytes short of the zeroed buffer, so the last wide
// character stays zero and the text is terminated.
std::string RegistryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t buffer[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                           nullptr) ||
        type != REG_SZ)
        return {};
    return Utf8FromWide(buffer);
}

// The COM name is in the device's own registry key, under PortName, and not among the properties
// RegistryProperty reads. The result is empty when the key can't be opened or the value is missing
// or not a string; ListFromSetupApi then leaves the device out.
std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    // Registry strings may be stored without a terminator. Offering 126 of the 128 bytes keeps the
    // last character zero.
    DWORD size = sizeof name - 2;
    DWORD type = 0;
    std::string result;
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        result = Utf8FromWide(name);
    RegCloseKey(key);
    return result;
}

void ListFromSetupApi(std::vector<SSerInfo>& ports)
{
    // DIGCF_DEVICEINTERFACE makes the GUID count as an interface class, not a setup class;
    // DIGCF_PRESENT leaves out ports that were installed once but aren't connected now.
    HDEVINFO set = SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        Fail("SetupDiGetClassDevs", GetLastError());
    for (DWORD i = 0;; ++i) {
        SP_DEVINFO_DATA device{};
        // SetupAPI checks cbSize to know the structure's version and refuses the call when it
        // isn't set.
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(set, i, &device))
            break;
        SSerInfo info;
        info.comName = PortNameOf(set, device);
        if (info.comName.empty())
            continue;
        // The path is the bare name; PortCanOpen puts the device prefix in front when it opens the
        // port.
        info.path = info.comName;
        info.displayName = RegistryProperty(set, device, SPDRP_FRIENDLYNAME);
        info.deviceText = RegistryProperty(set, device, SPDRP_DEVICEDESC);
        const std::string enumerator = RegistryProperty(set, device, SPDRP_ENUMERATOR_NAME);
        info.isUsb = enumerator == "USB" || enumerator == "FTDIBUS" || enumerator == "USBSER";
        ports.push_back(std::move(info));
    }
    SetupDiDestroyDeviceInfoList(set);
}

// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: one value per port, its data the COM
// name. Found ports carry no friendly name; CompletePortNames gives them one.
void ListFromSerialComm(std::vector<SSerInfo>& ports)
{
    HKEY key = nullptr;
    // A missing key leaves the list as it is, and ListComPorts goes on to the DOS device names.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t valueName[256];
        // Both sizes are set anew each round because RegEnumValueW overwrites them with the
        // lengths it found.
        DWORD nameSize = 255;
        wchar_t data[64] = {};
        DWORD dataSize = sizeof data - 2;
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, valueName, &nameSize, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &dataSize);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        SSerInfo info;
        info.comName = Utf8FromWide(data);
        info.path = info.comName;
        const std::string device = Utf8FromWide(valueName);
        // Only the driver's device name hints at USB here: "\Device\USBSER000" counts as USB,
        // "\Device\Serial0" doesn't.
        info.isUsb =
            device.find("USB") != std::string::npos || device.find("VCP") != std::string::npos;
        ports.push_back(std::move(info));
    }
    RegCloseKey(key);
}

// The COM names among the system's DOS device names, for ports that no
// driver entered into SERIALCOMM (virtual ports, Wine's linked devices).
void AddDosDeviceComNames(std::vector<SSerInfo>& ports)
{
    // With a null name QueryDosDeviceW returns all device names, each ending in a zero, with one
    // more zero after the last. It returns 0 if they don't fit, and then no names are added.
    std::wstring names(64 * 1024, L'\0');
    const DWORD n = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (n == 0)
        return;
    // For "COM1", "COM12" the offsets are 0, 5 and 11, where the closing zero ends the walk.
    for (size_t at = 0; at < n && names[at] != L'\0';) {
        const std::wstring name(names.c_str() + at);
        at += name.size() + 1;
        // Only COM followed by digits alone passes, in upper or lower case: "com7" does, "COM" and
        // "COMX1" don't.
        if (name.size() < 4 || _wcsnicmp(name.c_str(), L"COM", 3) != 0 ||
            name.find_first_not_of(L"0123456789", 3) != std::wstring::npos)
            continue;
        std::string com = Utf8FromWide(name);
        for (char& c : com)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Names are compared in upper case, so a port already taken from SERIALCOMM keeps its
        // entry, with its USB flag, and isn't listed twice.
        const bool known = std::any_of(ports.begin(), ports.end(),
                                       [&](const SSerInfo& p) { return p.comName == com; });
        if (known)
            continue;
        SSerInfo info;
        info.comName = com;
        info.path = com;
        ports.push_back(std::move(info));
    }
}

bool CanOpen(const std::string& path)
{
    return PortCanOpen(path);
}

// COM2 before COM10.
bool ComNameLess(const SSerInfo& a, const SSerInfo& b)
{
    // The number starts after the three letters: "COM10" gives 10. Names without a number there
    // give 0 and sort first; equal numbers fall back to comparing the text.
    auto number = [](const std::string& name) {
        return name.size() > 3 ? std::atoi(name.c_str() + 3) : 0;
    };
    if (number(a.comName) != number(b.comName))
        return number(a.comName) < number(b.comName);
    return a.comName < b.comName;
}

} // namespace

// The fallbacks run only when SetupAPI gave no named port. SERIALCOMM goes first because its
// entries say more than a bare DOS name, and AddDosDeviceComNames skips what is already listed.
void ListComPorts(std::vector<SSerInfo>& ports)
{
    ports.clear();
    ListFromSetupApi(ports);
    if (ports.empty()) {
        ListFromSerialComm(ports);
        AddDosDeviceComNames(ports);
    }
    std::stable_sort(ports.begin(), ports.end(), ComNameLess);
    CompletePortNames(ports, CanOpen);
}

// Looks the name up without opening the port, so a port in use still counts as present.
// QueryDosDeviceW wants the bare name, hence "\\.\COM5" is cut to "COM5".
bool PortDevicePresent(const std::string& name)
{
    const std::string device = name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
    wchar_t target[512];
    return !device.empty() && QueryDosDeviceW(WideFromUtf8(device).c_str(), target, 512) != 0;
}

// Names from COM10 up open only with the device prefix, so "COM10" becomes "\\.\COM10"; a path
// that already starts with two backslashes is kept. The handle is closed at once, so the answer
// holds only for that moment.
bool PortCanOpen(const std::string& path)
{
    // Share mode 0: a port that another program (or our own link) holds
    // refuses this open.
    const std::string device = path.rfind("\\\\", 0) == 0 ? path : "\\\\.\\" + path;
    HANDLE h = CreateFileW(WideFromUtf8(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// The window belongs to the thread that creates it, so creation, messages and destruction all
// happen in Run, and onChange is called on that thread, not the owner's. The constructor reads ok
// only after ready is set; window is atomic because the destructor reads it from another thread.
struct PortMonitor::Impl {
    std::function<void()> onChange;
    std::thread thread;
    std::atomic<HWND> window{nullptr};
    HANDLE ready = nullptr;
    bool ok = false;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_DEVICECHANGE &&
            (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE)) {
            // The pointer is null for messages that arrive before Run has stored it.
            auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self != nullptr && self->onChange)
                self->onChange();
            return TRUE;
        }
        // DestroyWindow works only on the window's own thread, so the destructor posts WM_CLOSE
        // instead. That leads to WM_DESTROY, whose quit message ends the loop in Run.
        if (message == WM_CLOSE) {
            DestroyWindow(hwnd);
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    void Run()
    {
        const wchar_t* className = L"qlxbs-port-monitor";
        WNDCLASSW wc{};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc); // fails harmlessly when a monitor made it before
        HWND hwnd = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
        HDEVNOTIFY notify = nullptr;
        if (hwnd != nullptr) {
            // Stored before registering, so that the first notification already finds its object.
            // A message-only window gets no broadcasts, which is why it must register for device
            // changes.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            DEV_BROADCAST_DEVICEINTERFACE_W filter{};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = kComPortInterface;
            notify = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        }
        ok = hwnd != nullptr && notify != nullptr;
        window = hwnd;
        // Signalled on failure too, or the constructor would wait forever.
        SetEvent(ready);
        if (hwnd == nullptr)
            return;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (notify != nullptr)
            UnregisterDeviceNotification(notify);
    }
};

// Waits until Run has tried to set up its window, so ok() is settled on return. If the event can't
// be created, no thread starts and ok() stays false. The thread keeps a raw pointer, which
// release() leaves valid.
PortMonitor::PortMonitor(std::function<void()> onChange)
{
    auto impl = std::make_unique<Impl>();
    impl->onChange = std::move(onChange);
    impl->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (impl->ready != nullptr) {
        Impl* raw = impl.get();
        impl->thread = std::thread([raw] { raw->Run(); });
        WaitForSingleObject(impl->ready, INFINITE);
    }
    m_impl = impl.release();
}

// The thread must end before the event and Impl go, since it uses both. Don't destroy the monitor
// from within onChange: the thread can't join itself.
PortMonitor::~PortMonitor()
{
    if (HWND hwnd = m_impl->window.load())
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    if (m_impl->ready != nullptr)
        CloseHandle(m_impl->ready);
    delete m_impl;
}

bool PortMonitor::ok() const
{
    return m_impl->ok;
}

} // namespace qlx
