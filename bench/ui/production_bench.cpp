// A production run from the window at the link's standard timings (unless
// --fast): one station on one port, then eight stations on eight ports at
// once, each port served by its own qlxbs-cli worker.
//   wall time of one round (all eight done) over that of the single station
//     (target: at most 1.2)
//   longest stall of the user-interface thread during the eight-port round,
//     seen by a 5 ms timer (target: under 50 ms)
//   the single station's wall time against the line's own floor
//     (support/line_floor.h: its start-up to the banner, the paced bytes of
//     the login and of the read-back, write-down and verify, the station's
//     answer times and the write-down's 100 ms pause); target: at most 18 s
//     at the standard timings
// Beside them the figures from before a take knew the answer it waits for,
// when every answer waited out the read cycle's 500 ms gap (the 2-core build
// machine, standard timings).
//
// Usage: QT_QPA_PLATFORM=offscreen bench_ui_production [--fast]
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/production_page.h"

#include "diag/log.h"
#include "sim/sim_station.h"
#include "support/line_floor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 5;
constexpr int kRoundWaitMs = 180000;
constexpr int kPorts = 8;

// Before: one station's wall time, its ratio to the floor, and eight ports'
// round over one station's.
constexpr double kBeforeSingleMs = 33869;
constexpr double kBeforeSingleRatio = 2.08;
constexpr double kBeforeEightOverOne = 1.02;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

struct SRound {
    bool done = false;
    double wallMs = 0;
    double longestStallMs = 0;
    double longestStallAtMs = 0; // when it ended, from 开始
    int stallsOver50Ms = 0;
    int green = 0;
    qlx::bench::SLineFloor floor; // the first port's station
};

// Serves one station on each of `ports` stations' ports, from 开始 until
// every port has its row; then stops the run.
SRound round(const std::vector<std::unique_ptr<qlx::sim::SimStation>>& stations, int ports,
             const QString& profile, bool fast)
{
    std::vector<qlx::SSerInfo> entries;
    for (int k = 0; k < ports; ++k) {
        qlx::SSerInfo entry;
        entry.path = stations[k]->DevicePath();
        entry.comName = "port" + std::to_string(k);
        entry.displayName = entry.path;
        entries.push_back(entry);
    }
    qlx::ui::MainWindow::Options options;
    options.configPage.watchPorts = false;
    options.productionPage.watchPorts = false;
    options.productionPage.fixedPorts = entries;
    if (fast)
        options.productionPage.workerOptions = {QStringLiteral("--fast-link")};
    qlx::ui::MainWindow window(std::move(options));
    window.show();
    qlx::ui::ProductionPage* page = window.productionPage();
    page->findChild<QLineEdit*>(QStringLiteral("profileEdit"))->setText(profile);
    page->findChild<QRadioButton*>(QStringLiteral("channelRadio"))->setChecked(true);
    page->findChild<QSpinBox*>(QStringLiteral("channelStartSpin"))->setValue(10);
    for (const qlx::SSerInfo& entry : entries)
        page->choosePort(QString::fromStdString(entry.path));
    QApplication::processEvents();

    SRound result;
    const std::size_t linesBefore = stations[0]->ReceivedLines().size();
    const double startUpBefore = stations[0]->StartUpMs();
    Clock::time_point start = Clock::now();
    Clock::time_point lastTick = Clock::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const double gapMs = std::chrono::duration<double, std::milli>(now - lastTick).count();
        if (gapMs > result.longestStallMs) {
            result.longestStallMs = gapMs;
            result.longestStallAtMs = msSince(start);
        }
        result.stallsOver50Ms += gapMs >= 50 ? 1 : 0;
        lastTick = now;
    });
    tick.start();
    lastTick = Clock::now();
    start = Clock::now();
    if (!page->start())
        return result;
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < kRoundWaitMs && static_cast<int>(page->run()->Rows().size()) < ports)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    result.wallMs = msSince(start);
    tick.stop();
    result.done = static_cast<int>(page->run()->Rows().size()) >= ports;
    result.floor = qlx::bench::FloorOf(stations[0]->ReceivedLines(), linesBefore);
    result.floor.extraMs =
        stations[0]->StartUpMs() - startUpBefore +
        (fast ? qlx::ShortenedLinkTimings() : qlx::SLinkTimings{}).writeDownPauseMs;
    for (const qlx::ui::SResultRow& row : page->run()->Rows())
        result.green += row.ok ? 1 : 0;
    page->stop();
    guard.restart();
    while (page->running() && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const bool fast = argc > 1 && std::strcmp(argv[1], "--fast") == 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QlxBsUserCfg"));
    QTemporaryDir folder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    qlx::LogSetFolder(folder.path().toStdString());
    qlx::LogInit("QlxBsUserCfg");

    const QString profile = QDir(folder.path()).filePath(QStringLiteral("profile.json"));
    QFile file(profile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("{\"sceneLevel\": 2, \"returnVolume\": 70}\n") < 0)
        return 1;
    file.close();

    std::vector<std::unique_ptr<qlx::sim::SimStation>> stations;
    for (int k = 0; k < kPorts; ++k) {
        stations.push_back(std::make_unique<qlx::sim::SimStation>());
        std::string error;
        if (!stations.back()->Start(&error)) {
            std::fprintf(stderr, "simulated station: %s\n", error.c_str());
            return 1;
        }
    }

    // Both rounds give channels from 10 on purpose: the second start's
    // question about channels given today is answered "start".
    qlx::ui::SetQuestionHook([](QWidget*, const QString&) { return true; });
    const SRound single = round(stations, 1, profile, fast);
    const SRound eight = round(stations, kPorts, profile, fast);

    std::printf("timings                             %s\n", fast ? "short (--fast)" : "standard");
    std::printf("one station, one port               %s in %.0f ms (%d green); before: %.0f ms\n",
                single.done ? "done" : "NOT DONE", single.wallMs, single.green, kBeforeSingleMs);
    const qlx::bench::SLineFloor& f = single.floor;
    std::printf("  its floor                         %.0f ms (paced bytes %.0f ms in %d lines,"
                " answers %.0f ms, start-up and pause %.0f ms)\n",
                f.Total(), f.pacingMs, f.lines, f.answerMs, f.extraMs);
    std::printf("  wall / floor                      %.3f; before: %.2f%s\n",
                single.wallMs / f.Total(), kBeforeSingleRatio,
                fast ? " (the floor counts the standard pacing)" : "");
    std::printf("eight stations, eight ports         %s in %.0f ms (%d green)\n",
                eight.done ? "done" : "NOT DONE", eight.wallMs, eight.green);
    std::printf("round of eight / single station     %.2f (target <= 1.2); before: %.2f\n",
                single.wallMs > 0 ? eight.wallMs / single.wallMs : 0.0, kBeforeEightOverOne);
    std::printf("longest UI stall, eight ports       %.1f ms (5 ms timer; target < 50 ms), "
                "ended %.0f ms after the start; %d stalls of 50 ms or more\n",
                eight.longestStallMs, eight.longestStallAtMs, eight.stallsOver50Ms);
    std::printf("longest UI stall, one port          %.1f ms\n", single.longestStallMs);
    qlx::LogClose();
    return single.done && eight.done ? 0 : 1;
}
