// Adapters plugged in and pulled out while the window is open (emulated in a
// umockdev test bed): the settings page's and the production page's lists
// follow, the port chosen on each stays chosen while it is there, a port open
// on the settings page that is pulled out closes once with words that say
// the adapter may be unplugged, and plugged in again it opens as before.
#include "adapter_window.h"
#include "ui_harness.h"

#include "ui/config_page.h"

#include <QElapsedTimer>
#include <QTest>

#include <iostream>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

const QString kFt232r = QStringLiteral("FT232 Serial (UART) IC (ttyUSB0)");
const QString kCh340 = QStringLiteral("CH340 serial converter (ttyUSB1)");
const QString kCp2102 = QStringLiteral("CP210x UART Bridge (ttyUSB2)");
const QString kUnplugged = QStringLiteral("适配器可能已拔出");

// Long enough for the settle time and a listing on a busy machine; how long
// the lists take is printed, and measured by bench/ui/hotplug_bench.
constexpr int kFollowWaitMs = 5000;

void plug(test::CAdapterBed& bed, const char* name)
{
    std::string error;
    QVERIFY2(bed.Plug(name, test::CAdapterBed::EUdev::kFull, &error), error.c_str());
}

} // namespace

class AdapterHotplugTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    void listsFollowAdaptersAndTheChoiceStays()
    {
        test::CAdapterBed bed;
        QVERIFY2(bed.Problem().empty(), bed.Problem().c_str());
        plug(bed, "ft232r");
        plug(bed, "cp2102");
        CAdapterWindow w(bed);
        QCOMPARE(w.settingsPorts(), QStringList({kFt232r, kCp2102}));
        QCOMPARE(w.productionPorts(), QStringList({kFt232r, kCp2102}));
        QVERIFY(w.choosePort(kCp2102));
        QVERIFY(w.production()->choosePort(QStringLiteral("/dev/ttyUSB2")));

        // One comes in before the chosen one.
        QElapsedTimer clock;
        clock.start();
        plug(bed, "ch340");
        const QStringList three{kFt232r, kCh340, kCp2102};
        QTRY_COMPARE_WITH_TIMEOUT(w.settingsPorts(), three, kFollowWaitMs);
        const qint64 settingsMs = clock.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(w.productionPorts(), three, kFollowWaitMs);
        std::cout << "[ measured ] plugged in: settings list after " << settingsMs
                  << " ms, production list after " << clock.elapsed() << " ms\n";
        QCOMPARE(w.chosenPort(), kCp2102);
        QVERIFY(w.productionChecked(QStringLiteral("/dev/ttyUSB2")));
        QVERIFY(!w.productionChecked(QStringLiteral("/dev/ttyUSB1")));

        clock.restart();
        bed.Unplug("ft232r");
        const QStringList two{kCh340, kCp2102};
        QTRY_COMPARE_WITH_TIMEOUT(w.settingsPorts(), two, kFollowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.productionPorts(), two, kFollowWaitMs);
        std::cout << "[ measured ] pulled out: both lists after " << clock.elapsed() << " ms\n";
        QCOMPARE(w.chosenPort(), kCp2102);
        QVERIFY(w.productionChecked(QStringLiteral("/dev/ttyUSB2")));

        // The chosen one goes: the first left is chosen.
        bed.Unplug("cp2102");
        QTRY_COMPARE_WITH_TIMEOUT(w.settingsPorts(), QStringList{kCh340}, kFollowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.productionPorts(), QStringList{kCh340}, kFollowWaitMs);
        QCOMPARE(w.chosenPort(), kCh340);
    }

    // The link lets go of a port after the page has decided to close it:
    // once closed the port is listed again, and chosen; an adapter plugged
    // in while the port was open is listed too.
    void closedPortIsListedAgainAndStaysChosen()
    {
        test::CAdapterBed bed;
        QVERIFY2(bed.Problem().empty(), bed.Problem().c_str());
        plug(bed, "ft232r");
        plug(bed, "ch340");
        CAdapterWindow w(bed);
        QVERIFY(w.choosePort(kCh340));
        w.button("openButton")->click();
        QVERIFY(w.config()->portOpen());
        plug(bed, "cp2102");
        QTest::qWait(ui::ConfigPage::kPortSettleMs * 2);
        w.button("openButton")->click();
        QVERIFY(!w.config()->portOpen());
        QTRY_COMPARE_WITH_TIMEOUT(w.settingsPorts(), QStringList({kFt232r, kCh340, kCp2102}),
                                  kFollowWaitMs);
        QCOMPARE(w.chosenPort(), kCh340);
    }

    void pulledOpenPortClosesOnceAndOpensAgainWhenBack()
    {
        test::CAdapterBed bed;
        QVERIFY2(bed.Problem().empty(), bed.Problem().c_str());
        plug(bed, "ch340");
        plug(bed, "ft232r");
        QVERIFY(bed.AttachStation("/dev/ttyUSB0", QuickStation()));
        CAdapterWindow w(bed);
        QVERIFY(w.connect(kFt232r));
        QVERIFY(TakeMessages().empty());

        bed.Unplug("ft232r");
        QTRY_VERIFY_WITH_TIMEOUT(!w.config()->portOpen(), kFollowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.settingsPorts(), QStringList{kCh340}, kFollowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.productionPorts(), QStringList{kCh340}, kFollowWaitMs);
        // Whatever else was on its way has come by now.
        QTest::qWait(ui::ConfigPage::kPortSettleMs * 2);
        QCOMPARE(w.configLog().count(kUnplugged), 1);
        QVERIFY2(w.config()->statusText().contains(kUnplugged),
                 qPrintable(w.config()->statusText()));
        QVERIFY(TakeMessages().empty());
        QVERIFY(w.button("openButton")->isEnabled());
        QVERIFY(!w.importButton("importButton")->isEnabled());
        // The lost port's path waits in the box, not another adapter.
        QCOMPARE(w.portCombo()->currentText(), QStringLiteral("/dev/ttyUSB0"));

        plug(bed, "ft232r");
        QVERIFY(bed.AttachStation("/dev/ttyUSB0", QuickStation()));
        QTRY_COMPARE_WITH_TIMEOUT(w.settingsPorts(), QStringList({kFt232r, kCh340}), kFollowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.productionPorts(), QStringList({kFt232r, kCh340}),
                                  kFollowWaitMs);
        QCOMPARE(w.chosenPort(), kFt232r);
        QVERIFY(w.connect(kFt232r));
        QCOMPARE(w.configLog().count(kUnplugged), 1);
    }
};

QTEST_MAIN(AdapterHotplugTest)
#include "adapter_hotplug_test.moc"
