// The settings page: opening and closing the port, a port that will not open
// or goes away, the read-back shown in every control with the capability
// gates, the log pane, and the switcher brand and model lists.
#include "ui_harness.h"

#include "link/serial.h"
#include "protocol/notify.h"

#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

// The controls that stay disabled until a station has been read, the write button among them. The
// port box and the open button are left out because they follow the port instead. The tests loop
// over these names, so a new settings control is covered there once it is added here.
const char* const kSettingsControls[] = {
    "channelEdit", "passwordEdit",      "sceneCombo", "bgSuppressCombo", "powerCombo", "brandCombo",
    "modelCombo",  "returnVolumeCombo", "echoCombo",  "tallyTypeCombo",  "gpioCombo",  "setButton"};

// Returns the plain QWidget because the names above mix line edits, combo boxes and a button, and
// the callers need no more than the enabled state.
QWidget* control(Harness& h, const char* name)
{
    return h.config()->findChild<QWidget*>(QString::fromLatin1(name));
}

// A station that stays powered off: the port opens, no dialogue runs.
sim::SimOptions silentStation()
{
    sim::SimOptions options = QuickStation();
    // 600000 ms is ten minutes, which lets a test look at a page whose port is open while nothing
    // has been read yet.
    options.powerOnDelayMs = 600000;
    return options;
}

} // namespace

// Each test slot builds its own Harness, so no page or station is carried over to the next. Qt
// Test runs the private slots in the order declared. A slot ending in _data fills a table for the
// slot of the same name, which then runs once per row with a new Harness.
class ConfigPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    // Walks one page through open and closed again, and checks after both steps which widgets can
    // be used, on the import page too. The station stays silent, so no read-back enables the
    // settings in between.
    void openAndCloseFollowTheEnableTable()
    {
        Harness h(silentStation());
        h.importPath()->setText(QStringLiteral("station.txt")); // 导入 waits for a script too
        // Starts false, so the check after the open passes only if the signal was sent with true;
        // the check after the close needs a second one with false.
        bool importEnabled = false;
        connect(h.config(), &ui::ConfigPage::importEnableChanged,
                [&](bool on) { importEnabled = on; });

        h.clickOpen();
        QVERIFY(h.config()->portOpen());
        QCOMPARE(h.button("openButton")->text(), QStringLiteral("关闭端口(&C)"));
        QVERIFY(h.button("openButton")->isEnabled());
        QVERIFY(!h.combo("portCombo")->isEnabled());
        QVERIFY(!h.button("refreshButton")->isEnabled());
        // Until this station has been read, the page holds nothing to write.
        for (const char* name : kSettingsControls)
            QVERIFY2(!control(h, name)->isEnabled(), name);
        QVERIFY(h.edit("channelEdit")->text().isEmpty());
        QVERIFY(h.config()->statusText().contains(QStringLiteral("等待基站开机")));
        QVERIFY(importEnabled);
        // Browsing for a script is possible with the port open or closed; the import button is the
        // one that follows the port.
        QVERIFY(h.importButton("browseButton")->isEnabled());
        QVERIFY(h.importButton("importButton")->isEnabled());

        h.button("openButton")->click();
        QVERIFY(!h.config()->portOpen());
        QVERIFY(!h.linkOpen());
        QCOMPARE(h.button("openButton")->text(), QStringLiteral("打开端口(&O)"));
        QVERIFY(h.combo("portCombo")->isEnabled());
        QVERIFY(h.button("refreshButton")->isEnabled());
        // Entry 0 is the station's port, and closing must leave it chosen so that the next click
        // opens it again.
        QCOMPARE(h.combo("portCombo")->currentIndex(), 0);
        for (const char* name : kSettingsControls)
            QVERIFY2(!control(h, name)->isEnabled(), name);
        QCOMPARE(h.config()->statusText(),
                 QStringLiteral("端口未打开") + QString::fromUtf8(pages::kClosedHint));
        QVERIFY(!importEnabled);
        QVERIFY(h.importButton("browseButton")->isEnabled());
        QVERIFY(!h.importButton("importButton")->isEnabled());
        QVERIFY(TakeMessages().empty());
    }

    // A row either holds the station's own port or gives a path to type; an empty path means that
    // entry 0 of the list is opened. The reason is a part of the expected message, not the whole
    // of it.
    void failedOpenSaysWhyAndChangesNothing_data()
    {
        QTest::addColumn<bool>("holdStationPort");
        QTest::addColumn<QString>("typedPath");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing device typed into the box")
            << false << QStringLiteral("/dev/qlxbs-no-such-port") << QStringLiteral("没有这个设备");
        // /dev/null can be opened but refuses terminal calls with ENOTTY. The system's words for
        // that depend on the locale, so the row asks strerror for them and does not spell them
        // out.
        QTest::newRow("not a serial port: Chinese first, the system's text in brackets")
            << false << QStringLiteral("/dev/null")
            << QStringLiteral("不是串口设备（%1）")
                   .arg(QString::fromLocal8Bit(std::strerror(ENOTTY)));
        QTest::newRow("port held by another program")
            << true << QString() << QStringLiteral("正被其他程序使用");
    }

    // Makes one open that must fail, then expects exactly one warning and a page that still looks
    // closed.
    void failedOpenSaysWhyAndChangesNothing()
    {
        QFETCH(bool, holdStationPort);
        QFETCH(QString, typedPath);
        QFETCH(QString, reason);
        Harness h(silentStation());
        int holder = -1;
        if (holdStationPort) {
            // An flock lock belongs to the open file description, so this second open of the
            // device shuts the page out although both are in the same process. O_CLOEXEC keeps
            // child processes from inheriting the descriptor, and with it the lock.
            holder = ::open(h.station()->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            QVERIFY(holder >= 0);
            // LOCK_NB makes a lock that cannot be had fail the test at once; without it the call
            // would block.
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        bool importToggled = false;
        // Set by the signal whatever its value, so a failed open may not even repeat that import
        // is disabled.
        connect(h.config(), &ui::ConfigPage::importEnableChanged, [&] { importToggled = true; });

        // setEditText changes the text and leaves the index at 0, so in the rows with a typed path
        // the page must go by the text, or it would open the station's port and succeed.
        h.combo("portCombo")->setCurrentIndex(0);
        if (!typedPath.isEmpty())
            h.combo("portCombo")->setEditText(typedPath);
        h.button("openButton")->click();

        const std::vector<SMessage> shown = TakeMessages();
        // Checked before shown[0] is read: a failed QCOMPARE leaves the slot, so an empty list is
        // never indexed.
        QCOMPARE(shown.size(), size_t(1));
        QVERIFY(shown[0].text.startsWith(QStringLiteral("端口打开失败")));
        QVERIFY2(shown[0].text.contains(reason), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QVERIFY(!h.config()->portOpen());
        QVERIFY(!h.linkOpen());
        QCOMPARE(h.button("openButton")->text(), QStringLiteral("打开端口(&O)"));
        QVERIFY(!h.button("setButton")->isEnabled());
        QVERIFY(!importToggled);
        if (holder >= 0)
            ::close(holder);
    }

    // Opens the station through a path that is in no list, then checks that the path outlives both
    // a close and the window.
    void typedDevicePathOpensThatPath()
    {
        Harness h(silentStation());
        // A path no listing shows: a link to the station's port.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ttyStation"));
        QVERIFY(QFile::link(QString::fromStdString(h.station()->DevicePath()), path));
        // Takes the choice off the listed entry first, so that the typed path alone says what to
        // open.
        h.combo("portCombo")->setCurrentIndex(-1);
        h.combo("portCombo")->setEditText(path);
        h.button("openButton")->click();
        QVERIFY(h.config()->portOpen());
        QVERIFY(TakeMessages().empty());

        // The typed path stays chosen after a close, and in the next run.
        h.button("openButton")->click();
        QCOMPARE(h.combo("portCombo")->currentText(), path);
        // The first window is destroyed before the second is made, as with two runs of the
        // program. The second is given no path in its options, so the text it shows must come from
        // what the first one stored.
        h.releaseWindow().reset();
        ui::MainWindow::Options options;
        options.configPage.watchPorts = false;
        ui::MainWindow again(options);
        QCOMPARE(
            again.configPage()->findChild<QComboBox*>(QStringLiteral("portCombo"))->currentText(),
            path);
    }

    // The loss is noticed by the page while the read-back is still running, so two things come to
    // an end separately: the port and the dialogue. The test waits for one after the other.
    void lostPortIsReportedOnceAndThePageCloses()
    {
        sim::SimOptions options = QuickStation();
        options.hangUpAfterCommands = 2; // gone in the middle of the read-back
        Harness h(options);
        h.clickOpen();
        QTRY_VERIFY_WITH_TIMEOUT(!h.config()->portOpen(), kConnectWaitMs);
        QVERIFY(!h.linkOpen());
        QCOMPARE(h.configLog().count(QStringLiteral("已关闭端口")), 1);
        QVERIFY2(h.config()->statusText().contains(QStringLiteral("已断开")),
                 qPrintable(h.config()->statusText() + QLatin1Char('\n') + h.configLog()));
        QVERIFY(h.combo("portCombo")->isEnabled());
        QCOMPARE(h.combo("portCombo")->currentIndex(), 0); // the lost port stays chosen
        QVERIFY(!h.button("setButton")->isEnabled());
        QVERIFY(!h.importButton("importButton")->isEnabled());
        // The page may show the port as closed while the dialogue is still winding up. The closing
        // line is counted again afterwards, because the end of the dialogue must not report the
        // same loss a second time.
        QTRY_VERIFY_WITH_TIMEOUT(!h.config()->dialogueBusy(), kDialogueWaitMs);
        QCOMPARE(h.configLog().count(QStringLiteral("已关闭端口")), 1);
        // The step the read-back was at, and why it failed.
        // (On a loaded machine the take may give up before the loss is seen.)
        const QRegularExpression failed(
            QStringLiteral("读取失败：第 \\d+/12 步（[^）]+），(端口已断开|基站无应答)"));
        // The step number is left open, since how far the read-back came depends on timing. A line
        // with "第 3/12 步（…），端口已断开" after "读取失败：" matches, as does one ending in 基站无应答.
        QTRY_VERIFY2(failed.match(h.configLog()).hasMatch(), qPrintable(h.configLog()));
        for (const char* name : kSettingsControls)
            QVERIFY2(!control(h, name)->isEnabled(), name);
    }

    // The rows of family 2 gain one offer at a time: nothing at 2217, return volume at 2218, echo
    // at 2322 and the switcher at 2334. Family 0 has the first two at 1000 and the switcher at
    // 3037. Family 1 has none even at 9999, so the gates depend on the family and not on the
    // number alone.
    void readBackFillsEveryControlWithTheGates_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("returnVolumeOffered");
        QTest::addColumn<bool>("echoOffered");
        QTest::addColumn<bool>("switcherOffered");
        QTest::newRow("QLX-BS 2217") << 2 << "2217" << false << false << false;
        QTest::newRow("QLX-BS 2218") << 2 << "2218" << true << false << false;
        QTest::newRow("QLX-BS 2322") << 2 << "2322" << true << true << false;
        QTest::newRow("QLX-BS 2334") << 2 << "2334" << true << true << true;
        QTest::newRow("TQLX-BS 1000") << 0 << "1000" << true << true << false;
        QTest::newRow("TQLX-BS 3037") << 0 << "3037" << true << true << true;
        QTest::newRow("MRV-BS 9999") << 1 << "9999" << false << false << false;
    }

    // Gives the station a full set of values, reads them back and compares every control with the
    // value or, where the firmware lacks the feature, with the disabled look.
    void readBackFillsEveryControlWithTheGates()
    {
        QFETCH(int, family);
        QFETCH(QString, version);
        QFETCH(bool, returnVolumeOffered);
        QFETCH(bool, echoOffered);
        QFETCH(bool, switcherOffered);

        sim::SimOptions options = QuickStation(family, version.toStdString());
        // None of the values set here is zero, so a control left on its first entry by mistake
        // does not pass for one that was filled.
        options.values.channel = 33;
        options.values.password = 765432;
        options.values.sceneLevel = 3;
        // These two station values share one box: with suppression on and level 4, bgSuppressCombo
        // shows index 4.
        options.values.bgSuppressOn = 1;
        options.values.bgSuppressLevel = 4;
        options.values.switcherBrand = 1;
        options.values.switcherModel = 1;
        options.values.tallyType = 2;
        options.values.gpioType = 1;
        options.values.returnVolume = 50; // shown as item 5
        options.values.echoCancel = 1;
        options.values.powerLevel = 4;
        Harness h(options);
        h.importPath()->setText(QStringLiteral("station.txt")); // 导入 waits for a script too
        QVERIFY(h.connectAndReadBack());

        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("33"));
        QCOMPARE(h.edit("passwordEdit")->text(), QStringLiteral("765432"));
        QCOMPARE(h.combo("sceneCombo")->currentIndex(), 3);
        QCOMPARE(h.combo("bgSuppressCombo")->currentIndex(), 4);
        QCOMPARE(h.combo("tallyTypeCombo")->currentIndex(), 2);
        QCOMPARE(h.combo("gpioCombo")->currentIndex(), 1);
        QCOMPARE(h.combo("powerCombo")->currentIndex(), 4);
        // What the firmware does not offer shows no value, only "不支持".
        QCOMPARE(h.combo("returnVolumeCombo")->currentIndex(), returnVolumeOffered ? 5 : -1);
        QCOMPARE(h.combo("echoCombo")->currentIndex(), echoOffered ? 1 : -1);
        QCOMPARE(h.combo("echoCombo")->placeholderText(),
                 echoOffered ? QString() : QStringLiteral("不支持"));
        QCOMPARE(h.combo("returnVolumeCombo")->isEnabled(), returnVolumeOffered);
        QCOMPARE(h.combo("echoCombo")->isEnabled(), echoOffered);

        // The catalogue of the station's family, with its brand and model.
        QCOMPARE(h.combo("brandCombo")->itemText(0), QStringLiteral("通用并口-F%1").arg(family));
        // The station reports brand 1 and model 1 in every row; without the switcher gate neither
        // is shown as chosen.
        QCOMPARE(h.combo("brandCombo")->currentIndex(), switcherOffered ? 1 : -1);
        QCOMPARE(h.combo("modelCombo")->currentIndex(), switcherOffered ? 1 : -1);
        // The model box is filled even when nothing in it is chosen. With the switcher offered it
        // holds the models of brand 1, starting with 甲型一; otherwise it holds those of brand 0,
        // starting with 并口通断.
        QCOMPARE(h.combo("modelCombo")->itemText(0),
                 switcherOffered ? QStringLiteral("甲型一") : QStringLiteral("并口通断"));
        // Only brand 0 (the 25-pin input) lets the operator pick the tally lists.
        QCOMPARE(h.combo("tallyTypeCombo")->isEnabled(), !switcherOffered);
        // What the firmware lacks is disabled and says what it needs.
        QCOMPARE(h.combo("brandCombo")->isEnabled(), switcherOffered);
        QCOMPARE(h.combo("modelCombo")->isEnabled(), switcherOffered);
        QCOMPARE(h.combo("brandCombo")->toolTip().isEmpty(), switcherOffered);
        QCOMPARE(h.combo("echoCombo")->toolTip().isEmpty(), echoOffered);
        // The tip writes the version with a point after the first digit, so the gate at 2322 reads
        // 2.322. The rows 2217 and 2218 come through here.
        if (family == 2 && !echoOffered)
            QVERIFY2(h.combo("echoCombo")->toolTip().contains(QStringLiteral("2.322")),
                     qPrintable(h.combo("echoCombo")->toolTip()));
        if (family == 0 && !switcherOffered)
            QVERIFY2(
                h.combo("modelCombo")->toolTip().contains(QStringLiteral("TQLX-BS 固件版本 3.037")),
                qPrintable(h.combo("modelCombo")->toolTip()));
        QVERIFY2(h.config()->statusText().startsWith(QStringLiteral("已连接 ")),
                 qPrintable(h.config()->statusText()));
        // Locked together with the tally list. Where the switcher is not offered, the brand 1 that
        // the station reports locks neither of them.
        QCOMPARE(h.combo("gpioCombo")->isEnabled(), !switcherOffered);

        QVERIFY(h.configLog().contains(QStringLiteral("连接成功！")));
        QVERIFY(h.configLog().contains(QStringLiteral("频道是----33")));
        QVERIFY(h.button("setButton")->isEnabled());
        QVERIFY(!h.config()->findChild<QProgressBar*>(QStringLiteral("progressBar"))->isVisible());
        QVERIFY(h.importButton("importButton")->isEnabled());
    }

    // Hands notifications straight to the page, so the test decides where texts break. The silent
    // station adds no read-back lines of its own, which the exact count of lines below relies on.
    void logPaneStampsTextsAndKeepsTypedValues()
    {
        Harness h(silentStation());
        h.clickOpen();
        h.edit("channelEdit")->setText(QStringLiteral("77"));
        auto post = [&](const char* text) {
            SNotification note;
            note.code = WM_CFG_APPENDLOG;
            note.text = text;
            h.config()->handleNotification(note);
        };
        // The stamp goes before every notification, not before every line. 第一段 has no line end, so
        // 接着 follows it on the same line with a stamp of its own. Both \r\n become single line
        // breaks, and splitting gives two lines and an empty third.
        post("第一段");
        post("接着\r\n");
        post("下一行\r\n");
        const QStringList lines = h.configLog().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        const QRegularExpression first(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d 第一段\\d\\d:\\d\\d:\\d\\d 接着$"));
        QVERIFY2(first.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d 下一行$"))
                    .match(lines[1])
                    .hasMatch());
        QCOMPARE(lines[2], QString());
        // A line arriving while the operator types does not undo the typing.
        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("77"));

        // The flag chooses the words: 0 with the get code logs the failure, 1 with the set code
        // logs the success. Both lines come through the event loop, so they are waited for and not
        // checked directly.
        SNotification result;
        result.code = WM_CFG_GETRESULT;
        result.flag = 0;
        h.config()->handleNotification(result); // answered through the sink, queued
        result.code = WM_CFG_SETRESULT;
        result.flag = 1;
        h.config()->handleNotification(result);
        QTRY_VERIFY(h.configLog().contains(QStringLiteral("获取配置失败！\n")));
        QTRY_VERIFY(h.configLog().contains(QStringLiteral("配置成功！\n")));
    }

    // Follows the interface and input mode through a chain of choices. Each step starts from what
    // the one before left, so the order matters: a value that was not replaced shows up as a wrong
    // index.
    void brandAndModelChangesSelectTheCatalogueDefaults()
    {
        Harness h;
        QVERIFY(h.connectAndReadBack());
        QComboBox* brand = h.combo("brandCombo");
        QComboBox* model = h.combo("modelCombo");
        QComboBox* tally = h.combo("tallyTypeCombo");
        QComboBox* gpio = h.combo("gpioCombo");

        ChooseItem(brand, 1); // a switcher: its first model's defaults, lists locked
        QCOMPARE(Items(model), QStringList({QStringLiteral("甲型一"), QStringLiteral("甲型二")}));
        QCOMPARE(model->currentIndex(), 0);
        QCOMPARE(tally->currentIndex(), 1);
        QCOMPARE(gpio->currentIndex(), 0);
        QVERIFY(!tally->isEnabled());
        QVERIFY(!gpio->isEnabled());

        // The two lists are locked for the operator, but choosing a model still moves them, here
        // from 1 and 0 to 2 and 1.
        ChooseItem(model, 1);
        QCOMPARE(tally->currentIndex(), 2);
        QCOMPARE(gpio->currentIndex(), 1);

        // Comes from model 1 of another brand, and this brand has a single model. The model box
        // has to be refilled and the defaults 2 and 1 replaced by 3 and 0.
        ChooseItem(brand, 2);
        QCOMPARE(Items(model), QStringList({QStringLiteral("乙型一")}));
        QCOMPARE(tally->currentIndex(), 3);
        QCOMPARE(gpio->currentIndex(), 0);

        ChooseItem(brand, 0); // the 25-pin input: defaults, lists free
        QCOMPARE(model->count(), 2);
        QCOMPARE(tally->currentIndex(), 0);
        QCOMPARE(gpio->currentIndex(), 0);
        QVERIFY(tally->isEnabled());
        QVERIFY(gpio->isEnabled());
        // Under brand 0 a model still brings its defaults, although both lists are free to change:
        // the input mode goes to 1 and the interface stays at 0.
        ChooseItem(model, 1);
        QCOMPARE(tally->currentIndex(), 0);
        QCOMPARE(gpio->currentIndex(), 1);

        // A model number the catalogue does not hold changes nothing.
        model->addItem(QStringLiteral("不存在"));
        // The added entry has index 2, and the catalogue has no model behind it. The step before
        // left the input mode at 1, so a fall back to 0 would be noticed.
        ChooseItem(model, 2);
        QCOMPARE(tally->currentIndex(), 0);
        QCOMPARE(gpio->currentIndex(), 1);
    }

    // The tool works with any catalogue, a missing one included: a brand or
    // model the catalogue lacks is listed by its number, selected, and
    // written back as it is.
    void aSwitcherTheCatalogueLacksIsShownByNumber_data()
    {
        // The brands and models columns hold the complete lists expected in the boxes, in order,
        // so missing and surplus entries both fail.
        QTest::addColumn<bool>("missingCatalogue");
        QTest::addColumn<int>("brand");
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("brands");
        QTest::addColumn<QStringList>("models");
        const QString n0 = QStringLiteral("编号 0");
        const QString n1 = QStringLiteral("编号 1");
        const QString n2 = QStringLiteral("编号 2");
        const QStringList catalogue = {QStringLiteral("通用并口-F2"), QStringLiteral("品牌甲"),
                                       QStringLiteral("品牌乙")};
        // Lists are filled up to the station's number so that an index always equals the number it
        // stands for. With no catalogue, brand 0 needs one entry and model 1 needs two, 编号 0 and
        // 编号 1.
        QTest::newRow("missing catalogue, brand 0 (the 25-pin input)")
            << true << 0 << 1 << QStringList{n0} << QStringList{n0, n1};
        // The catalogue has brands 0 to 2 and the station reports 4, so 3 and 4 are added by
        // number. Nothing is known of brand 4's models, and the station's model 0 makes a list of
        // one.
        QTest::newRow("brand beyond a short catalogue")
            << false << 4 << 0
            << catalogue + QStringList{QStringLiteral("编号 3"), QStringLiteral("编号 4")}
            << QStringList{n0};
        // Brand 2 is in the catalogue with one model, 乙型一, at index 0. The station's model 2 adds
        // the numbers 1 and 2 after it.
        QTest::newRow("model beyond its brand's list")
            << false << 2 << 2 << catalogue << QStringList{QStringLiteral("乙型一"), n1, n2};
    }

    void aSwitcherTheCatalogueLacksIsShownByNumber()
    {
        QFETCH(bool, missingCatalogue);
        QFETCH(int, brand);
        QFETCH(int, model);
        QFETCH(QStringList, brands);
        QFETCH(QStringList, models);
        QTemporaryDir dir;
        // Names a file that is never created, inside a fresh folder, so the catalogue is certain
        // to be missing.
        const std::string missing = dir.filePath(QStringLiteral("none.txt")).toStdString();
        sim::SimOptions options = QuickStation();
        options.values.switcherBrand = brand;
        options.values.switcherModel = model;
        Harness h(options, true,
                  [&](int family) { return missingCatalogue ? missing : CataloguePath(family); });
        QVERIFY(h.connectAndReadBack());
        QCOMPARE(Items(h.combo("brandCombo")), brands);
        QCOMPARE(Items(h.combo("modelCombo")), models);
        QCOMPARE(h.combo("brandCombo")->currentIndex(), brand);
        QCOMPARE(h.combo("modelCombo")->currentIndex(), model);
        // Brand 0 lets the operator pick the interface and input mode.
        QCOMPARE(h.combo("tallyTypeCombo")->isEnabled(), brand == 0);
        QCOMPARE(h.combo("gpioCombo")->isEnabled(), brand == 0);

        // Drops what connecting may have shown, so that the later check for no messages speaks for
        // the write alone.
        TakeMessages();
        h.button("setButton")->click();
        // The space in front matters: the read-back logs 获取配置成功, which contains the same words. In
        // the line for the write they follow directly after the time stamp and its space.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral(" 配置成功！")),
                                 kDialogueWaitMs);
        QVERIFY(TakeMessages().empty());
        // The commands the station received show that an unknown number goes back unchanged: brand
        // 4 must arrive as "set 18 4", and the model in the same way under 19.
        QVERIFY(h.stationLines(QStringLiteral("set 18 "))
                    .contains(QStringLiteral("set 18 %1").arg(brand)));
        QVERIFY(h.stationLines(QStringLiteral("set 19 "))
                    .contains(QStringLiteral("set 19 %1").arg(model)));
        // Choosing a brand the catalogue lacks still offers its model 0.
        ChooseItem(h.combo("brandCombo"), h.combo("brandCombo")->count() - 1);
        // The last entry differs by row: number 0 without a catalogue, number 4 beyond the short
        // one, and 品牌乙 in the third. There the model was 2 before, so index 0 shows that choosing
        // a brand starts its models over.
        QVERIFY(h.combo("modelCombo")->count() >= 1);
        QCOMPARE(h.combo("modelCombo")->currentIndex(), 0);
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below it because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ConfigPageTest)
#include "config_page_test.moc"
