// The longest stall of the window's message loop: how long a click or a
// repaint would wait while the window works. The window runs in this
// process with the program's own loop and a stall meter; this thread drives
// it, and for each scenario prints
//   loop_stall_max_ms <t> gaps_over_50ms <k> turns <n> scenario <name>
// Scenarios: refresh-and-tabs (the port list filled again, tab changes) and
// read-back (the in-process simulated station opened, its login's read-back
// and ROUNDS presses of 读取, each waited for until the values are shown
// again; the link's timings shortened as for every simulated station, so the
// dialogues come as fast as they can and every notification of theirs is
// handled by the window's thread).
// Usage: bench_loop_stall.exe [ROUNDS]
#include "win/loop_stall_meter.h"
#include "win/main_window.h"
#include "win/message_loop.h"
#include "win/resource.h"

#include "link/timings.h"
#include "sim/demo_station.h"

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace
{

// Polls `condition` every few milliseconds for up to 30 s.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(5);
    }
    return true;
}

void Press(HWND page, int id)
{
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// Runs the window with a stall meter while `drive` works it from this thread;
// prints the figures. False when the window did not open or `drive` failed.
bool RunScenario(const char* name, const qlx::SSerInfo& demoPort,
                 const std::function<bool(HWND main)>& drive)
{
    std::promise<HWND> created;
    qlx::win::CLoopStallMeter meter;
    std::thread ui([&] {
        qlx::win::CMainWindow::Options options;
        options.fixedPorts.push_back(demoPort);
        options.watchPorts = false;
        options.linkTimings = qlx::ShortenedLinkTimings();
        qlx::win::CMainWindow window(options);
        const HWND main = window.Create();
        meter.Start();
        created.set_value(main);
        if (main != nullptr)
            qlx::win::RunMessageLoop(window, &meter);
        meter.Stop();
    });
    const HWND main = created.get_future().get();
    const bool ok = main != nullptr && drive(main);
    if (main != nullptr)
        PostMessageW(main, WM_CLOSE, 0, 0);
    ui.join();
    if (!ok) {
        std::fprintf(stderr, "scenario %s did not complete\n", name);
        return false;
    }
    std::printf("loop_stall_max_ms %.1f gaps_over_50ms %lld turns %lld scenario %s\n",
                meter.LongestGapMs(), meter.LongGaps(), meter.Turns(), name);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    qlx::sim::DemoStation demo(2, "2334");
    if (!demo.Start(nullptr)) {
        std::fprintf(stderr, "the simulated station did not start\n");
        return 1;
    }

    const bool tabs = RunScenario("refresh-and-tabs", demo.PortEntry(), [rounds](HWND main) {
        HWND tab = GetDlgItem(main, IDC_TAB);
        HWND settings = GetDlgItem(tab, IDD_SETTINGS_PAGE);
        for (int round = 0; round < rounds; ++round) {
            // Sent, so that each step has been handled before the next.
            Press(settings, IDC_REFRESH);
            SendMessageW(tab, TCM_SETCURSEL, round % 3, 0);
            NMHDR header{tab, static_cast<UINT_PTR>(IDC_TAB), static_cast<UINT>(TCN_SELCHANGE)};
            SendMessageW(main, WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));
        }
        return true;
    });

    const int readRounds = rounds < 5 ? rounds : 5;
    const bool readBack = RunScenario("read-back", demo.PortEntry(), [readRounds](HWND main) {
        HWND settings = GetDlgItem(GetDlgItem(main, IDC_TAB), IDD_SETTINGS_PAGE);
        HWND read = GetDlgItem(settings, IDC_READ);
        HWND channel = GetDlgItem(settings, IDC_CHANNEL);
        // 读取 is enabled again once a read-back has ended and its values
        // are shown.
        const auto readDone = [&] {
            return IsWindowEnabled(read) != FALSE && GetWindowTextLengthW(channel) > 0;
        };
        Press(settings, IDC_OPEN_PORT);
        if (!WaitFor(readDone))
            return false;
        for (int round = 0; round < readRounds; ++round) {
            Press(settings, IDC_READ);
            if (!WaitFor(readDone))
                return false;
        }
        return true;
    });
    return tabs && readBack ? 0 : 1;
}
