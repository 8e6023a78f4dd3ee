// The longest stall of the window's message loop: how long a click or a
// repaint would wait while the window works. The window runs in this
// process with the program's own loop and a stall meter; this thread drives
// it through what it does on its own thread today (the port list filled
// again, tab changes) and prints
//   loop_stall_max_ms <t> turns <n> scenario <name>
// The read-back scenario (the demo station opened, 读取 pressed, the values
// shown) joins once the settings page wires its station link.
// Usage: bench_loop_stall.exe [ROUNDS]
#include "win/loop_stall_meter.h"
#include "win/main_window.h"
#include "win/message_loop.h"
#include "win/resource.h"

#include "ui/model/demo_station.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    qlx::ui::DemoStation demo(2, "2334");
    demo.Start(nullptr);

    std::promise<HWND> created;
    qlx::win::CLoopStallMeter meter;
    std::thread ui([&] {
        qlx::win::CMainWindow::Options options;
        options.fixedPorts.push_back(demo.PortEntry());
        qlx::win::CMainWindow window(options);
        const HWND main = window.Create();
        meter.Start();
        created.set_value(main);
        if (main != nullptr)
            qlx::win::RunMessageLoop(window, &meter);
        meter.Stop();
    });
    const HWND main = created.get_future().get();
    if (main == nullptr) {
        ui.join();
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    HWND tab = GetDlgItem(main, IDC_TAB);
    HWND settings = GetDlgItem(tab, IDD_SETTINGS_PAGE);
    for (int round = 0; round < rounds; ++round) {
        // Sent, so that each step has been handled before the next.
        SendMessageW(settings, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(settings, IDC_REFRESH)));
        const int page = round % 3;
        SendMessageW(tab, TCM_SETCURSEL, page, 0);
        NMHDR header{tab, static_cast<UINT_PTR>(IDC_TAB), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(main, WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    ui.join();
    std::printf("loop_stall_max_ms %.1f turns %lld scenario refresh-and-tabs\n",
                meter.LongestGapMs(), meter.Turns());
    return 0;
}
