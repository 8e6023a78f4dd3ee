// Checks the window program of the portable zip where it was unpacked, from
// another process, as a user works it: starts QlxBsUserCfg.exe, finds its
// window, types the COM port into the settings page's port box and presses
// Enter, waits until the channel field shows the station's value and the
// brand list holds a brand of the catalogue beside the program (Config\;
// without a catalogue it would list only the station's number for it), then
// closes the window and waits for the program's end. Everything goes through
// the controls' own messages, which the system carries across processes.
// Prints
//   window_shown_ms <t> values_shown_ms <t> channel <n> brands <n> first_brand <text>
// Usage: zip_window_check.exe PATH\QlxBsUserCfg.exe COMn CHANNEL BRAND
// Exit status 0 when all of it was seen (scripts/test-windows runs it in a
// fresh Wine prefix).
#include "win/resource.h"
#include "win/tools/started_window.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{

using qlx::win::tools::MsSince;

constexpr double kShowWaitMs = 30000;
// Login and read-back at the standard timings against the simulated station.
constexpr double kValuesWaitMs = 60000;

// WM_GETTEXT and CB_GETLBTEXT carry their text across processes.
std::wstring TextOf(HWND window)
{
    wchar_t text[256] = {};
    SendMessageW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring ItemOf(HWND combo, int index)
{
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length > 250)
        return {};
    wchar_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// The console takes UTF-8 (the brand's name may be Chinese).
std::string Utf8(const std::wstring& text)
{
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: zip_window_check.exe PROGRAM COMn CHANNEL BRAND\n");
        return 2;
    }
    const std::wstring port = argv[2];
    const std::wstring channel = argv[3];
    const std::wstring brand = argv[4];
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    const auto start = std::chrono::steady_clock::now();
    PROCESS_INFORMATION process{};
    double shownMs = -1;
    const HWND window =
        qlx::win::tools::StartAndFindWindow(command, kShowWaitMs, 5, &process, &shownMs);
    if (process.hProcess == nullptr) {
        std::fprintf(stderr, "cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    bool ok = window != nullptr;
    if (!ok)
        std::fprintf(stderr, "the window did not show\n");
    HWND settings = ok ? GetDlgItem(GetDlgItem(window, IDC_TAB), IDD_SETTINGS_PAGE) : nullptr;
    HWND portBox = settings != nullptr ? GetDlgItem(settings, IDC_PORT_LIST) : nullptr;
    HWND channelEdit = settings != nullptr ? GetDlgItem(settings, IDC_CHANNEL) : nullptr;
    HWND brands = settings != nullptr ? GetDlgItem(settings, IDC_BRAND) : nullptr;
    if (ok && (portBox == nullptr || channelEdit == nullptr || brands == nullptr)) {
        std::fprintf(stderr, "the settings page's controls are missing\n");
        ok = false;
    }
    double valuesMs = -1;
    int brandCount = 0;
    if (ok) {
        WaitForInputIdle(process.hProcess, 10000);
        // Typed into the box, the box given the focus (as a click into it
        // does), and Enter pressed where the focus is.
        SendMessageW(portBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(port.c_str()));
        SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(portBox), TRUE);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
        HWND focus = info.hwndFocus != nullptr ? info.hwndFocus : portBox;
        PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
        while (MsSince(start) < kShowWaitMs + kValuesWaitMs) {
            brandCount = static_cast<int>(SendMessageW(brands, CB_GETCOUNT, 0, 0));
            bool listed = false;
            for (int k = 0; k < brandCount && !listed; ++k)
                listed = ItemOf(brands, k) == brand;
            if (TextOf(channelEdit) == channel && listed) {
                valuesMs = MsSince(start);
                break;
            }
            Sleep(20);
        }
        if (valuesMs < 0) {
            std::fprintf(stderr, "no values: channel field \"%s\", %d brands, none \"%s\"\n",
                         Utf8(TextOf(channelEdit)).c_str(), brandCount, Utf8(brand).c_str());
            ok = false;
        }
    }
    std::printf("window_shown_ms %.0f values_shown_ms %.0f channel %s brands %d first_brand %s\n",
                shownMs, valuesMs, Utf8(channelEdit != nullptr ? TextOf(channelEdit) : L"").c_str(),
                brandCount, Utf8(brands != nullptr ? ItemOf(brands, 0) : L"").c_str());
    std::fflush(stdout);
    if (window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "the window did not close\n");
        TerminateProcess(process.hProcess, 1);
        ok = false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok ? 0 : 1;
}
