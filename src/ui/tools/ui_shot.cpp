// Renders the three pages of the window, connected to the simulated station
// with its settings read back, the example script replayed and a production
// run on three more simulated stations (qlxbs-cli beside it), into PNG files:
//   qlxbs-ui-shot OUTPUT_FOLDER
// With --failures it renders instead the settings page after a verify that
// found a setting the station kept, and the import page after a replay with a
// failed pair:
//   qlxbs-ui-shot OUTPUT_FOLDER --failures
// Run on the offscreen platform (scripts/screenshot does). QLXBS_SHOT_SIZE
// (for example 1920x1080) draws the window at that size instead of the size
// it opens at, the way a maximised window looks on such a screen.
#include "ui/app_icon.h"
#include "ui/app_options.h"
#include "ui/app_translations.h"
#include "ui/config_page.h"
#include "ui/import_page.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/production_page.h"

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/dialogue.h"
#include "sim/sim_station.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr int kStepTimeoutMs = 30000;
constexpr int kDemoScriptPairs = 5; // examples/demo-script.txt

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kStepTimeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The window at the size QLXBS_SHOT_SIZE asks for ("WIDTHxHEIGHT"), if any.
void sizeForShot(QWidget* window)
{
    const QStringList size = qEnvironmentVariable("QLXBS_SHOT_SIZE").split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        window->resize(size[0].toInt(), size[1].toInt());
}

bool save(QWidget* window, const QString& path)
{
    QApplication::processEvents();
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The pages when something went wrong: a station that acknowledges a new
// channel and keeps its old one, a script pair the station does not answer
// as expected.
int shootFailures(const QString& out, const qlx::SSerInfo& entry, const QString& scriptFolder)
{
    qlx::ui::MainWindow::Options options;
    options.configPage.fixedPorts.push_back(entry);
    options.configPage.watchPorts = false;
    options.configPage.linkTimings = qlx::ShortenedLinkTimings();
    options.productionPage.watchPorts = false;
    options.productionPage.listSystemPorts = false;
    const QString script = scriptFolder + QStringLiteral("/station-b.txt");
    QFile file(script);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("write set 12 2\nread scene level is 2\nwrite get 1\nread password is 9999\n"
                   "write set 110 3\nread power level\n");
        file.close();
    }
    // Named relative to its folder: no path of the machine in the picture.
    QDir::setCurrent(scriptFolder);
    options.scriptPath = QStringLiteral("station-b.txt");
    qlx::ui::MainWindow window(std::move(options));
    window.show();
    sizeForShot(&window);
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    auto* configLog = window.configPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
    auto* importLog = window.importPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
    window.configPage()->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
    const auto idle = [&] {
        return !qlx::DialogueRunning(window.configPage()->link()) &&
               !window.configPage()->dialogueBusy();
    };
    int result = 0;
    const bool readBack = waitFor([&] {
        return configLog->toPlainText().contains(QStringLiteral("获取配置成功")) && idle();
    });
    window.configPage()->findChild<QCheckBox*>(QStringLiteral("verifyCheck"))->setChecked(true);
    window.configPage()
        ->findChild<QLineEdit*>(QStringLiteral("channelEdit"))
        ->setText(QStringLiteral("55"));
    window.configPage()->findChild<QPushButton*>(QStringLiteral("setButton"))->click();
    const bool verified =
        readBack && waitFor([&] {
            return configLog->toPlainText().contains(QStringLiteral("校验失败")) && idle();
        });
    if (!verified || !save(&window, out + QStringLiteral("/settings-page-verify-failed.png")))
        result = 1;

    tabs->setCurrentIndex(1);
    window.importPage()->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
    const bool replayed = waitFor(
        [&] { return importLog->toPlainText().contains(QStringLiteral("导入结束")) && idle(); });
    if (!replayed || !save(&window, out + QStringLiteral("/import-page-failed-pair.png")))
        result = 1;
    qlx::ui::SetQuestionHook([](QWidget*, const QString&) { return true; });
    window.close();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("qlxbs"));
    QApplication::setApplicationName(QStringLiteral("QlxBsUserCfg"));
    QApplication::setWindowIcon(qlx::ui::AppIcon());
    qlx::ui::InstallChineseTranslations(app);
    const bool failures = argc == 3 && std::strcmp(argv[2], "--failures") == 0;
    if (argc != 2 && !failures) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [--failures]\n", argv[0]);
        return 2;
    }
    // Absolute: the script is then found relative to its own folder.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);

    QTemporaryDir logFolder;
    qlx::LogSetFolder(logFolder.path().toStdString());
    // A first start: nothing remembered from, or left for, the user's runs.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, logFolder.path());
    qlx::LogInit("QlxBsUserCfg");

    qlx::sim::SimOptions simOptions;
    simOptions.powerOnDelayMs = 50;
    qlx::sim::SimStation station(simOptions);
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "simulated station: %s\n", error.c_str());
        return 1;
    }
    qlx::SSerInfo entry;
    entry.path = station.DevicePath();
    entry.comName = entry.path.substr(entry.path.rfind('/') + 1);
    // No path of the machine the pictures are taken on.
    entry.comName = "模拟基站";
    entry.displayName = "模拟基站 QLX-BS";
    entry.deviceText = "模拟基站 QLX-BS 2334";

    if (failures) {
        // The first station keeps its channel whatever it is told.
        station.Stop();
        simOptions.ignoreSetParams = {4};
        qlx::sim::SimStation stubborn(simOptions);
        if (!stubborn.Start(&error)) {
            std::fprintf(stderr, "simulated station: %s\n", error.c_str());
            return 1;
        }
        entry.path = stubborn.DevicePath();
        const int result = shootFailures(out, entry, logFolder.path());
        qlx::LogClose();
        return result;
    }

    // Three more stations for the production tab; the third keeps its old
    // values whatever it is told, so that the picture shows a red row too.
    std::vector<std::unique_ptr<qlx::sim::SimStation>> line;
    std::vector<qlx::SSerInfo> lineEntries;
    for (int k = 0; k < 3; ++k) {
        qlx::sim::SimOptions lineOptions = simOptions;
        lineOptions.ignoreSets = k == 2;
        line.push_back(std::make_unique<qlx::sim::SimStation>(lineOptions));
        if (!line.back()->Start(&error)) {
            std::fprintf(stderr, "simulated station: %s\n", error.c_str());
            return 1;
        }
        qlx::SSerInfo lineEntry;
        lineEntry.path = line.back()->DevicePath();
        lineEntry.comName = "ttyUSB" + std::to_string(k);
        lineEntry.displayName = "USB 串口 (ttyUSB" + std::to_string(k) + ")";
        lineEntry.deviceText = "USB 串口";
        lineEntries.push_back(lineEntry);
    }

    int result = 0;
    {
        qlx::ui::MainWindow::Options options;
        options.configPage.fixedPorts.push_back(entry);
        options.configPage.watchPorts = false;
        // The picture is the same at the link's standard timings; shorter
        // ones only make it quicker to take.
        options.configPage.linkTimings = qlx::ShortenedLinkTimings();
        options.productionPage.fixedPorts = lineEntries;
        options.productionPage.watchPorts = false;
        options.productionPage.listSystemPorts = false; // nothing of this machine
        options.productionPage.workerOptions = {QStringLiteral("--fast-link")};
        // The example script by a path relative to its folder's parent.
        const QFileInfo script(qlx::ui::DemoScriptPath());
        QDir::setCurrent(script.dir().absolutePath() + QStringLiteral("/.."));
        options.scriptPath = script.dir().dirName() + QLatin1Char('/') + script.fileName();
        qlx::ui::MainWindow window(std::move(options));
        window.show();
        sizeForShot(&window);

        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        auto* configLog =
            window.configPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
        auto* importLog =
            window.importPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
        window.configPage()->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
        const bool readBack = waitFor([&] {
            return configLog->toPlainText().contains(QStringLiteral("获取配置成功")) &&
                   !window.configPage()->dialogueBusy();
        });
        // A profile loaded over the station's values: the differing
        // settings are marked, nothing is written until Set.
        const QString profile = logFolder.filePath(QStringLiteral("studio-b.json"));
        QFile file(profile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("{\"channel\": 33, \"sceneLevel\": 2, \"powerLevel\": 4}\n");
            file.close();
        }
        if (!readBack || !window.configPage()->loadProfile(profile) ||
            !save(&window, out + QStringLiteral("/settings-page.png")))
            result = 1;

        // The loaded profile is unwritten: 导入 asks before its read-back
        // replaces it, and nobody is there to answer the box.
        tabs->setCurrentIndex(1);
        qlx::ui::SetQuestionHook([](QWidget*, const QString&) { return true; });
        window.importPage()->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
        const bool replayed = waitFor([&] {
            const QString text = importLog->toPlainText();
            return text.count(QStringLiteral("配置成功----")) +
                           text.count(QStringLiteral("配置失败----")) >=
                       kDemoScriptPairs &&
                   text.contains(QStringLiteral("导入结束")) &&
                   !qlx::DialogueRunning(window.configPage()->link()) &&
                   !window.configPage()->dialogueBusy();
        });
        if (!replayed || !save(&window, out + QStringLiteral("/import-page.png")))
            result = 1;

        // A production run: three stations, channels from 21 without 22; the
        // profile named relative to the folder it lies in.
        tabs->setCurrentIndex(2);
        qlx::ui::ProductionPage* production = window.productionPage();
        QDir::setCurrent(logFolder.path());
        production->findChild<QLineEdit*>(QStringLiteral("profileEdit"))
            ->setText(QStringLiteral("studio-b.json"));
        production->findChild<QRadioButton*>(QStringLiteral("channelRadio"))->setChecked(true);
        production->findChild<QSpinBox*>(QStringLiteral("channelStartSpin"))->setValue(21);
        production->findChild<QLineEdit*>(QStringLiteral("skipEdit"))
            ->setText(QStringLiteral("22"));
        for (const qlx::SSerInfo& lineEntry : lineEntries)
            production->choosePort(QString::fromStdString(lineEntry.path));
        const bool ran =
            production->start() && waitFor([&] { return production->run()->Rows().size() >= 3; });
        line[0]->Restart();
        const bool second =
            ran && waitFor([&] {
                return production->run()->Rows().size() >= 4 &&
                       production->portStatus(QString::fromStdString(lineEntries[0].path))
                           .contains(QStringLiteral("请换下一台"));
            });
        // Taken while the ports wait for the next stations: their states
        // show the last result.
        const bool shot = second && save(&window, out + QStringLiteral("/production-page.png"));
        production->stop();
        const bool stopped = waitFor([&] { return !production->running(); });
        if (!shot || !stopped)
            result = 1;
        // The pictures are taken: the results need no export, closing no answer.
        qlx::ui::SetQuestionHook([](QWidget*, const QString&) { return true; });
        window.close();
    }
    qlx::LogClose();
    return result;
}
