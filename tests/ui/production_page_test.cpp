// The production page with real qlxbs-cli workers, one per port, against
// simulated stations on real pseudo-terminals: stations served at once on
// several ports, red rows for a verify difference, a hang-up and a killed
// worker, the port going on with the next station, the two ways to stop, a
// second run going on past the channels of the first, CSV export, the log,
// and what start refuses.
#include "ui_harness.h"

#include "diag/log.h"
#include "ui/production_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <set>
#include <unistd.h>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

// Real workers at short link timings: a station takes about a second.
constexpr int kStationWaitMs = 30000;

SSerInfo portEntry(const std::string& path)
{
    SSerInfo entry;
    entry.path = path;
    entry.comName = path.substr(path.rfind('/') + 1);
    entry.displayName = "模拟基站 (" + path + ")";
    entry.deviceText = "模拟基站";
    return entry;
}

// Points the link `link` at `target`, replacing what it pointed at in one step.
bool pointLink(const QString& link, const QString& target)
{
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    return QFile::link(target, fresh) &&
           ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

class Rig
{
public:
    // One station per option; the port of station k is `paths[k]` when given
    // (a link), else its pseudo-terminal.
    explicit Rig(const std::vector<sim::SimOptions>& stations, std::vector<QString> paths = {},
                 const QString& workerProgram = {})
    {
        ForgetRememberedSettings();
        // Each test's own log: 开始 looks there for the channels given today.
        StartFreshLogFile();
        AnswerQuestions(false);
        AnswerChoices(-1);
        TakeMessages();
        ui::MainWindow::Options options;
        options.configPage.watchPorts = false;
        options.configPage.cataloguePath = [](int family) { return CataloguePath(family); };
        options.productionPage.watchPorts = false;
        options.productionPage.workerOptions = {QStringLiteral("--fast-link")};
        options.productionPage.restartPauseMs = 200;
        options.productionPage.workerProgram = workerProgram;
        for (size_t k = 0; k < stations.size(); ++k) {
            auto station = std::make_unique<sim::SimStation>(stations[k]);
            std::string error;
            if (!station->Start(&error))
                qWarning("simulated station: %s", error.c_str());
            QString path = QString::fromStdString(station->DevicePath());
            if (k < paths.size() && !paths[k].isEmpty()) {
                pointLink(paths[k], path);
                path = paths[k];
            }
            m_paths.push_back(path);
            options.productionPage.fixedPorts.push_back(portEntry(path.toStdString()));
            options.configPage.fixedPorts.push_back(portEntry(path.toStdString()));
            m_stations.push_back(std::move(station));
        }
        m_window = std::make_unique<ui::MainWindow>(std::move(options));
        m_window->show();
        page()->setFileChooser(nullptr);
        writeProfile(QStringLiteral("{\"sceneLevel\": 2}\n"));
        edit("profileEdit")->setText(m_dir.filePath(QStringLiteral("profile.json")));
    }

    ~Rig()
    {
        m_window.reset(); // stops the workers before the stations go
        m_stations.clear();
        TakeMessages();
    }

    ui::MainWindow& window() { return *m_window; }
    ui::ProductionPage* page() { return m_window->productionPage(); }
    sim::SimStation* station(size_t k) { return m_stations[k].get(); }
    void replaceStation(size_t k, std::unique_ptr<sim::SimStation> station)
    {
        m_stations[k] = std::move(station);
    }
    const QString& path(size_t k) const { return m_paths[k]; }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    QLineEdit* edit(const char* name)
    {
        return page()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    template <typename T> T* child(const char* name)
    {
        return page()->findChild<T*>(QString::fromLatin1(name));
    }
    QTableWidget* results() { return child<QTableWidget>("resultsTable"); }

    void writeProfile(const QString& text)
    {
        QFile profile(m_dir.filePath(QStringLiteral("profile.json")));
        if (profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            profile.write(text.toUtf8());
    }
    void channelsFrom(int start, const QString& skip = {})
    {
        child<QRadioButton>("channelRadio")->setChecked(true);
        child<QSpinBox>("channelStartSpin")->setValue(start);
        edit("skipEdit")->setText(skip);
    }
    void chooseAll()
    {
        for (const QString& path : m_paths)
            page()->choosePort(path);
    }

    // Rows of the results table so far.
    int rowCount() const
    {
        return static_cast<int>(m_window->productionPage()->run()
                                    ? m_window->productionPage()->run()->Rows().size()
                                    : 0);
    }
    const ui::SResultRow& row(int k) const
    {
        return m_window->productionPage()->run()->Rows().at(k);
    }
    // The rows of the port opened by path k.
    std::vector<ui::SResultRow> rowsOf(size_t k) const
    {
        std::vector<ui::SResultRow> rows;
        const std::string name = m_paths[k].toStdString().substr(m_paths[k].lastIndexOf('/') + 1);
        for (const ui::SResultRow& row : m_window->productionPage()->run()->Rows()) {
            if (row.port == name)
                rows.push_back(row);
        }
        return rows;
    }
    QColor rowColour(int k) { return results()->item(k, 0)->background().color(); }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<sim::SimStation>> m_stations;
    std::vector<QString> m_paths;
    std::unique_ptr<ui::MainWindow> m_window;
};

int logLinesContaining(const QString& text)
{
    QFile file(QString::fromStdString(LogFilePath()));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(QString::fromUtf8(file.readAll()).count(text));
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0;
}

} // namespace

class ProductionPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    // Three stations on three ports at once: three green rows with
    // consecutive channels (none skipped but the skipped one), a log line
    // each, the CSV export; stop ends every worker.
    void threePortsAtOnceAllGreen()
    {
        Rig rig({QuickStation(), QuickStation(), QuickStation()});
        rig.channelsFrom(5, QStringLiteral("6"));
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QVERIFY(rig.page()->running());
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 3, kStationWaitMs);

        std::set<int> channels;
        for (int k = 0; k < 3; ++k) {
            const ui::SResultRow& row = rig.row(k);
            QVERIFY2(row.ok, row.failure.c_str());
            QCOMPARE(row.family, std::string("QLX-BS"));
            QCOMPARE(row.version, 2334);
            QCOMPARE(row.verify, std::string("通过"));
            QVERIFY2(row.changes.find("场景声等级 1→2") != std::string::npos, row.changes.c_str());
            channels.insert(row.channel.value_or(0));
            QCOMPARE(rig.rowColour(k), QColor(0xc8, 0xf0, 0xc8));
        }
        QCOMPARE(channels, (std::set<int>{5, 7, 8}));
        for (size_t k = 0; k < 3; ++k) {
            QCOMPARE(rig.station(k)->Values().sceneLevel, 2);
            QVERIFY(channels.count(rig.station(k)->Values().channel));
        }
        QCOMPARE(logLinesContaining(QStringLiteral("，频道 ")), 3);
        QCOMPARE(logLinesContaining(QStringLiteral("成功；修改：")), 3);

        // The next station on port 0 gets the next channel.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.page()->portStatus(rig.path(0)).contains(QStringLiteral("请换下一台")),
            kStationWaitMs);
        rig.station(0)->Restart();
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 4, kStationWaitMs);
        QCOMPARE(rig.row(3).channel, std::optional<int>(9));

        const QString csvPath = rig.file(QStringLiteral("results.csv"));
        QVERIFY(rig.page()->exportCsv(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith(
            "\xEF\xBB\xBF批次,时间,端口,型号,固件版本,频道,修改内容,校验,结果,失败原因\r\n"));
        const QStringList lines =
            QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        // The swapped-in station is the first one again: only its channel changes.
        QVERIFY2(lines[4].contains(QStringLiteral(",QLX-BS,2334,9,频道 ")), qPrintable(lines[4]));
        QVERIFY(lines[4].endsWith(QStringLiteral(",通过,成功,")));

        std::vector<qint64> pids;
        for (size_t k = 0; k < 3; ++k)
            pids.push_back(rig.page()->workerProcessId(rig.path(k)));
        rig.page()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QCOMPARE(rig.rowCount(), 4); // waiting workers stop without a row
        for (qint64 pid : pids)
            QVERIFY(processGone(pid));
        QVERIFY(
            rig.child<QLabel>("summaryLabel")->text().contains(QStringLiteral("批量配置已结束")));
    }

    // A station that acknowledges sets but keeps its values turns red with the
    // verify difference. It acknowledged the channel's set too: its channel
    // is not given to another station.
    void verifyDifferenceIsRed()
    {
        sim::SimOptions stubborn = QuickStation();
        stubborn.ignoreSets = true;
        Rig rig({stubborn, QuickStation()});
        rig.channelsFrom(20);
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 2, kStationWaitMs);
        const std::vector<ui::SResultRow> red = rig.rowsOf(0);
        QCOMPARE(red.size(), size_t(1));
        QVERIFY(!red[0].ok);
        QVERIFY2(red[0].verify.find("不一致 ") != std::string::npos, red[0].verify.c_str());
        QVERIFY2(red[0].verify.find("场景声等级 写入 2，读回 1") != std::string::npos,
                 red[0].verify.c_str());
        QVERIFY(!red[0].failure.empty());
        // It took none of what it was sent, and 修改内容 does not say otherwise.
        QCOMPARE(red[0].changes, std::string("改动均未得到确认"));
        const std::vector<ui::SResultRow> green = rig.rowsOf(1);
        QCOMPARE(green.size(), size_t(1));
        QVERIFY(green[0].ok);
        for (int k = 0; k < 2; ++k) {
            if (!rig.row(k).ok)
                QCOMPARE(rig.rowColour(k), QColor(0xf8, 0xc4, 0xc4));
        }

        // 20 and 21 went into the two stations: the next station gets 22.
        QCOMPARE(*red[0].channel + *green[0].channel, 20 + 21);
        rig.station(0)->Restart();
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 3, kStationWaitMs);
        QCOMPARE(*rig.row(2).channel, 22);
    }

    // A station that hangs up mid write-down turns red; the worker opens the
    // port again when it comes back and serves the next station on it.
    void hangUpMidWriteThenNextStation()
    {
        QTemporaryDir links;
        const QString link = links.filePath(QStringLiteral("ttyLINK"));
        sim::SimOptions fragile = QuickStation();
        // The read-back takes 12 commands at most: the hang-up falls into
        // the write-down.
        fragile.hangUpAfterCommands = 15;
        Rig rig({fragile}, {link});
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 1, kStationWaitMs);
        QVERIFY(!rig.row(0).ok);
        QVERIFY2(rig.row(0).failure.find("部分") != std::string::npos, rig.row(0).failure.c_str());

        auto next = std::make_unique<sim::SimStation>(QuickStation());
        QVERIFY(next->Start());
        QVERIFY(pointLink(link, QString::fromStdString(next->DevicePath())));
        rig.replaceStation(0, std::move(next));
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 2, kStationWaitMs);
        QVERIFY2(rig.row(1).ok, rig.row(1).failure.c_str());
        QCOMPARE(rig.station(0)->Values().sceneLevel, 2);
    }

    // A worker killed in the middle of the write-down: a red row saying the
    // station may be partly written, and the port is served again.
    void killedWorkerGivesRedRowAndRestarts()
    {
        sim::SimOptions slow = QuickStation();
        slow.replyDelayMs = 150;
        Rig rig({slow});
        rig.channelsFrom(30);
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.page()->portStatus(rig.path(0)).contains(QStringLiteral("写入第")), kStationWaitMs);
        const qint64 pid = rig.page()->workerProcessId(rig.path(0));
        QVERIFY(pid > 0);
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 1, kStationWaitMs);
        QVERIFY(!rig.row(0).ok);
        QVERIFY2(rig.row(0).failure.find("工作进程意外退出，基站可能只写入了一部分") == 0,
                 rig.row(0).failure.c_str());
        QCOMPARE(rig.row(0).channel, std::optional<int>(30));

        // Restarted: the port opens again and the station powers on anew.
        // Its unfinished write-down may have left 30 in it: it gets 31.
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 2, kStationWaitMs);
        QVERIFY2(rig.row(1).ok, rig.row(1).failure.c_str());
        QCOMPARE(rig.row(1).channel, std::optional<int>(31));
        QVERIFY(rig.page()->workerProcessId(rig.path(0)) != pid);
    }

    // 停止 → 立即停止 in the middle of a write-down: the station stops at a
    // step boundary, its red row says it may be partly written and what it
    // took before the stop (table, CSV, log).
    void stopNowMidWriteGivesRedRowWithWhatWentIn()
    {
        sim::SimOptions slow = QuickStation();
        slow.replyDelayMs = 150;
        Rig rig({slow});
        rig.channelsFrom(30);
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        // Step 2 under way: the channel (step 1) went in.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.page()->portStatus(rig.path(0)).contains(QStringLiteral("写入第 2/")),
            kStationWaitMs);
        AnswerChoices(1);
        rig.child<QPushButton>("stopButton")->click();
        QVERIFY(TakeMessages().at(0).text.contains(QStringLiteral("立即停止")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QCOMPARE(rig.rowCount(), 1);
        QVERIFY(!rig.row(0).ok);
        QVERIFY2(rig.row(0).failure.find("部分") != std::string::npos, rig.row(0).failure.c_str());
        QCOMPARE(rig.page()->portStatus(rig.path(0)), QStringLiteral("已停止"));
        // Sent, and answered, but never read back: said as sent.
        QVERIFY2(rig.row(0).changes.rfind("已发送：频道 12→30", 0) == 0,
                 rig.row(0).changes.c_str());
        QCOMPARE(rig.results()->item(0, 6)->text().toStdString(), rig.row(0).changes);
        QCOMPARE(logLinesContaining(QStringLiteral("修改：已发送：频道 12→30")), 1);
        const QString csvPath = rig.file(QStringLiteral("stopped.csv"));
        QVERIFY(rig.page()->exportCsv(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(
            QString::fromUtf8(csv.readAll()).contains(QStringLiteral(",30,已发送：频道 12→30")));
    }

    // 停止 asks; Escape keeps the run going. The default finishes the station
    // being written (green, whole) while a port waiting for a station stops
    // at once.
    void stopByDefaultFinishesTheStationBeingWritten()
    {
        sim::SimOptions slow = QuickStation();
        slow.replyDelayMs = 150;
        sim::SimOptions absent = QuickStation();
        absent.powerOnDelayMs = 600000; // never powers on during the test
        Rig rig({slow, absent});
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.page()->portStatus(rig.path(0)).contains(QStringLiteral("写入第")), kStationWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.page()->portStatus(rig.path(1)).contains(QStringLiteral("等待基站开机")),
            kStationWaitMs);
        QPushButton* stop = rig.child<QPushButton>("stopButton");
        AnswerChoices(2); // Escape
        stop->click();
        QCOMPARE(TakeMessages().size(), size_t(1));
        QVERIFY(rig.page()->running());
        QCOMPARE(stop->text(), QStringLiteral("停止(&T)"));

        AnswerChoices(-1);
        stop->click();
        QCOMPARE(stop->text(), QStringLiteral("立即停止(&T)"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.page()->portStatus(rig.path(1)), QStringLiteral("已停止"),
                                  kStationWaitMs);
        QCOMPARE(rig.rowCount(), 0); // the station being written is still on it
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QCOMPARE(rig.rowCount(), 1);
        QVERIFY2(rig.row(0).ok, rig.row(0).failure.c_str());
        QCOMPARE(rig.row(0).verify, std::string("通过"));
        QCOMPARE(rig.page()->portStatus(rig.path(0)), QStringLiteral("已停止"));
        QCOMPARE(rig.station(0)->Values().sceneLevel, 2);
        QCOMPARE(stop->text(), QStringLiteral("停止(&T)"));
    }

    // A second run by channels goes on past the channels the first one gave
    // (the field moves on, the page says which comes next); going back to a
    // channel given today asks first. The table keeps both runs' rows, and
    // closing with rows not exported asks.
    void secondRunGoesOnPastTheChannelsGivenAndKeepsTheRows()
    {
        Rig rig({QuickStation()});
        rig.channelsFrom(20, QStringLiteral("21"));
        QLabel* next = rig.child<QLabel>("nextChannelLabel");
        QCOMPARE(next->text(), QStringLiteral("下一个频道：20"));
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 1, kStationWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(next->text(), QStringLiteral("下一个频道：22"), kStationWaitMs);
        rig.page()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QCOMPARE(rig.row(0).channel, std::optional<int>(20));
        QSpinBox* from = rig.child<QSpinBox>("channelStartSpin");
        QCOMPARE(from->value(), 22); // past 20, 21 skipped
        QCOMPARE(next->text(), QStringLiteral("下一个频道：22"));

        // Back to 20: today's log knows it was given; the default does not start.
        from->setValue(20);
        TakeMessages();
        QVERIFY(!rig.page()->start());
        QVERIFY(!rig.page()->running());
        std::vector<SMessage> asked = TakeMessages();
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY2(asked[0].text.contains(QStringLiteral("频道：20（")), qPrintable(asked[0].text));

        from->setValue(22);
        QVERIFY(rig.page()->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 1, kStationWaitMs);
        QCOMPARE(rig.row(0).channel, std::optional<int>(22));
        QCOMPARE(rig.results()->rowCount(), 2); // the first run's row stays
        QCOMPARE(rig.results()->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(rig.results()->item(1, 0)->text(), QStringLiteral("2"));
        rig.page()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QCOMPARE(from->value(), 23);

        TakeMessages();
        QVERIFY(!rig.window().close()); // the default goes back
        asked = TakeMessages();
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY2(asked[0].text.contains(QStringLiteral("2 行还没有导出")),
                 qPrintable(asked[0].text));
        const QString csvPath = rig.file(QStringLiteral("both.csv"));
        QVERIFY(rig.page()->exportCsv(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith(QStringLiteral("1,")) &&
                     lines[1].contains(QStringLiteral(",20,")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("2,")) &&
                     lines[2].contains(QStringLiteral(",22,")),
                 qPrintable(lines[2]));
        QVERIFY(rig.window().close()); // everything exported: no question
        QCOMPARE(TakeMessages().size(), size_t(0));
    }

    // A port that cannot be opened at the start ends that port, saying why,
    // without a row and without restarting; the other port is served.
    void portThatCannotOpenEndsWithItsReason()
    {
        QTemporaryDir links;
        const QString missing = links.filePath(QStringLiteral("ttyGONE"));
        Rig rig({QuickStation(), QuickStation()}, {QString(), missing});
        QVERIFY(QFile::remove(missing)); // the link pointed at the second station
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowCount(), 1, kStationWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.page()->portStatus(missing).startsWith(QStringLiteral("出错")),
                                 kStationWaitMs);
        QVERIFY(rig.page()->running()); // the first port goes on
        QCOMPARE(rig.page()->workerProcessId(missing), qint64(0));
        QCOMPARE(rig.rowsOf(1).size(), size_t(0));
        rig.page()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QVERIFY(rig.page()->portStatus(missing).startsWith(QStringLiteral("出错")));
    }

    // A worker that keeps dying is started again a few times, then its port
    // is given up, saying so.
    void workerThatKeepsCrashingIsGivenUp()
    {
        Rig rig({QuickStation()}, {}, QStringLiteral("/bin/false"));
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        QCOMPARE(rig.page()->portStatus(rig.path(0)),
                 QStringLiteral("工作进程连续 3 次意外退出，已放弃该端口"));
        QCOMPARE(rig.rowCount(), 0); // it never served a station
    }

    // A plan of one row on two ports: one station gets it, the other is
    // stopped unwritten (red), and the run ends by itself.
    void usedUpPlanEndsTheRun()
    {
        Rig rig({QuickStation(), QuickStation()});
        QFile plan(rig.file(QStringLiteral("plan.csv")));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write("channel,password\r\n40,4242\r\n");
        plan.close();
        rig.child<QRadioButton>("planRadio")->setChecked(true);
        rig.edit("planEdit")->setText(plan.fileName());
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page()->running(), kStationWaitMs);
        int green = 0;
        for (int k = 0; k < rig.rowCount(); ++k) {
            if (rig.row(k).ok) {
                ++green;
                QCOMPARE(rig.row(k).channel, std::optional<int>(40));
            } else {
                QVERIFY2(rig.row(k).changes.empty(), "the other station was not written");
            }
        }
        QCOMPARE(green, 1);
        int written = 0;
        for (size_t k = 0; k < 2; ++k) {
            written += rig.station(k)->Values().password == 4242 ? 1 : 0;
            QCOMPARE(rig.page()->portStatus(rig.path(k)), QStringLiteral("计划已用完，已结束"));
        }
        QCOMPARE(written, 1);
        QVERIFY(rig.child<QLabel>("summaryLabel")->text().contains(QStringLiteral("计划已用完")));
    }

    // Closing the window asks first and, by default, keeps the run going;
    // confirmed, every worker is stopped and none is left behind.
    void closingAsksThenStopsEveryWorker()
    {
        Rig rig({QuickStation()});
        rig.chooseAll();
        QVERIFY(rig.page()->start());
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.page()->portStatus(rig.path(0)).contains(QStringLiteral("请换下一台")),
            kStationWaitMs);
        const qint64 pid = rig.page()->workerProcessId(rig.path(0));
        AnswerQuestions(false);
        QVERIFY(!rig.window().close());
        QVERIFY(rig.page()->running());
        std::vector<SMessage> asked = TakeMessages();
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY(asked[0].text.contains(QStringLiteral("批量配置正在运行")));
        AnswerQuestions(true);
        QVERIFY(rig.window().close());
        QVERIFY(!rig.page()->running());
        QVERIFY(processGone(pid));
    }

    // Choosing a profile or a way of giving channels moves nothing on the
    // page: a click aimed at a control lands on it, whatever was chosen
    // before. The line that says the next channel has its room kept.
    void choicesKeepTheControlsInPlace()
    {
        Rig rig({QuickStation()});
        rig.window().findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(2);
        rig.edit("profileEdit")->clear();
        auto* group = rig.child<QWidget>("profileGroup");
        const auto places = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
            QMap<QString, QRect> map;
            map[QStringLiteral("profileGroup")] =
                QRect(group->mapTo(rig.page(), QPoint()), group->size());
            for (QWidget* widget : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!widget->objectName().isEmpty() &&
                    widget->objectName() != QStringLiteral("nextChannelLabel"))
                    map[widget->objectName()] = widget->geometry();
            return map;
        };
        const QMap<QString, QRect> first = places();
        const auto same = [&](const char* step) {
            const QMap<QString, QRect> now = places();
            for (auto it = first.begin(); it != first.end(); ++it)
                if (now.value(it.key()) != it.value())
                    return QStringLiteral("%1: %2 moved from %3,%4 %5x%6 to %7,%8 %9x%10")
                        .arg(QString::fromUtf8(step), it.key())
                        .arg(it.value().x())
                        .arg(it.value().y())
                        .arg(it.value().width())
                        .arg(it.value().height())
                        .arg(now.value(it.key()).x())
                        .arg(now.value(it.key()).y())
                        .arg(now.value(it.key()).width())
                        .arg(now.value(it.key()).height());
            return QString();
        };
        QTest::keyClicks(rig.edit("profileEdit"), rig.file(QStringLiteral("profile.json")));
        QString moved = same("profile");
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        for (const char* radio : {"channelRadio", "planRadio", "channelRadio", "noOverrideRadio"}) {
            QTest::mouseClick(rig.child<QRadioButton>(radio), Qt::LeftButton);
            QVERIFY(rig.child<QRadioButton>(radio)->isChecked());
            moved = same(radio);
            QVERIFY2(moved.isEmpty(), qPrintable(moved));
        }
        auto* next = rig.child<QLabel>("nextChannelLabel");
        QTest::mouseClick(rig.child<QRadioButton>("channelRadio"), Qt::LeftButton);
        QTRY_VERIFY(next->isVisible() && !next->text().isEmpty());
        QVERIFY2(group->rect().contains(next->geometry()),
                 "the next channel is shown inside the group");
    }

    // Start refuses, saying why, before any worker runs.
    void startRefusesWithTheReason_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("mode"); // 0 none, 1 channels, 2 plan
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("holdInSettings");
        QTest::addColumn<QString>("words");
        QTest::newRow("bad profile names the member")
            << QStringLiteral("{\"channel\": 95}") << 0 << QString() << true << false
            << QStringLiteral("channel");
        QTest::newRow("no port") << QStringLiteral("{}") << 0 << QString() << false << false
                                 << QStringLiteral("请至少勾选一个端口");
        QTest::newRow("port open on the settings page")
            << QStringLiteral("{}") << 0 << QString() << true << true
            << QStringLiteral("正在“常规设置”页打开");
        QTest::newRow("bad skip list") << QStringLiteral("{}") << 1 << QStringLiteral("5,x") << true
                                       << false << QStringLiteral("“x”");
        QTest::newRow("plan row at fault")
            << QStringLiteral("{}") << 2 << QStringLiteral("channel,password\n5,1\n6,abc\n") << true
            << false << QStringLiteral("第 3 行：密码“abc”");
    }

    void startRefusesWithTheReason()
    {
        QFETCH(QString, profile);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(bool, choose);
        QFETCH(bool, holdInSettings);
        QFETCH(QString, words);
        Rig rig({QuickStation()});
        rig.writeProfile(profile);
        if (mode == 1)
            rig.channelsFrom(5, text);
        if (mode == 2) {
            QFile plan(rig.file(QStringLiteral("plan.csv")));
            QVERIFY(plan.open(QIODevice::WriteOnly));
            plan.write(text.toUtf8());
            plan.close();
            rig.child<QRadioButton>("planRadio")->setChecked(true);
            rig.edit("planEdit")->setText(plan.fileName());
        }
        if (choose)
            rig.chooseAll();
        if (holdInSettings) {
            rig.window()
                .configPage()
                ->findChild<QComboBox*>(QStringLiteral("portCombo"))
                ->setCurrentIndex(0);
            rig.window()
                .configPage()
                ->findChild<QPushButton*>(QStringLiteral("openButton"))
                ->click();
            QVERIFY(rig.window().configPage()->portOpen());
            QVERIFY(rig.page()->portStatus(rig.path(0)).contains(QStringLiteral("常规设置")));
        }
        TakeMessages();
        QVERIFY(!rig.page()->start());
        QVERIFY(!rig.page()->running());
        const std::vector<SMessage> messages = TakeMessages();
        QCOMPARE(messages.size(), size_t(1));
        QVERIFY2(messages[0].text.contains(words), qPrintable(messages[0].text));
        for (const sim::SimLine& line : rig.station(0)->ReceivedLines())
            QVERIFY2(line.text.rfind("set ", 0) != 0, "nothing is written");
    }
};

QTEST_MAIN(ProductionPageTest)
#include "production_page_test.moc"
