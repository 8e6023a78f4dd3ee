// Adapters coming and going under the window, emulated in a umockdev test bed
// (the bench starts itself again under umockdev's preload when it is not in
// place):
//   the longest stall of the user-interface thread, seen by a 5 ms timer,
//   while a storm of uevents reaches both pages' monitors from another thread
//   (the monitors' threads take them; the user-interface thread gets queued
//   calls and one listing per settle) (target: under 50 ms), and how many
//   calls reached it
//   how long after an adapter is plugged in, and pulled out, both lists
//   show it (target: under a second; the pages wait 500 ms for the port to
//   settle first)
//   one listing of the ports with nine ports on the machine
//
// Usage: QT_QPA_PLATFORM=offscreen bench_ui_hotplug [storm events, default 2000]
#include "adapter_bed.h"

#include "diag/log.h"
#include "link/port_discovery.h"
#include "ui/main_window.h"
#include "ui/production_page.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 5;
constexpr int kFollowWaitMs = 10000;
const char* kPreload = "libumockdev-preload.so.0";

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Runs the bench again with umockdev's preload, which must be there from the
// process's start.
void restartUnderPreload(char** argv)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr)
        return;
    std::string value = kPreload;
    if (preload != nullptr && *preload != '\0')
        value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    std::exit(1);
}

// The longest gap between two ticks of a 5 ms timer on the user-interface thread.
class StallWatch
{
public:
    StallWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(kTickMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longestMs = std::max(m_longestMs, msSinceTick(now));
            m_last = now;
        });
    }
    void start()
    {
        m_longestMs = 0;
        m_last = Clock::now();
        m_tick.start();
    }
    double stop()
    {
        m_tick.stop();
        return m_longestMs;
    }

private:
    double msSinceTick(Clock::time_point now) const
    {
        return std::chrono::duration<double, std::milli>(now - m_last).count();
    }
    QTimer m_tick;
    Clock::time_point m_last;
    double m_longestMs = 0;
};

QStringList settingsPorts(qlx::ui::MainWindow& window)
{
    QStringList names;
    auto* combo = window.configPage()->findChild<QComboBox*>(QStringLiteral("portCombo"));
    for (int k = 0; k < combo->count(); ++k)
        names << combo->itemText(k);
    return names;
}

QStringList productionPorts(qlx::ui::MainWindow& window)
{
    QStringList names;
    auto* table = window.productionPage()->findChild<QTableWidget*>(QStringLiteral("portTable"));
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 0)->text();
    return names;
}

// Milliseconds until both lists do (or do not) show `name`; -1 on time-out.
double msUntilBothLists(qlx::ui::MainWindow& window, const QString& name, bool shown,
                        Clock::time_point from)
{
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < kFollowWaitMs) {
        if (settingsPorts(window).contains(name) == shown &&
            productionPorts(window).contains(name) == shown)
            return msSince(from);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    restartUnderPreload(argv);
    const int stormEvents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QlxBsUserCfg"));
    QTemporaryDir scratch;
    qlx::LogSetFolder(scratch.path().toStdString());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    qlx::LogInit("QlxBsUserCfg");

    qlx::test::CAdapterBed bed;
    if (!bed.Problem().empty()) {
        std::fprintf(stderr, "%s\n", bed.Problem().c_str());
        return 1;
    }
    bed.SetUartType("/dev/ttyS0", 4);
    bed.SetUartType("/dev/ttyS1", 0);
    for (const char* name :
         {"ft232r", "ch340", "pl2303", "ft2232h", "acm", "pc-uarts", "arm-uart"}) {
        std::string error;
        if (!bed.Plug(name, qlx::test::CAdapterBed::EUdev::kFull, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }

    // The user-interface thread's work per settle: one listing.
    std::vector<qlx::SSerInfo> ports;
    double listingMs = 1e9;
    for (int k = 0; k < 5; ++k) {
        const Clock::time_point start = Clock::now();
        qlx::ListComPorts(ports);
        listingMs = std::min(listingMs, msSince(start));
    }

    qlx::ui::MainWindow window{qlx::ui::MainWindow::Options{}};
    window.show();
    QApplication::processEvents();

    // Plugged in and pulled out, a few times: how long until both lists
    // follow. The bed's own work runs on this thread too: the watch looks
    // only while the window has the thread.
    const QString cp2102 = QStringLiteral("CP210x UART Bridge (ttyUSB2)");
    double worstInMs = 0;
    double worstOutMs = 0;
    double followStallMs = 0;
    StallWatch watch;
    for (int round = 0; round < 5; ++round) {
        Clock::time_point start = Clock::now();
        bed.Plug("cp2102");
        watch.start();
        worstInMs = std::max(worstInMs, msUntilBothLists(window, cp2102, true, start));
        followStallMs = std::max(followStallMs, watch.stop());
        start = Clock::now();
        bed.Unplug("cp2102");
        watch.start();
        worstOutMs = std::max(worstOutMs, msUntilBothLists(window, cp2102, false, start));
        followStallMs = std::max(followStallMs, watch.stop());
    }

    // A storm: "change" and "add" uevents for devices that are there (no
    // port comes or goes; each "add" still asks the pages to list again),
    // sent from another thread while this one runs the window. More than
    // the monitors' sockets hold at once may be dropped, as the kernel's are.
    bed.Uevent("ch340", "change"); // the bed's sender is made on this thread
    std::atomic<bool> stormDone{false};
    int monitorCalls = 0;
    // Counted on the user-interface thread, as the pages hear of them.
    qlx::PortMonitor counter([&] {
        QMetaObject::invokeMethod(
            &app, [&] { ++monitorCalls; }, Qt::QueuedConnection);
    });
    watch.start();
    const Clock::time_point stormStart = Clock::now();
    std::thread storm([&] {
        for (int k = 0; k < stormEvents; ++k)
            bed.Uevent("ch340", k % 2 == 0 ? "change" : "add");
        stormDone = true;
    });
    while (!stormDone.load())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    storm.join();
    const double stormMs = msSince(stormStart);
    const double stormStallMs = watch.stop();
    // Then the pages' settle timers run out and each lists the ports once.
    watch.start();
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double relistStallMs = watch.stop();

    std::printf("listing of %zu ports (best of 5)              %7.2f ms\n", ports.size(),
                listingMs);
    std::printf("both lists show a plugged adapter (worst)   %7.1f ms  (target < 1000)\n",
                worstInMs);
    std::printf("both lists drop a pulled adapter (worst)    %7.1f ms  (target < 1000)\n",
                worstOutMs);
    std::printf("longest UI stall while the lists follow     %7.1f ms  (target < 50)\n",
                followStallMs);
    std::printf("storm: %d uevents in %.0f ms, %d monitor calls reached the UI thread\n",
                stormEvents, stormMs, monitorCalls);
    std::printf("longest UI stall during the storm           %7.1f ms  (target < 50)\n",
                stormStallMs);
    std::printf("longest UI stall, both pages listing after  %7.1f ms  (target < 50)\n",
                relistStallMs);
    return worstInMs < 0 || worstOutMs < 0 ? 1 : 0;
}
