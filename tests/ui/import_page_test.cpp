// The import page: when its buttons can be used, choosing the file, and a
// replay against the connected station shown in its pane.
#include "ui_harness.h"

#include "protocol/notify.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace qlx;
using namespace qlx::uitest;

namespace
{

SNotification note(int code, int flag = 0, const char* text = "")
{
    SNotification made;
    made.code = code;
    made.flag = flag;
    made.text = text;
    return made;
}

QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return file.fileName();
}

QString chosenFile;
QString offeredFolder;
QString chooseRecorded(QWidget*, const QString& folder)
{
    offeredFolder = folder;
    return chosenFile;
}

} // namespace

class ImportPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    void buttonsFollowThePortAndTheDialogues()
    {
        ui::ImportPage page;
        auto* browse = page.findChild<QPushButton*>(QStringLiteral("browseButton"));
        auto* start = page.findChild<QPushButton*>(QStringLiteral("importButton"));
        auto* path = page.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
        // A script can be chosen before any port is open; only the replay
        // needs the station.
        QVERIFY(browse->isEnabled());
        QVERIFY(!start->isEnabled());
        QVERIFY(path->isEnabled());

        // 导入 waits for a script too, and says what it waits for.
        page.handleNotification(note(WM_IMP_ENABLE, 1));
        QVERIFY(!start->isEnabled());
        QCOMPARE(start->toolTip(), QStringLiteral("请先按“打开”选择配置文件"));
        path->setText(QStringLiteral("station.txt"));
        QVERIFY(browse->isEnabled());
        QVERIFY(start->isEnabled());
        QCOMPARE(start->toolTip(), QString());
        page.handleNotification(note(WM_DLG_STARTED, kDialogueReadBack));
        QVERIFY(browse->isEnabled());
        QVERIFY(!start->isEnabled());
        QVERIFY(path->isEnabled());
        page.handleNotification(note(WM_DLG_ENDED, kDialogueReadBack));
        QVERIFY(start->isEnabled());
        page.handleNotification(note(WM_IMP_ENABLE, 0));
        QVERIFY(browse->isEnabled());
        QVERIFY(!start->isEnabled());
        // A dialogue that ends after the port closed leaves them off.
        page.handleNotification(note(WM_DLG_STARTED, kDialogueImport));
        page.handleNotification(note(WM_DLG_ENDED, kDialogueImport));
        QVERIFY(!start->isEnabled());
    }

    void paneKeepsEveryTextWithoutStamps()
    {
        ui::ImportPage page;
        page.handleNotification(note(WM_IMP_APPENDLOG, 0, "连接成功！\r\n"));
        page.handleNotification(note(WM_IMP_APPENDLOG, 0, "配置成功----write set 4 20\n\r\n"));
        page.handleNotification(note(WM_IMP_APPENDLOG, 0, "文件无法打开\r\n"));
        QCOMPARE(page.findChild<QPlainTextEdit*>(QStringLiteral("logPane"))->toPlainText(),
                 QStringLiteral("连接成功！\n配置成功----write set 4 20\n文件无法打开\n"));
    }

    void browseFillsOrEmptiesThePathAndRemembersTheFolder()
    {
        ForgetRememberedSettings();
        ui::ImportPage page;
        page.setFileChooser(&chooseRecorded);
        auto* browse = page.findChild<QPushButton*>(QStringLiteral("browseButton"));
        chosenFile = QStringLiteral("/tmp/scripts/station.txt");
        browse->click();
        QCOMPARE(page.scriptPath(), chosenFile);
        QCOMPARE(offeredFolder, QString());
        chosenFile.clear(); // the operator cancels
        browse->click();
        QCOMPARE(page.scriptPath(), QString());
        // The folder of the last script is offered first, also in a new run.
        ui::ImportPage later;
        later.setFileChooser(&chooseRecorded);
        later.findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
        QCOMPARE(offeredFolder, QStringLiteral("/tmp/scripts"));
        QVERIFY(ui::ImportPage::scriptFileFilter().startsWith(
            QStringLiteral("对讲机配置文件 (*.txt);;")));
    }

    void replayIsShownInThePane()
    {
        QTemporaryDir dir;
        // A "%" in the path reaches the replay as it stands.
        const QString script = writeScript(dir, QStringLiteral("station%d%s.txt"),
                                           "write set 4 20\nread channel to\n"
                                           "write get 1\nread nothing like it\n"
                                           "write set 110 3\nread power level\n");
        Harness h;
        QVERIFY(h.connectAndReadBack());
        QVERIFY(h.importLog().contains(QStringLiteral("检测到设备开机，版本2.334，尝试连接...\n")));
        QVERIFY(h.importLog().contains(QStringLiteral("连接成功！\n")));

        h.importPath()->setText(script);
        QTRY_VERIFY(h.importButton("importButton")->isEnabled());
        h.importButton("importButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.importLog().contains(QStringLiteral("导入结束")),
                                 kDialogueWaitMs);
        const QString pane = h.importLog();
        // Each replay is framed: a start line with the time and the script's
        // name (not its folders), then a summary.
        const QRegularExpression framed(
            QStringLiteral("\\d\\d:\\d\\d:\\d\\d 开始导入 station%d%s.txt\n"
                           "配置成功----write set 4 20\n"
                           "配置失败----write get 1\n"
                           "    期望“nothing like it”，收到“[^\n]+”\n"
                           "配置成功----write set 110 3\n"
                           "导入结束：发送 3 行，成功 2 对，失败 1 对\n$"));
        QVERIFY2(framed.match(pane).hasMatch(), qPrintable(pane));
        QVERIFY(!pane.contains(dir.path()));
        QCOMPARE(h.import()->statusText(), QStringLiteral("导入结束：发送 3 行，1 对失败"));
        // A failed pair makes the status line stand out, as a failure does on
        // the settings page.
        const auto* statusLine = h.import()->findChild<QLabel*>(QStringLiteral("statusLine"));
        QVERIFY(statusLine != nullptr);
        QVERIFY(statusLine->property("failed").toBool());
        QVERIFY(statusLine->styleSheet().contains(QStringLiteral("#a40000")));
        // The settings page reads the station again after lines were sent.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2,
                                 kDialogueWaitMs);
        QTRY_COMPARE(h.edit("channelEdit")->text(), QStringLiteral("20"));
        QVERIFY(h.button("setButton")->isEnabled());
        QCOMPARE(h.station()->Values().channel, 20);
        QCOMPARE(h.station()->Values().powerLevel, 3);

        // A script that cannot be read is named on the status line.
        QTRY_VERIFY_WITH_TIMEOUT(h.importButton("importButton")->isEnabled(), kDialogueWaitMs);
        h.importPath()->setText(dir.filePath(QStringLiteral("no-such.txt")));
        h.importButton("importButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(h.importLog().endsWith(QStringLiteral("文件无法打开\n")),
                                 kDialogueWaitMs);
        QVERIFY(h.importLog().contains(QStringLiteral("开始导入 no-such.txt\n文件无法打开")));
        QTRY_COMPARE(h.import()->statusText(), QStringLiteral("文件无法打开：no-such.txt"));
        QVERIFY(h.importLog().startsWith(pane)); // earlier texts stay
        // A closed port does not leave the station's 连接成功 as the last word.
        QTRY_VERIFY_WITH_TIMEOUT(h.button("openButton")->isEnabled(), kDialogueWaitMs);
        h.button("openButton")->click();
        QTRY_VERIFY(h.importLog().endsWith(QStringLiteral("端口已关闭\n")));
        QVERIFY(!h.importButton("importButton")->isEnabled());
        QVERIFY(!statusLine->property("failed").toBool());
    }

    // Changes typed on the settings page and not written are not thrown
    // away by the read-back after a replay without asking; the default
    // answer keeps them and sends nothing.
    void unwrittenChangesAreAskedAboutBeforeAReplay()
    {
        QTemporaryDir dir;
        const QString script =
            writeScript(dir, QStringLiteral("one.txt"), "write set 4 20\nread channel to\n");
        Harness h;
        QVERIFY(h.connectAndReadBack());
        h.importPath()->setText(script);
        h.edit("channelEdit")->setText(QStringLiteral("44"));
        TakeMessages();
        QTRY_VERIFY(h.importButton("importButton")->isEnabled());
        h.importButton("importButton")->click();
        std::vector<SMessage> said = TakeMessages();
        QCOMPARE(said.size(), size_t(1));
        QVERIFY2(said[0].text.contains(QStringLiteral("尚未写入")), qPrintable(said[0].text));
        QTest::qWait(100);
        QVERIFY(!h.importLog().contains(QStringLiteral("开始导入")));
        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("44"));

        AnswerQuestions(true);
        h.importButton("importButton")->click();
        AnswerQuestions(false);
        QCOMPARE(TakeMessages().size(), size_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(h.importLog().contains(QStringLiteral("导入结束")),
                                 kDialogueWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(h.edit("channelEdit")->text(), QStringLiteral("20"),
                                  kDialogueWaitMs);
    }
};

QTEST_MAIN(ImportPageTest)
#include "import_page_test.moc"
