// The window program on Windows: opens the log, shows the main window until
// it is closed, then closes the log.
#include "win/app_options.h"
#include "win/main_window.h"
#include "win/message_loop.h"

#include "diag/data_folder.h"
#include "diag/log.h"
#include "platform/win_text.h"
#include "sim/demo_station.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int k = 1; k < count; ++k)
            arguments.push_back(qlx::Utf8FromWide(argv[k]));
        LocalFree(argv);
    }
    qlx::win::SAppOptions options;
    const std::string problem = qlx::win::ParseAppOptions(arguments, &options);
    if (!problem.empty()) {
        const std::string text = problem + "\n\n" + qlx::win::AppUsage();
        MessageBoxW(nullptr, qlx::WideFromUtf8(text).c_str(), L"QlxBsUserCfg", MB_ICONERROR);
        return 2;
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    // The tool runs on when the log cannot be opened.
    qlx::LogInit("QlxBsUserCfg");

    qlx::win::CMainWindow::Options windowOptions;
    std::unique_ptr<qlx::sim::DemoStation> demo;
    if (options.demo) {
        demo = std::make_unique<qlx::sim::DemoStation>(options.demoFamily, options.demoVersion);
        std::string error;
        if (demo->Start(&error)) {
            windowOptions.fixedPorts.push_back(demo->PortEntry());
            windowOptions.scriptPath = qlx::FindDataFile("examples/demo-script.txt");
        } else {
            demo.reset();
        }
    }

    int result = 0;
    {
        qlx::win::CMainWindow window(std::move(windowOptions));
        if (window.Create() == nullptr)
            return 1;
        result = qlx::win::RunMessageLoop(window);
    } // the window has closed the link and removed its notification sink
    demo.reset();
    qlx::LogClose();
    return result;
}
