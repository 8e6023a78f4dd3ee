// The window program: opens the log, shows the main window until it is
// closed, then closes the log.
#include "ui/app_icon.h"
#include "ui/app_options.h"
#include "ui/app_translations.h"
#include "ui/main_window.h"
#include "sim/demo_station.h"

#include "diag/log.h"
#include "qlxbs_version.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // Read before the application object exists, so that --help works
    // without a display.
    QStringList arguments;
    for (int k = 0; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    int exitCode = -1;
    const qlx::ui::AppOptions options = qlx::ui::ParseAppOptions(arguments, &exitCode);
    if (exitCode >= 0)
        return exitCode;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("qlxbs"));
    QApplication::setApplicationName(QStringLiteral("QlxBsUserCfg"));
    QApplication::setApplicationVersion(QStringLiteral(QLXBS_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("qlxbs-usercfg"));
    QApplication::setWindowIcon(qlx::ui::AppIcon());
    qlx::ui::InstallChineseTranslations(app);

    // The tool runs on when the log cannot be opened.
    qlx::LogInit("QlxBsUserCfg");

    qlx::ui::MainWindow::Options windowOptions;
    std::unique_ptr<qlx::sim::DemoStation> demo;
    if (options.demo) {
        demo = std::make_unique<qlx::sim::DemoStation>(options.demoFamily, options.demoVersion);
        std::string error;
        if (demo->Start(&error)) {
            windowOptions.configPage.fixedPorts.push_back(demo->PortEntry());
            windowOptions.scriptPath = qlx::ui::DemoScriptPath();
        } else {
            std::fprintf(stderr, "The simulated station did not start: %s\n", error.c_str());
            demo.reset();
        }
    }

    int result = 0;
    {
        qlx::ui::MainWindow window(std::move(windowOptions));
        window.show();
        result = app.exec();
    } // the window has closed the link and removed its notification sink

    demo.reset();
    qlx::LogClose();
    return result;
}
