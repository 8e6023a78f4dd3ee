// The window program under a real read-back (link's standard timings unless
// --fast), on the platform it is given (offscreen for a headless run):
//   start -> window shown   from main() and from the process's own start
//   VmRSS after a read-back
//   longest stall of the user-interface thread during the read-back, seen by
//   a 5 ms timer (target: under 50 ms)
//   a log line's cost once the pane holds 20000 lines
//
// Usage: QT_QPA_PLATFORM=offscreen bench_ui_window [--fast]
#include "ui/config_page.h"
#include "ui/main_window.h"

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/notify.h"
#include "sim/sim_station.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// The shortest gap the stall timer normally sees: even an idle thread reports a longest stall of
// about 5 ms, not 0.
constexpr int kTickMs = 5;
constexpr int kReadBackWaitMs = 60000;
constexpr int kPaneLines = 20000;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Milliseconds since the kernel started this process (10 ms resolution).
double msSinceProcessStart()
{
    // Reads /proc/self/stat and /proc/uptime, which both count from boot, so their difference is
    // the process's age.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses as field 2 and may itself hold spaces or ')'. Cutting
    // two characters past the last ')' drops the ") " and leaves field 3, the state, as the first
    // word.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    // Counts from 3 to keep the kernel's own field numbers: field 22 is the start time in clock
    // ticks since boot.
    for (int k = 3; k <= 22 && fields >> field; ++k) {
        if (k == 22)
            startTicks = std::stoull(field);
    }
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = 0;
    uptimeFile >> uptime;
    // Ticks become seconds, then the age becomes milliseconds: at 100 ticks a second, an uptime of
    // 5000.25 s and a start at tick 500000 give 0.25 s, so 250 ms.
    return (uptime - static_cast<double>(startTicks) / sysconf(_SC_CLK_TCK)) * 1000.0;
}

long vmRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number starts after the six characters of "VmRSS:"; stol skips the blanks before it
        // and stops at the " kB" behind it.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // No such line, or no readable status file: -1 stands for "unknown" and is printed as it is.
    return -1;
}

// Notes the first paint of the window.
class FirstPaint : public QObject
{
public:
    // Latches on the first paint, so later repaints leave both times alone; it also ends the wait
    // in main().
    bool painted = false;
    double msFromMain = 0;
    double msFromProcess = 0;
    // To be set before the window is shown, since msFromMain is counted from it.
    Clock::time_point mainStart;

protected:
    // Sees the event before the window does, so the times are taken as the first paint begins and
    // leave out the painting itself. The base class returns false, which lets the event go on to
    // the window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint) {
            painted = true;
            msFromMain = msSince(mainStart);
            msFromProcess = msSinceProcessStart();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Taken before QApplication is made, so that Qt's own start-up counts in the figure from
    // main().
    const Clock::time_point mainStart = Clock::now();
    const bool fast = argc > 1 && std::strcmp(argv[1], "--fast") == 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QlxBsUserCfg"));
    QTemporaryDir logFolder;
    qlx::LogSetFolder(logFolder.path().toStdString());
    // A first start, remembering nothing into the user's settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Has to come before the window is built: QSettings objects that exist already don't follow a
    // changed path.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, logFolder.path());
    qlx::LogInit("QlxBsUserCfg");

    qlx::sim::SimStation station;
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "simulated station: %s\n", error.c_str());
        return 1;
    }
    qlx::SSerInfo entry;
    entry.path = station.DevicePath();
    // The part after the last slash: "/dev/pts/3" gives "3". Without a slash, rfind's npos plus 1
    // wraps to 0 and the whole path is kept.
    entry.comName = entry.path.substr(entry.path.rfind('/') + 1);
    entry.displayName = "模拟基站 QLX-BS (" + entry.path + ")";

    qlx::ui::MainWindow::Options options;
    options.configPage.fixedPorts.push_back(entry);
    if (fast)
        options.configPage.linkTimings = qlx::ShortenedLinkTimings();
    qlx::ui::MainWindow window(std::move(options));
    FirstPaint paint;
    paint.mainStart = mainStart;
    // Installed before show(), or the first paint could pass unseen.
    window.installEventFilter(&paint);
    window.show();
    QElapsedTimer guard;
    guard.start();
    // Gives up after 5 s; both paint times then stay 0 and the bench goes on.
    while (!paint.painted && guard.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    auto* pane = window.configPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
    auto* open = window.configPage()->findChild<QPushButton*>(QStringLiteral("openButton"));

    // The 5 ms timer runs from the click until the read-back has ended.
    double longestGapMs = 0;
    Clock::time_point lastTick = Clock::now();
    long ticks = 0;
    QTimer tick;
    QString lastStatus;
    QString longestGapAt;
    long statusTexts = 0;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const double gapMs = std::chrono::duration<double, std::milli>(now - lastTick).count();
        // A blocked thread can't deliver the tick, so the block shows as a late one: ticks at 100
        // and 163 ms make a gap of 63 ms, the timer's interval included. The status text is read
        // after the gap, so it tells where the dialogue stood when the stall ended.
        if (gapMs > longestGapMs) {
            longestGapMs = gapMs;
            longestGapAt = window.configPage()->statusText();
        }
        lastTick = now;
        ++ticks;
        // The status line follows every step of the read-back.
        const QString status = window.configPage()->statusText();
        // Sampled once a tick: a text that comes and goes between two ticks isn't counted, so the
        // figure is a lower bound. A text already standing at the first tick counts as one.
        if (status != lastStatus) {
            lastStatus = status;
            ++statusTexts;
        }
    });
    const Clock::time_point readStart = Clock::now();
    tick.start();
    // Set again here so that the first gap starts with the timer and not with the set-up above.
    lastTick = Clock::now();
    const Clock::time_point clickStart = Clock::now();
    // click() runs directly connected slots before it returns, which holds up the timer; that is
    // why its time is also part of the stall figure.
    open->click();
    const double openClickMs = msSince(clickStart);
    guard.restart();
    // Waits for both the success text and the end of the dialogue, since the text alone could come
    // while the dialogue still runs. Copying the pane's text on each pass happens on the watched
    // thread, so it counts in the gaps too.
    while (guard.elapsed() < kReadBackWaitMs &&
           !(pane->toPlainText().contains(QStringLiteral("获取配置成功")) &&
             !window.configPage()->dialogueBusy()))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    tick.stop();
    const double readBackMs = msSince(readStart);
    const bool readBackDone = pane->toPlainText().contains(QStringLiteral("获取配置成功"));
    // Read before the pane is filled below, so those lines don't swell the figure.
    const long rssKb = vmRssKb();

    // Log lines once the pane is long: each costs the new text only.
    for (int k = 0; k < kPaneLines; ++k) {
        qlx::SNotification note;
        note.code = qlx::WM_CFG_APPENDLOG;
        note.text = "频道是----12\r\n";
        window.configPage()->handleNotification(note);
    }
    double worstAppendMs = 0;
    const int probes = 200;
    const Clock::time_point probeStart = Clock::now();
    for (int k = 0; k < probes; ++k) {
        // Each probe's time includes building the notification. This loop runs no event processing
        // between probes, so repaints left to the event loop aren't in the figures.
        const Clock::time_point one = Clock::now();
        qlx::SNotification note;
        note.code = qlx::WM_CFG_APPENDLOG;
        note.text = "返送功能音量----50%.\r\n";
        window.configPage()->handleNotification(note);
        worstAppendMs = std::max(worstAppendMs, msSince(one));
    }
    const double meanAppendMs = msSince(probeStart) / probes;

    std::printf("timings                           %s\n", fast ? "short (--fast)" : "standard");
    std::printf("window shown, from main()         %.1f ms\n", paint.msFromMain);
    std::printf("window shown, from process start  %.0f ms (10 ms resolution)\n",
                paint.msFromProcess);
    std::printf("read-back                         %s in %.0f ms\n",
                readBackDone ? "done" : "NOT DONE", readBackMs);
    std::printf("VmRSS after the read-back         %ld kB\n", rssKb);
    std::printf("longest UI stall during read-back %.1f ms (%ld ticks of %d ms; target < 50 ms)\n",
                longestGapMs, ticks, kTickMs);
    std::printf("longest stall ended at            %s\n", qPrintable(longestGapAt));
    std::printf("open button click                 %.1f ms (part of the stall figure)\n",
                openClickMs);
    std::printf("status line texts seen            %ld during the read-back\n", statusTexts);
    std::printf("log line, pane of %d lines     mean %.3f ms, worst %.3f ms\n", kPaneLines,
                meanAppendMs, worstAppendMs);
    window.close();
    qlx::LogClose();
    // The exit code follows the read-back alone; a stall over the target is only printed.
    return readBackDone ? 0 : 1;
}
