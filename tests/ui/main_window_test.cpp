// The main window: start-up state of both pages, tabs, the About box, keys
// that must close nothing, and closing while a dialogue runs.
#include "ui_harness.h"

#include "diag/log.h"
#include "link/serial.h"
#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"
#include "protocol/settings_table.h"
#include "sim/demo_station.h"
#include "ui/app_options.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

// Lines of the log file that end with `text`.
int logLinesEndingWith(const QString& text)
{
    // The file is opened and read from scratch on each call, so the count includes lines written
    // since the last one. A file that cannot be opened gives -1, which no expected count matches,
    // so a missing log is told apart from one without the line.
    QFile file(QString::fromStdString(LogFilePath()));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Matching at the end ignores whatever a line carries in front of the text. The level tag
        // is part of what callers pass, so "[DEBUG   ]: X" does not count a line reading "[DEBUG
        // ]: Open X".
        if (QString::fromUtf8(line).endsWith(text))
            ++count;
    }
    return count;
}

// Found by object name on each call, so renaming the widget in the window turns this into a null
// pointer.
QTabWidget* tabs(Harness& h)
{
    return h.window().findChild<QTabWidget*>(QStringLiteral("tabWidget"));
}

} // namespace

// Each test builds its own window, so no widget state passes from one to the next. The log file
// and the recorded messages are shared by the whole process; tests that count them exactly start a
// new log or drain the messages first.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, before the first test.
    void initTestCase() { InitUiTests(); }

    void startsOnTheSettingsPageWithEverythingClosed()
    {
        Harness h;
        // Version and date are build macros joined to the literal at compile time, so a release
        // needs no edit here.
        QCOMPARE(h.window().windowTitle(),
                 QStringLiteral("KB110_KB210_KB330_KB440用户设置工具 v" QLXBS_TEST_PROJECT_VERSION
                                " " QLXBS_TEST_RELEASE_DATE));
        QCOMPARE(tabs(h)->count(), 3);
        QCOMPARE(tabs(h)->tabText(0), QStringLiteral("常规设置"));
        QCOMPARE(tabs(h)->tabText(1), QStringLiteral("导入配置"));
        QCOMPARE(tabs(h)->tabText(2), QStringLiteral("批量配置"));
        QCOMPARE(tabs(h)->currentIndex(), 0);
        QVERIFY(h.config()->isVisible());
        // A page behind another tab is not visible, so visibility tells which page is in front.
        QVERIFY(!h.import()->isVisible());

        // Port list: the station first and selected; open and refresh usable.
        QComboBox* ports = h.combo("portCombo");
        QVERIFY(ports->isEnabled());
        // A lower bound only: further ports may follow the station in the list.
        QVERIFY(ports->count() >= 1);
        QCOMPARE(ports->currentIndex(), 0);
        QVERIFY(ports->itemText(0).startsWith(QStringLiteral("模拟基站 QLX-BS (/dev/")));
        QCOMPARE(h.button("openButton")->text(), QStringLiteral("打开端口(&O)"));
        QVERIFY(h.button("openButton")->isEnabled());
        QVERIFY(h.button("refreshButton")->isEnabled());

        // Every settings control and Set start disabled and empty.
        for (const char* name : {"channelEdit", "passwordEdit"}) {
            // The name goes in as the failure message; without it, a failure in the loop would not
            // tell which control was wrong.
            QVERIFY2(!h.edit(name)->isEnabled(), name);
            QCOMPARE(h.edit(name)->text(), QString());
        }
        for (const char* name :
             {"sceneCombo", "bgSuppressCombo", "powerCombo", "brandCombo", "modelCombo",
              "returnVolumeCombo", "echoCombo", "tallyTypeCombo", "gpioCombo"})
            QVERIFY2(!h.combo(name)->isEnabled(), name);
        QVERIFY(!h.button("setButton")->isEnabled());

        // The fixed lists hold their settings' texts with nothing selected.
        const std::pair<const char*, ESetting> lists[] = {
            {"sceneCombo", ESetting::kSceneLevel},
            {"bgSuppressCombo", ESetting::kBgSuppressLevel},
            {"echoCombo", ESetting::kEchoCancel},
            {"returnVolumeCombo", ESetting::kReturnVolume},
            {"powerCombo", ESetting::kPowerLevel},
            {"gpioCombo", ESetting::kGpioType},
            {"tallyTypeCombo", ESetting::kTallyType}};
        // Expected texts come from the settings table, so this proves that the boxes mirror it,
        // not that the table is right. The fixed volume text and the count of 10 below pin two of
        // its entries independently.
        for (const auto& [name, setting] : lists) {
            QStringList items;
            for (const char* item : SettingInfo(setting).items)
                items << QString::fromUtf8(item);
            QCOMPARE(Items(h.combo(name)), items);
            // A combo box selects its first item by itself when filled, so -1 holds only if the
            // page clears the selection afterwards.
            QCOMPARE(h.combo(name)->currentIndex(), -1);
        }
        QCOMPARE(Items(h.combo("returnVolumeCombo")).last(),
                 QStringLiteral("回声返送音量----100%"));
        QCOMPARE(h.combo("tallyTypeCombo")->count(), 10);

        // The QLX-BS catalogue is shown before any station is known.
        QCOMPARE(Items(h.combo("brandCombo")),
                 QStringList({QStringLiteral("通用并口-F2"), QStringLiteral("品牌甲"),
                              QStringLiteral("品牌乙")}));
        // Models are listed although no brand is selected yet.
        QCOMPARE(Items(h.combo("modelCombo")),
                 QStringList({QStringLiteral("并口通断"), QStringLiteral("并口电平")}));
        QCOMPARE(h.combo("brandCombo")->currentIndex(), -1);
        QCOMPARE(h.combo("modelCombo")->currentIndex(), -1);
        QVERIFY(h.configLog().isEmpty());
        QCOMPARE(h.config()->statusText(),
                 QStringLiteral("端口未打开") + QString::fromUtf8(pages::kClosedHint));

        // The import page: a script can be chosen, not yet replayed.
        QVERIFY(h.importButton("browseButton")->isEnabled());
        QVERIFY(!h.importButton("importButton")->isEnabled());
        QVERIFY(h.importPath()->isEnabled());
        QVERIFY(h.importLog().isEmpty());
    }

    void portsAreLoggedAtStartAndRefreshButNotAfterClose()
    {
        // Must come before the harness: the port list is logged while the window starts, and the
        // counts below are exact.
        StartFreshLogFile();
        Harness h;
        // The front entry is the station, the same one that heads the combo box.
        const std::string comName = h.config()->ports().front().comName;
        const QString line =
            QStringLiteral("[DEBUG   ]: %1 模拟基站 QLX-BS").arg(QString::fromStdString(comName));
        QCOMPARE(logLinesEndingWith(line), 1);
        h.button("refreshButton")->click();
        // One refresh adds exactly one line for the station: 1 becomes 2.
        QCOMPARE(logLinesEndingWith(line), 2);
        // The station stays first and is listed once, however often the list is filled.
        QCOMPARE(h.combo("portCombo")->findText(h.combo("portCombo")->itemText(0)), 0);
        // findText stops at its first hit, so it cannot reveal a duplicate further down; counting
        // the items does.
        int stations = 0;
        for (const QString& item : Items(h.combo("portCombo")))
            stations += item.startsWith(QStringLiteral("模拟基站")) ? 1 : 0;
        QCOMPARE(stations, 1);

        h.clickOpen();
        QVERIFY(h.config()->portOpen());
        QCOMPARE(logLinesEndingWith(QStringLiteral("[DEBUG   ]: Open %1 模拟基站 QLX-BS")
                                        .arg(QString::fromStdString(comName))),
                 1);
        // The button that opened the port now closes it.
        h.button("openButton")->click();
        QVERIFY(!h.config()->portOpen());
        // Still 2: neither opening nor closing logged the list again. The "Open" line does not
        // count, since there the word stands between the tag and the port name.
        QCOMPARE(logLinesEndingWith(line), 2);
        QCOMPARE(h.combo("portCombo")->currentIndex(), 0);
    }

    void tabChangesAreRemembered()
    {
        Harness h;
        // -1 means that no tab change has been recorded; showing the first page at start-up does
        // not count as one.
        QCOMPARE(h.window().rememberedTab(), -1);
        tabs(h)->setCurrentIndex(1);
        QCOMPARE(h.window().rememberedTab(), 1);
        QVERIFY(!h.config()->isVisible());
        QVERIFY(h.import()->isVisible());
        tabs(h)->setCurrentIndex(0);
        QCOMPARE(h.window().rememberedTab(), 0);
        QVERIFY(h.config()->isVisible());
        QVERIFY(!h.import()->isVisible());
    }

    void aboutBoxOpensFromTheMenuAndClosesWithOk()
    {
        Harness h(std::nullopt);
        QMenu* menu = h.window().menuButton()->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("关于 QLX-BS(&A)..."));
        QCOMPARE(tabs(h)->cornerWidget(Qt::TopRightCorner), h.window().menuButton());
        // Worded where the operator looks for help, not a bare corner icon.
        QCOMPARE(h.window().menuButton()->text(), QStringLiteral("帮助(&H)"));
        QCOMPARE(h.window().menuButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

        QString title, text, okText;
        bool iconShown = false;
        // The box runs its own event loop inside trigger(), so nothing after that call executes
        // while it is up. The timer fires within that loop, reads the box and closes it; it has to
        // be started before the trigger.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Ticks that come before the box is up are passed over.
            if (!box)
                return;
            // Stopped first, so that no later tick handles the box a second time.
            poll.stop();
            title = box->windowTitle();
            text = box->findChild<QLabel*>(QStringLiteral("textLabel"))->text();
            iconShown = !box->findChild<QLabel*>(QStringLiteral("iconLabel"))->pixmap().isNull();
            const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            // A failing check in here leaves only the lambda, not the test, which is why the texts
            // are carried out and compared after the box has closed.
            QCOMPARE(buttons.size(), 1);
            okText = buttons.front()->text();
            buttons.front()->click();
        });
        poll.start();
        menu->actions().front()->trigger(); // returns once the box has closed
        QCOMPARE(title, QStringLiteral("关于"));
        // The project's version and release day, as CMake has them.
        QCOMPARE(text, QStringLiteral("Mrv/Qlx/Tqlx-Bs用户设置工具，" QLXBS_TEST_PROJECT_VERSION
                                      "版 " QLXBS_TEST_RELEASE_DATE));
        QVERIFY(iconShown);
        QCOMPARE(okText, QStringLiteral("确定"));
        QVERIFY(h.window().isVisible());
    }

    void enterClosesNothing()
    {
        sim::SimOptions off = QuickStation();
        // Ten minutes, far longer than the test runs; the port itself still opens.
        off.powerOnDelayMs = 600000; // the station stays off: no dialogue runs
        Harness h(off);
        h.clickOpen();
        QVERIFY(h.config()->portOpen());
        h.edit("channelEdit")->setText(QStringLiteral("33"));
        // The element type is spelled out because the pointers have different classes, from which
        // no common type would be deduced.
        for (QWidget* target : std::initializer_list<QWidget*>{
                 &h.window(), h.config(), h.edit("channelEdit"), h.edit("passwordEdit"),
                 h.combo("sceneCombo"), h.button("setButton")}) {
            // Qt reports the main Return key and the keypad Enter key as different keys, so both
            // are tried.
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
        }
        // The import page is brought to the front before it gets its keys.
        tabs(h)->setCurrentIndex(1);
        QTest::keyClick(h.importPath(), Qt::Key_Return);
        QTest::keyClick(h.import(), Qt::Key_Enter);
        QVERIFY(h.window().isVisible());
        QVERIFY(h.config()->portOpen());
        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("33"));
        // No "set " line at the station means that Enter did not set off a write, even with a
        // channel typed in.
        QVERIFY(h.stationLines(QStringLiteral("set ")).isEmpty());
        QVERIFY(TakeMessages().empty());
    }

    void escapeClosesTheWindowAndTheLink()
    {
        sim::SimOptions off = QuickStation();
        off.powerOnDelayMs = 600000;
        Harness h(off);
        h.clickOpen();
        QVERIFY(h.linkOpen());
        // With no dialogue running and nothing edited, Escape closes at once. A question left at
        // its default answer would have kept the window open.
        QTest::keyClick(&h.window(), Qt::Key_Escape);
        QVERIFY(!h.window().isVisible());
        QVERIFY(!h.linkOpen());
    }

    // Escape, the close box and Alt+F4 all end in the same close: with
    // changes on the page that the station does not hold, it asks first.
    void closingWithChangesNotWrittenAsksFirst()
    {
        Harness h;
        // The read-back comes first because edits are judged against what the station holds.
        QVERIFY(h.connectAndReadBack());
        h.edit("channelEdit")->setText(QStringLiteral("44"));
        // Drains earlier messages, so that the count of 1 below belongs to this close alone.
        TakeMessages();
        QTest::keyClick(&h.window(), Qt::Key_Escape);
        std::vector<SMessage> asked = TakeMessages();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].icon, QMessageBox::Question);
        QVERIFY2(asked[0].text.contains(QStringLiteral("尚未写入基站的修改")),
                 qPrintable(asked[0].text));
        QVERIFY(h.window().isVisible()); // the default keeps the window
        QVERIFY(h.linkOpen());

        // Once written, there is nothing to lose.
        h.edit("channelEdit")->setText(QStringLiteral("12"));
        ChooseItem(h.combo("powerCombo"), 4);
        h.button("setButton")->click();
        // Both conditions are needed: the success line may appear while the dialogue is still
        // finishing, and closing then would bring up a question again.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral(" 配置成功！")) &&
                                     !h.config()->dialogueBusy(),
                                 kDialogueWaitMs);
        QVERIFY(!h.config()->unwrittenChanges());
        TakeMessages();
        // close() stands in for the close box here; Escape was used above.
        h.window().close();
        QVERIFY(TakeMessages().empty());
        QVERIFY(!h.window().isVisible());
        QVERIFY(!h.linkOpen());
    }

    void demoStationConnectsAndReplaysTheExampleScript()
    {
        // Declared before the window, so it is destroyed after it and the station outlives the
        // link using its port.
        sim::DemoStation demo(kFamilyQlx, "2334");
        std::string error;
        QVERIFY2(demo.Start(&error), error.c_str());
        ui::MainWindow::Options options;
        // Without watching, the port list rests on the fixed entry added next.
        options.configPage.watchPorts = false;
        options.configPage.fixedPorts.push_back(demo.PortEntry());
        options.configPage.linkTimings = UiTestTimings();
        options.scriptPath = ui::DemoScriptPath();
        QVERIFY(!options.scriptPath.isEmpty());
        ui::MainWindow window(std::move(options));
        window.show();

        auto* ports = window.configPage()->findChild<QComboBox*>(QStringLiteral("portCombo"));
        // The entry shows the device path the running station reports, so it can be compared only
        // after Start.
        QCOMPARE(ports->itemText(0), QStringLiteral("模拟基站 QLX-BS (%1)")
                                         .arg(QString::fromStdString(demo.station().DevicePath())));
        auto* configLog =
            window.configPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
        window.configPage()->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(configLog->toPlainText().contains(QStringLiteral("获取配置成功")),
                                 kConnectWaitMs);
        // The shipped QLX-BS catalogue is listed.
        QVERIFY(window.configPage()->findChild<QComboBox*>(QStringLiteral("brandCombo"))->count() >
                0);

        QCOMPARE(window.importPage()->scriptPath(), ui::DemoScriptPath());
        auto* start = window.importPage()->findChild<QPushButton*>(QStringLiteral("importButton"));
        // Waits, because the success line in the log need not coincide with the moment the button
        // becomes usable.
        QTRY_VERIFY(start->isEnabled());
        // click() works on a widget in a hidden tab, so the test need not switch pages.
        start->click();
        auto* importLog =
            window.importPage()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
        QTRY_COMPARE_WITH_TIMEOUT(importLog->toPlainText().count(QStringLiteral("配置成功----")), 5,
                                  kDialogueWaitMs);
        QVERIFY(!importLog->toPlainText().contains(QStringLiteral("配置失败")));
        // Read from the station itself: the replay changed its settings and did not merely log
        // success.
        QCOMPARE(demo.station().Values().channel, 20);
        window.close();
    }

    void closingDuringAReadBackAsksFirstAndEndsCleanly()
    {
        sim::SimOptions slow = QuickStation();
        slow.replyDelayMs = 150; // the read-back is surely still running when the window closes
        Harness h(slow);
        h.clickOpen();
        // The first value in the log shows that the read-back has begun; the next check confirms
        // that it has not ended.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral("频道是")), kConnectWaitMs);
        QVERIFY(DialogueRunning(h.link()));
        QVERIFY(h.config()->findChild<QProgressBar*>(QStringLiteral("progressBar"))->isVisible());

        // Escape asks; the default answer keeps the dialogue running.
        TakeMessages();
        QTest::keyClick(&h.window(), Qt::Key_Escape);
        std::vector<SMessage> asked = TakeMessages();
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].icon, QMessageBox::Question);
        QVERIFY(h.window().isVisible());
        QVERIFY(h.linkOpen());

        // From here on questions are answered with yes, so the close goes through.
        AnswerQuestions(true);
        // Taking the window out of the harness lets the test choose the moment of its destruction.
        std::unique_ptr<ui::MainWindow> window = h.releaseWindow();
        // The link belongs to the page, so this reference is good only until the window is reset.
        CStationLink& link = window->configPage()->link();
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!SerialIsOpen(link.Channel()));
        // Checked straight after close() with no waiting: the worker has to be finished by the
        // time the call returns.
        QCOMPARE(WorkersRunning(), 0);
        // The closed window took its sink off the link: nothing is left to
        // reach the pages, which go now with the link.
        NotifyLog(link, "after the window\r\n");
        window.reset();
        // Delivers whatever is still queued, so an event aimed at the destroyed pages would show
        // up here and not in a later test.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    void confirmedCloseMidWriteStopsAtAStepBoundaryAndSaysSo()
    {
        StartFreshLogFile();
        sim::SimOptions slow = QuickStation();
        slow.replyDelayMs = 120; // the write-down is surely still running at the close
        Harness h(slow);
        QVERIFY(h.connectAndReadBack());
        h.edit("channelEdit")->setText(QStringLiteral("44"));
        h.button("setButton")->click();
        // Two lines received out of twelve put the close in the middle of the write.
        QTRY_VERIFY_WITH_TIMEOUT(h.stationLines(QStringLiteral("set ")).size() >= 2,
                                 kDialogueWaitMs);

        AnswerQuestions(true);
        // Closing hides the window but the harness keeps it alive, so the pane can still be read
        // afterwards.
        auto* pane = h.config()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"));
        h.window().close();
        QVERIFY(!h.window().isVisible());
        QVERIFY(!h.linkOpen());
        // Every line the station got is whole, and the write stopped before
        // the last of them.
        const QStringList sent = h.stationLines(QStringLiteral("set "));
        QVERIFY2(sent.size() >= 2 && sent.size() < 12, qPrintable(sent.join(QLatin1Char('|'))));
        const QByteArray bytes = QByteArray::fromStdString(h.station()->ReceivedBytes());
        // A final line break shows that the last command was not cut off halfway.
        QVERIFY(bytes.endsWith('\n'));
        // The step reported must equal the lines the station received: with 3 sent, the text reads
        // 第 3/12 步.
        const QString stopped = QStringLiteral("写入已停止：第 %1/12 步").arg(sent.size());
        QVERIFY2(pane->toPlainText().contains(stopped), qPrintable(pane->toPlainText()));
        QVERIFY(pane->toPlainText().contains(QStringLiteral("基站可能只写入了部分设置")));
        // The warning must also reach the log file, exactly once, since it outlasts the closed
        // window.
        QCOMPARE(logLinesEndingWith(QStringLiteral("基站可能只写入了部分设置")), 1);
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
