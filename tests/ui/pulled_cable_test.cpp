// A cable pulled out in the middle of a dialogue (an emulated adapter in a
// umockdev test bed: its line hangs up, its uevent goes out and its node goes
// away): a read-back, a write-down and an import each end once, with words
// that say the port was lost and, where sets went in, that the station may
// be partly written; nothing hangs, and no thread or descriptor is left
// behind. A production run marks the station red and its worker waits for
// the port to come back, then serves the next station on it.
#include "adapter_window.h"
#include "ui_harness.h"

#include "ui/config_page.h"
#include "ui/import_page.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

const QString kFt232r = QStringLiteral("FT232 Serial (UART) IC (ttyUSB0)");
const QString kNode = QStringLiteral("/dev/ttyUSB0");
const QString kUnplugged = QStringLiteral("适配器可能已拔出");
const QString kPartly = QStringLiteral("基站可能只写入了部分设置");

// A real worker at the short timings takes about a second for a station.
constexpr int kStationWaitMs = 30000;
// Descriptors and threads may take a moment to go once their owner ended.
constexpr int kSettleMs = 5000;

// Answers slowly enough that the cable can be pulled between two lines.
sim::SimOptions SlowStation()
{
    sim::SimOptions options = QuickStation();
    options.replyDelayMs = 40;
    return options;
}

int linesFrom(sim::SimStation* station, const char* prefix)
{
    int count = 0;
    for (const sim::SimLine& line : station->ReceivedLines())
        count += line.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

} // namespace

class PulledCableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    void dialogueEndsOnceAndLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("dialogue");
        QTest::newRow("read-back") << QStringLiteral("read-back");
        QTest::newRow("write-down") << QStringLiteral("write-down");
        QTest::newRow("import") << QStringLiteral("import");
    }

    void dialogueEndsOnceAndLeavesNothingBehind()
    {
        QFETCH(QString, dialogue);
        test::CAdapterBed bed;
        QVERIFY2(bed.Problem().empty(), bed.Problem().c_str());
        // The bed and the window make every thread and descriptor of their
        // own before the counts: another adapter stays, and the one to pull
        // comes and goes once (the bed keeps its node's ioctl socket).
        QVERIFY(bed.Plug("ch340"));
        QVERIFY(bed.Plug("ft232r"));
        bed.Unplug("ft232r");
        CAdapterWindow w(bed);
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("script.txt"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int k = 0; k < 8; ++k)
            file.write("write get 4\nread channel is\n");
        file.close();
        QTest::qWait(ui::ConfigPage::kPortSettleMs * 2);
        const std::size_t threads = ProcessEntries("/proc/self/task");
        const std::size_t descriptors = ProcessEntries("/proc/self/fd");

        QVERIFY(bed.Plug("ft232r"));
        sim::SimStation* station = bed.AttachStation(kNode.toStdString(), SlowStation());
        QVERIFY(station);
        QTRY_VERIFY_WITH_TIMEOUT(w.settingsPorts().contains(kFt232r), kConnectWaitMs);
        const char* prefix = "get ";
        QString failed = QStringLiteral("读取失败");
        if (dialogue == QLatin1String("read-back")) {
            QVERIFY(w.choosePort(kFt232r));
            w.button("openButton")->click();
        } else {
            QVERIFY(w.connect(kFt232r));
            station->ForgetReceived();
            if (dialogue == QLatin1String("write-down")) {
                w.edit("channelEdit")->setText(QStringLiteral("33"));
                w.button("setButton")->click();
                prefix = "set ";
                failed = QStringLiteral("写入失败");
            } else {
                w.importPath()->setText(script);
                QTRY_VERIFY(w.importButton("importButton")->isEnabled());
                w.importButton("importButton")->click();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(linesFrom(station, prefix) >= 3, kConnectWaitMs);
        bed.Unplug("ft232r");

        QTRY_VERIFY_WITH_TIMEOUT(!w.config()->portOpen(), kDialogueWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.window().dialogueRunning(), kDialogueWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.settingsPorts().contains(kFt232r), kDialogueWaitMs);
        QTest::qWait(ui::ConfigPage::kPortSettleMs * 2);
        const QString log = w.configLog();
        QCOMPARE(log.count(kUnplugged), 1);
        if (dialogue == QLatin1String("import")) {
            // The pair the cable was pulled in fails for that reason, and
            // the replay ends there: the lines after it are not counted as
            // sent, nor blamed on the station.
            const QString imported = w.importLog();
            QCOMPARE(imported.count(QStringLiteral("导入")), 2); // begins, ends
            const QRegularExpression summary(
                QStringLiteral("导入中止：端口已断开；发送 (\\d) 行，成功 (\\d) 对，失败 1 对"));
            const QRegularExpressionMatch end = summary.match(imported);
            QVERIFY2(end.hasMatch(), qPrintable(imported));
            QCOMPARE(end.captured(1).toInt(), end.captured(2).toInt() + 1);
            QCOMPARE(imported.count(QStringLiteral("端口已断开")), 2); // the pair, the summary
            QVERIFY2(!imported.contains(QStringLiteral("基站无应答")), qPrintable(imported));
            QVERIFY2(w.import()->statusText().contains(QStringLiteral("端口已断开")),
                     qPrintable(w.import()->statusText()));
        } else {
            // The step it stopped at, and that the port was lost: not that
            // the station did not answer.
            QCOMPARE(log.count(failed), 1);
            const QRegularExpression why(failed +
                                         QStringLiteral("：第 \\d+/\\d+ 步（[^）]+），端口已断开"));
            QVERIFY2(why.match(log).hasMatch(), qPrintable(log));
            QCOMPARE(log.count(kPartly), dialogue == QLatin1String("write-down") ? 1 : 0);
        }
        QVERIFY(TakeMessages().empty());

        QCOMPARE(ProcessEntriesOnceAt("/proc/self/task", threads, kSettleMs), threads);
        QCOMPARE(ProcessEntriesOnceAt("/proc/self/fd", descriptors, kSettleMs), descriptors);
    }

    void productionRunMarksTheStationAndWaitsForThePort()
    {
        test::CAdapterBed bed;
        QVERIFY2(bed.Problem().empty(), bed.Problem().c_str());
        QVERIFY(bed.Plug("ft232r"));
        sim::SimStation* station = bed.AttachStation(kNode.toStdString(), SlowStation());
        QVERIFY(station);
        CAdapterWindow w(bed);
        ui::ProductionPage* page = w.production();
        QVERIFY(page->choosePort(kNode));
        QVERIFY(page->start());
        QTRY_VERIFY_WITH_TIMEOUT(linesFrom(station, "set ") >= 2, kStationWaitMs);
        const qint64 worker = page->workerProcessId(kNode);
        QVERIFY(worker > 0);
        bed.Unplug("ft232r");

        QTRY_COMPARE_WITH_TIMEOUT(page->results().size(), size_t(1), kStationWaitMs);
        const ui::SResultRow& red = page->results().at(0);
        QVERIFY(!red.ok);
        QVERIFY2(red.failure.find("部分") != std::string::npos, red.failure.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(page->portStatus(kNode).contains(QStringLiteral("等待端口")),
                                 kStationWaitMs);
        // The port stays listed while its worker waits for it.
        QTest::qWait(ui::ConfigPage::kPortSettleMs * 2);
        QVERIFY(w.productionPorts().contains(kFt232r));
        QCOMPARE(page->results().size(), size_t(1));

        QVERIFY(bed.Plug("ft232r"));
        sim::SimStation* next = bed.AttachStation(kNode.toStdString(), QuickStation());
        QVERIFY(next);
        QTRY_COMPARE_WITH_TIMEOUT(page->results().size(), size_t(2), kStationWaitMs);
        QVERIFY2(page->results().at(1).ok, page->results().at(1).failure.c_str());
        QCOMPARE(next->Values().sceneLevel, 2);
        // The same worker, which opened the port again.
        QCOMPARE(page->workerProcessId(kNode), worker);
        page->stopAndWait(ui::ProductionPage::kStopWaitMs);
        QVERIFY(!page->running());
    }
};

QTEST_MAIN(PulledCableTest)
#include "pulled_cable_test.moc"
