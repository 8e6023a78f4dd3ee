// Starting the window program from another process and finding its main
// window, for the programs that check or time it from outside as a user
// meets it (bench_window_start, zip_window_check). Header only: those
// programs link nothing of the window.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace qlx::win::tools
{

inline double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The process's first visible top-level window without an owner: the main
// window, not a message box it may show.
inline HWND ShownWindowOf(DWORD processId)
{
    struct SFind {
        DWORD process;
        HWND window = nullptr;
    } find{processId};
    EnumWindows(
        [](HWND window, LPARAM lparam) -> BOOL {
            auto* find = reinterpret_cast<SFind*>(lparam);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == find->process && IsWindowVisible(window) &&
                GetWindow(window, GW_OWNER) == nullptr) {
                find->window = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.window;
}

// Starts `command` (the program's path in quotes, then its arguments) and
// waits up to `waitMs` for its window, looking every `pollMs`. *process is
// the started process (its handles are the caller's to close) or zeroed
// when it did not start; *shownMs the time from the start to the window
// shown, -1 when it did not show.
inline HWND StartAndFindWindow(std::wstring command, double waitMs, DWORD pollMs,
                               PROCESS_INFORMATION* process, double* shownMs)
{
    *process = PROCESS_INFORMATION{};
    *shownMs = -1;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, process))
        return nullptr;
    while (MsSince(start) < waitMs && WaitForSingleObject(process->hProcess, 0) == WAIT_TIMEOUT) {
        if (HWND window = ShownWindowOf(process->dwProcessId)) {
            *shownMs = MsSince(start);
            return window;
        }
        Sleep(pollMs);
    }
    return nullptr;
}

} // namespace qlx::win::tools
