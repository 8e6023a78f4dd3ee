// The window guards its user: values belong to the station connected now, a
// failed step is named, the station can be read again, profiles go both ways
// between the window and qlxbs-cli, a write can be verified, values outside
// the lists are never written unseen, the standard dialogs speak Chinese and
// a first start fits a small laptop screen.
#include "ui_harness.h"

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/notify.h"
#include "ui/app_translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

const char* const kSettingsControls[] = {
    "channelEdit", "passwordEdit",      "sceneCombo", "bgSuppressCombo", "powerCombo", "brandCombo",
    "modelCombo",  "returnVolumeCombo", "echoCombo",  "tallyTypeCombo",  "gpioCombo",  "setButton"};

bool anySettingEnabled(Harness& h)
{
    for (const char* name : kSettingsControls)
        if (h.config()->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled())
            return true;
    return false;
}

// qlxbs-cli with the shortened link timings against its own simulated station.
struct SCliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
SCliRun runCli(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(QLXBS_CLI_PATH), QStringList{QStringLiteral("--fast-link")} + args);
    SCliRun run;
    if (!cli.waitForFinished(60000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = cli.readAllStandardOutput();
    run.err = cli.readAllStandardError();
    return run;
}

QString chosenProfile;
QString chooseProfile(QWidget*, bool, const QString&)
{
    return chosenProfile;
}

} // namespace

class PageGuardsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    void valuesOfOneStationNeverReachAnother()
    {
        sim::SimOptions a = QuickStation();
        a.values.channel = 33;
        Harness h(a);
        QVERIFY(h.connectAndReadBack());
        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("33"));
        QVERIFY(h.button("setButton")->isEnabled());

        // Station B never answers "get 4": its read-back fails at step 1.
        sim::SimOptions b = QuickStation();
        b.silentParams = {4};
        sim::SimStation stationB(b);
        QVERIFY(stationB.Start());
        h.button("openButton")->click(); // close A
        h.combo("portCombo")->setCurrentIndex(-1);
        h.combo("portCombo")->setEditText(QString::fromStdString(stationB.DevicePath()));
        h.button("openButton")->click();
        QVERIFY(h.config()->portOpen());
        // From the moment B's port opens, nothing of A is left to write.
        QVERIFY(h.edit("channelEdit")->text().isEmpty());
        QVERIFY(!anySettingEnabled(h));

        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置失败")) == 1,
                                 kConnectWaitMs);
        QTRY_VERIFY(!h.config()->dialogueBusy());
        QVERIFY(!anySettingEnabled(h));
        QVERIFY(h.edit("channelEdit")->text().isEmpty());
        QCOMPARE(h.combo("sceneCombo")->currentIndex(), -1);
        // The status line names the step that failed and why.
        QVERIFY2(
            h.config()->statusText().contains(QStringLiteral("读取失败：第 1/12 步（频道），基站")),
            qPrintable(h.config()->statusText()));
        h.button("setButton")->click();
        QTest::qWait(100);
        for (const sim::SimLine& line : stationB.ReceivedLines())
            QVERIFY2(line.text.rfind("set ", 0) != 0, line.text.c_str());
        h.button("openButton")->click();
        h.releaseWindow().reset(); // closes B's port before B goes
    }

    // Station B's reply to "get 12" holds no value: the read-back goes on and
    // reaches its end, but the scene level it shows is not A's.
    void aSettingNotReadIsShownEmptyAndNeverWrittenFromAnotherStation()
    {
        sim::SimOptions a = QuickStation();
        a.values.sceneLevel = 3;
        Harness h(a);
        QVERIFY(h.connectAndReadBack());
        QCOMPARE(h.combo("sceneCombo")->currentIndex(), 3);

        sim::SimOptions b = QuickStation();
        b.values.sceneLevel = 1;
        b.customReplies["get 12"] = "scene level unknown\r\n";
        sim::SimStation stationB(b);
        QVERIFY(stationB.Start());
        h.button("openButton")->click(); // close A
        h.combo("portCombo")->setCurrentIndex(-1);
        h.combo("portCombo")->setEditText(QString::fromStdString(stationB.DevicePath()));
        h.button("openButton")->click();
        // B's read left a setting out: it is said as such, not as a success.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 1 &&
                                     h.configLog().count(QStringLiteral("获取配置不完整")) == 1 &&
                                     !h.config()->dialogueBusy(),
                                 kConnectWaitMs);
        QVERIFY2(
            h.config()->statusText().contains(QStringLiteral("读取不完整：场景声等级未能读出")),
            qPrintable(h.config()->statusText()));
        QCOMPARE(h.combo("sceneCombo")->currentIndex(), -1);
        QVERIFY(h.button("setButton")->isEnabled());
        QTRY_VERIFY2(h.configLog().trimmed().endsWith(
                         QStringLiteral("以下设置未能从基站读出，页面上留空，请选择后再按“设置”："
                                        "场景声等级")),
                     qPrintable(h.configLog()));

        TakeMessages();
        h.button("setButton")->click();
        const std::vector<SMessage> said = TakeMessages();
        QCOMPARE(said.size(), size_t(1));
        QCOMPARE(said[0].text, QStringLiteral("“场景声等级”未能从基站读出，请先选择一个值。"));
        QTest::qWait(100);
        const auto setLines = [&stationB] {
            QStringList lines;
            for (const sim::SimLine& line : stationB.ReceivedLines())
                if (line.text.rfind("set ", 0) == 0)
                    lines << QString::fromStdString(line.text).trimmed();
            return lines;
        };
        QVERIFY(setLines().isEmpty());

        // Once the operator picks a level, Set writes it.
        ChooseItem(h.combo("sceneCombo"), 2);
        h.button("setButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral(" 配置成功！")),
                                 kDialogueWaitMs);
        QVERIFY(setLines().contains(QStringLiteral("set 12 2")));
        QCOMPARE(stationB.Values().sceneLevel, 2);
        h.button("openButton")->click();
        h.releaseWindow().reset(); // closes B's port before B goes
    }

    // A station that answers step 6 of Set and restarts: the status line names
    // the restart and the part written, and keeps saying so through the
    // login and read-back that follow, until the operator acts.
    void aRestartDuringSetIsNamedAndStaysOnTheStatusLine()
    {
        sim::SimOptions restarting = QuickStation();
        // Longer than the take's 400 ms: the banner comes only after the take
        // of the next line gave up.
        restarting.powerOnDelayMs = 600;
        restarting.restartAfterCommands = 12 + 6; // the read-back, then six set lines
        Harness h(restarting);
        QVERIFY(h.connectAndReadBack());
        h.edit("channelEdit")->setText(QStringLiteral("44"));
        h.button("setButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2 &&
                                     !h.config()->dialogueBusy(),
                                 2 * kConnectWaitMs);
        const QRegularExpression failed(QStringLiteral(
            "写入失败：第 [78]/12 步（[^）]+），基站中途重新启动，基站可能只写入了部分设置"));
        QVERIFY2(failed.match(h.config()->statusText()).hasMatch(),
                 qPrintable(h.config()->statusText()));
        QVERIFY2(h.config()->statusText().startsWith(QStringLiteral("已连接 ")),
                 qPrintable(h.config()->statusText()));
        // The pane's last line says so too, after the read-back's own.
        QTRY_VERIFY2(h.configLog()
                         .trimmed()
                         .section(QLatin1Char('\n'), -1)
                         .contains(QStringLiteral("注意：写入失败")),
                     qPrintable(h.configLog()));
        QVERIFY(failed.match(h.configLog().trimmed().section(QLatin1Char('\n'), -1)).hasMatch());

        // 读取 is the operator acting: the failure has been seen.
        h.button("readButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 3 &&
                                     !h.config()->dialogueBusy(),
                                 kDialogueWaitMs);
        QVERIFY2(!h.config()->statusText().contains(QStringLiteral("失败")),
                 qPrintable(h.config()->statusText()));
    }

    // The station restarts after its read-back and 设置 is pressed as its
    // banner arrives, before the page has heard of it (the window's queue
    // holds the news): the write-down belongs to the connection before the
    // banner, and nothing at all reaches the station.
    void setPressedAsABannerArrivesWritesNothing()
    {
        Harness h;
        QVERIFY(h.connectAndReadBack());
        const int channelBefore = h.station()->Values().channel;
        h.edit("channelEdit")->setText(QStringLiteral("44"));
        const uint32_t banners = h.link().State().banners;
        h.station()->Restart();
        // Not a single event handled meanwhile: the page still offers 设置.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (h.link().State().banners == banners && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(h.link().State().banners != banners);
        QVERIFY(h.button("setButton")->isEnabled());
        h.button("setButton")->click();

        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2 &&
                                     !h.config()->dialogueBusy(),
                                 kConnectWaitMs);
        QCOMPARE(h.stationLines(QStringLiteral("set ")), QStringList());
        QCOMPARE(h.station()->Values().channel, channelBefore);
        QVERIFY2(h.config()->statusText().contains(
                     QStringLiteral("写入失败：基站中途重新启动，未写入任何设置")),
                 qPrintable(h.config()->statusText()));
    }

    // Station A answers after the tool gave up on it; the operator closes the
    // port and opens station B: B's values are B's.
    void aLateAnswerOfOneStationNeverFillsTheNext()
    {
        sim::SimOptions a = QuickStation();
        a.values.channel = 12;
        Harness h(a);
        QVERIFY(h.connectAndReadBack());
        h.station()->SendRaw("channel is 12\r\n");
        QTest::qWait(300);               // stored by the receive thread, taken by nobody
        h.button("openButton")->click(); // close A

        sim::SimOptions b = QuickStation();
        b.values.channel = 33;
        sim::SimStation stationB(b);
        QVERIFY(stationB.Start());
        h.combo("portCombo")->setCurrentIndex(-1);
        h.combo("portCombo")->setEditText(QString::fromStdString(stationB.DevicePath()));
        h.button("openButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2 &&
                                     !h.config()->dialogueBusy(),
                                 kConnectWaitMs);
        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("33"));
        h.button("openButton")->click();
        h.releaseWindow().reset(); // closes B's port before B goes
    }

    void aRestartTakesTheValuesAwayUntilReadAgain()
    {
        Harness h;
        QVERIFY(h.connectAndReadBack());
        h.station()->Restart();
        QTRY_VERIFY_WITH_TIMEOUT(!h.button("setButton")->isEnabled() &&
                                     h.edit("channelEdit")->text().isEmpty(),
                                 kConnectWaitMs);
        // The login after the restart reads the station again.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2 &&
                                     h.button("setButton")->isEnabled(),
                                 kConnectWaitMs);
        QVERIFY(!h.edit("channelEdit")->text().isEmpty());
    }

    void readButtonReadsTheStationAgain()
    {
        Harness h;
        QVERIFY(!h.button("readButton")->isEnabled());
        QVERIFY(h.connectAndReadBack());
        QVERIFY(h.button("readButton")->isEnabled());
        const int asked = h.stationLines(QStringLiteral("get 4")).size();
        h.button("readButton")->click();
        QVERIFY(!h.button("readButton")->isEnabled());
        QVERIFY(!h.button("setButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2 &&
                                     !h.config()->dialogueBusy(),
                                 kDialogueWaitMs);
        QCOMPARE(h.stationLines(QStringLiteral("get 4")).size(), asked + 1);
        QVERIFY(h.button("setButton")->isEnabled());
    }

    void valueOutsideTheListsSelectsNothingAndSetRefuses()
    {
        sim::SimOptions odd = QuickStation();
        odd.values.returnVolume = 55;
        Harness h(odd);
        QVERIFY(h.connectAndReadBack());
        QCOMPARE(h.combo("returnVolumeCombo")->currentIndex(), -1);
        TakeMessages();
        h.button("setButton")->click();
        const std::vector<SMessage> said = TakeMessages();
        QCOMPARE(said.size(), size_t(1));
        QVERIFY2(said[0].text.contains(QStringLiteral("返送功能")), qPrintable(said[0].text));
        QTest::qWait(50);
        QVERIFY(h.stationLines(QStringLiteral("set ")).isEmpty());

        ChooseItem(h.combo("returnVolumeCombo"), 6);
        h.button("setButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral(" 配置成功！")),
                                 kDialogueWaitMs);
        QCOMPARE(h.station()->Values().returnVolume, 60);
    }

    void verifyAfterWriteListsAndMarksWhatDiffers()
    {
        sim::SimOptions stubborn = QuickStation();
        stubborn.ignoreSetParams = {4}; // acknowledges a new channel, keeps the old
        StartFreshLogFile();
        Harness h(stubborn);
        QVERIFY(h.connectAndReadBack());
        auto* verify = h.config()->findChild<QCheckBox*>(QStringLiteral("verifyCheck"));
        verify->setChecked(true);
        h.edit("channelEdit")->setText(QStringLiteral("44"));
        ChooseItem(h.combo("powerCombo"), 4);
        h.button("setButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral("校验失败")),
                                 kDialogueWaitMs);
        QVERIFY2(h.configLog().contains(QStringLiteral("频道：写入 44，读回")),
                 qPrintable(h.configLog()));
        QCOMPARE(h.config()->markedControls(), QStringList{QStringLiteral("channelEdit")});
        QCOMPARE(h.station()->Values().powerLevel, 4);
        // The status line says it as a failure until the next read.
        auto* status = h.config()->findChild<QLabel*>(QStringLiteral("statusLine"));
        QVERIFY(status->property("failed").toBool());
        QVERIFY2(status->text().contains(QStringLiteral("校验失败：1 项设置与写入的不同（频道）")),
                 qPrintable(status->text()));
        // The day's log keeps the outcome as one warning, as the command line's does.
        QFile file(QString::fromStdString(LogFilePath()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(file.readAll());
        QVERIFY2(logged.contains(QStringLiteral(
                     "[WARNING ]: 校验失败：1 项设置与写入的不同：频道：写入 44，读回")),
                 qPrintable(logged));
        h.button("readButton")->click();
        QVERIFY(!status->property("failed").toBool());
        QVERIFY(!status->text().contains(QStringLiteral("校验失败")));
        // The check box is remembered for the next run.
        QVERIFY(QSettings().value(QStringLiteral("settings/verifyAfterWrite")).toBool());
        Harness later(std::nullopt, false);
        QVERIFY(later.config()->findChild<QCheckBox*>(QStringLiteral("verifyCheck"))->isChecked());
    }

    void profilesGoBothWaysBetweenWindowAndCommandLine()
    {
        QTemporaryDir dir;
        sim::SimOptions options = QuickStation();
        options.values.channel = 21;
        options.values.powerLevel = 1;
        Harness h(options);
        QVERIFY(h.connectAndReadBack());

        // Saved in the window: taken by qlxbs-cli write --profile.
        h.edit("channelEdit")->setText(QStringLiteral("57"));
        const QString saved = dir.filePath(QStringLiteral("saved.json"));
        h.config()->setProfileChooser(&chooseProfile);
        chosenProfile = saved;
        h.button("saveProfileButton")->click();
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(json.value(QStringLiteral("channel")).toInt(), 57);
        QCOMPARE(json.value(QStringLiteral("family")).toString(), QStringLiteral("QLX-BS"));
        const SCliRun write =
            runCli({QStringLiteral("write"), QStringLiteral("--simulate"),
                    QStringLiteral("QLX-BS:2334"), QStringLiteral("--profile"), saved});
        QVERIFY2(write.exitCode == 0, write.err.constData());

        // Printed by qlxbs-cli read --json: loaded in the window, marked,
        // written only by Set.
        const SCliRun read = runCli({QStringLiteral("read"), QStringLiteral("--simulate"),
                                     QStringLiteral("QLX-BS:2334"), QStringLiteral("--json")});
        QVERIFY2(read.exitCode == 0, read.err.constData());
        const QString printed = dir.filePath(QStringLiteral("printed.json"));
        QFile out(printed);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(read.out);
        out.close();
        chosenProfile = printed;
        h.button("loadProfileButton")->click();
        QTRY_VERIFY(h.configLog().contains(QStringLiteral("已载入配置 printed.json")));
        const QJsonObject loaded = QJsonDocument::fromJson(read.out).object();
        QCOMPARE(h.edit("channelEdit")->text(),
                 QString::number(loaded.value(QStringLiteral("channel")).toInt()));
        QVERIFY(h.config()->markedControls().contains(QStringLiteral("channelEdit")));
        QVERIFY(h.config()->markedControls().contains(QStringLiteral("powerCombo")));
        QVERIFY(h.stationLines(QStringLiteral("set ")).isEmpty());
        QCOMPARE(h.config()->model().ValuesFrom(), ui::EValuesFrom::kProfile);
        h.button("setButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral(" 配置成功！")),
                                 kDialogueWaitMs);
        QCOMPARE(h.station()->Values().channel, loaded.value(QStringLiteral("channel")).toInt());

        // A bad profile is refused, naming the member, and changes nothing.
        const QString bad = dir.filePath(QStringLiteral("bad.json"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write("{\"channel\": 95}");
        badFile.close();
        TakeMessages();
        const QString before = h.edit("channelEdit")->text();
        QVERIFY(!h.config()->loadProfile(bad));
        const std::vector<SMessage> said = TakeMessages();
        QCOMPARE(said.size(), size_t(1));
        QVERIFY2(said[0].text.contains(QStringLiteral("channel")), qPrintable(said[0].text));
        QCOMPARE(h.edit("channelEdit")->text(), before);
    }

    void qtsOwnDialogsSpeakChinese()
    {
        QVERIFY(ui::InstallChineseTranslations(*QCoreApplication::instance()) >= 1);
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }

    void firstStartFitsASmallScreenAndTheSizeIsRemembered()
    {
        Harness h(std::nullopt);
        // 1366 x 768 at 125 % leaves 1092 x 614 logical pixels, less a panel.
        const QSize least = h.window().minimumSizeHint();
        QVERIFY2(least.width() <= 1092 && least.height() <= 560,
                 qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
        QVERIFY(h.window().height() <= 600);
        h.window().resize(900, 590);
        h.window().close();
        Harness later(std::nullopt, false);
        QCOMPARE(later.window().size(), QSize(900, 590));
    }
};

QTEST_MAIN(PageGuardsTest)
#include "page_guards_test.moc"
