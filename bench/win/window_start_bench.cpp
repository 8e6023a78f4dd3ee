// Starts the window program as a user does and times it: from the start of
// the process to its main window shown, and to its first wait for input;
// prints the program's size too. Closes the window and waits for the end.
// Prints
//   window_shown_ms <t> input_idle_ms <t> exe_bytes <n>
// Usage: bench_window_start.exe PATH\QlxBsUserCfg.exe [ARGUMENTS]
// Exit status 0 when the window showed, 1 otherwise (scripts/test-windows
// uses it to check the program of the zip starts).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{

struct SFind {
    DWORD process;
    HWND window = nullptr;
};

BOOL CALLBACK FindShown(HWND window, LPARAM lparam)
{
    auto* find = reinterpret_cast<SFind*>(lparam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == find->process && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == nullptr) {
        find->window = window;
        return FALSE;
    }
    return TRUE;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window_start.exe PROGRAM [ARGUMENTS]\n");
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int k = 2; k < argc; ++k)
        command += L" " + std::wstring(argv[k]);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    GetFileAttributesExW(argv[1], GetFileExInfoStandard, &attributes);
    const unsigned long long bytes =
        (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    // The window counts as shown once it is visible; checked every
    // millisecond for up to 30 s.
    SFind find{process.dwProcessId};
    double shownMs = -1;
    while (MsSince(start) < 30000 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        EnumWindows(&FindShown, reinterpret_cast<LPARAM>(&find));
        if (find.window != nullptr) {
            shownMs = MsSince(start);
            break;
        }
        Sleep(1);
    }
    WaitForInputIdle(process.hProcess, 30000);
    const double idleMs = MsSince(start);
    std::printf("window_shown_ms %.0f input_idle_ms %.0f exe_bytes %llu\n", shownMs, idleMs, bytes);
    std::fflush(stdout);
    if (find.window != nullptr)
        PostMessageW(find.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return find.window != nullptr ? 0 : 1;
}
