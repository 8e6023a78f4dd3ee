// Starts the window program as a user does and times it: from the start of
// the process to its main window shown, and to its first wait for input;
// prints the program's size too. Closes the window and waits for the end.
// Prints
//   window_shown_ms <t> input_idle_ms <t> exe_bytes <n>
// Usage: bench_window_start.exe PATH\QlxBsUserCfg.exe [ARGUMENTS]
// Exit status 0 when the window showed, 1 otherwise (scripts/test-windows
// uses it to check the program of the zip starts).
#include "win/tools/started_window.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

using qlx::win::tools::MsSince;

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

    // The window counts as shown once it is visible; checked every
    // millisecond for up to 30 s.
    const auto start = std::chrono::steady_clock::now();
    PROCESS_INFORMATION process{};
    double shownMs = -1;
    const HWND window =
        qlx::win::tools::StartAndFindWindow(command, 30000, 1, &process, &shownMs);
    if (process.hProcess == nullptr) {
        std::fprintf(stderr, "cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    WaitForInputIdle(process.hProcess, 30000);
    const double idleMs = MsSince(start);
    std::printf("window_shown_ms %.0f input_idle_ms %.0f exe_bytes %llu\n", shownMs, idleMs, bytes);
    std::fflush(stdout);
    if (window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return window != nullptr ? 0 : 1;
}
