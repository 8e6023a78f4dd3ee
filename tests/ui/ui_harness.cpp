/*
 * Prepares the test process once, then gives each test a main window and, if asked, a simulated
 * station it can connect to. The scratch folder, recorded messages and preset answers are
 * function-local statics, so they outlast a single Harness. InitUiTests has to run before the
 * first Harness, because it redirects the settings, writes the catalogues and installs the message
 * hooks. After that a test works the pages' own widgets and reads back the log panes, the messages
 * and the station's received lines.
 */
#include "ui_harness.h"

#include "diag/log.h"
#include "link/serial.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace qlx::uitest
{
namespace
{

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::vector<SMessage>& messages()
{
    static std::vector<SMessage> recorded;
    return recorded;
}

bool& questionAnswer()
{
    static bool answer = false;
    return answer;
}

int& choiceAnswer()
{
    static int answer = -1;
    return answer;
}

// Both %1 marks take the same brand name, since arg() replaces each occurrence of the lowest mark:
// family 2 gives two rows that begin "0,通用并口-F2,GPIO".
void writeCatalogue(int family)
{
    const QString first = QStringLiteral("通用并口-F%1").arg(family);
    const QString text = QStringLiteral("0,%1,GPIO,0,并口通断,GPIO-A,0,0\n"
                                        "0,%1,GPIO,1,并口电平,GPIO-B,0,1\n"
                                        "1,品牌甲,BrandA,0,甲型一,A1,1,0\n"
                                        "1,品牌甲,BrandA,1,甲型二,A2,2,1\n"
                                        "2,品牌乙,BrandB,0,乙型一,B1,3,0\n")
                             .arg(first);
    QFile file(QString::fromStdString(CataloguePath(family)));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

} // namespace

void InitUiTests()
{
    QApplication::setApplicationName(QStringLiteral("QlxBsUserCfg"));
    // What the window remembers goes to the scratch folder, never to the
    // user's own settings.
    QApplication::setOrganizationName(QStringLiteral("qlxbs-tests"));
    // A QSettings made without arguments, as in ForgetRememberedSettings, uses this format;
    // setPath below redirects only INI files, so both calls are needed to stay in the scratch
    // folder.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       scratch().filePath(QStringLiteral("settings")));
    LogSetFolder(scratch().filePath(QStringLiteral("log")).toStdString());
    LogInit("QlxBsUserCfg");

    for (int family = 0; family <= 2; ++family)
        writeCatalogue(family);

    RecordMessageBoxes(true);
}

// The hooks read the shared answers when a box comes up, so an answer set after this call still
// counts. Switching recording off leaves earlier messages in the list.
void RecordMessageBoxes(bool record)
{
    if (!record) {
        ui::SetMessageHook({});
        ui::SetQuestionHook({});
        ui::SetChoiceHook({});
        return;
    }
    ui::SetMessageHook([](QWidget*, QMessageBox::Icon icon, const QString& text) {
        messages().push_back({icon, text});
    });
    ui::SetQuestionHook([](QWidget*, const QString& text) {
        messages().push_back({QMessageBox::Question, text});
        return questionAnswer();
    });
    ui::SetChoiceHook([](QWidget*, const QString& text, const QStringList&, int defaultIndex) {
        messages().push_back({QMessageBox::Question, text});
        // Zero is the first button, so a negative number stands for the default: with defaultIndex
        // 1, an answer of -1 returns 1 and an answer of 0 returns 0.
        return choiceAnswer() < 0 ? defaultIndex : choiceAnswer();
    });
}

SLinkTimings UiTestTimings()
{
    SLinkTimings fast;
    fast.bytePauseMs = 1;
    fast.byteWriteTimeoutMs = 100;
    fast.readCycleMs = 200;
    fast.interByteGapMs = 30;
    fast.takeWaitMs = 400;
    return fast;
}

void StartFreshLogFile()
{
    static int folders = 0;
    LogClose();
    LogSetFolder(scratch().filePath(QStringLiteral("log-%1").arg(++folders)).toStdString());
    LogInit("QlxBsUserCfg");
}

sim::SimOptions QuickStation(int family, const std::string& version)
{
    sim::SimOptions options;
    options.family = family;
    options.version = version;
    options.powerOnDelayMs = 30;
    options.replyDelayMs = 5;
    return options;
}

std::string CataloguePath(int family)
{
    return scratch().filePath(QStringLiteral("catalogue-%1.txt").arg(family)).toStdString();
}

std::vector<SMessage> TakeMessages()
{
    std::vector<SMessage> taken;
    taken.swap(messages());
    return taken;
}

void AnswerQuestions(bool yes)
{
    questionAnswer() = yes;
}

void AnswerChoices(int index)
{
    choiceAnswer() = index;
}

// Clears whatever store the default QSettings points at, which is the scratch folder only once
// InitUiTests has set names, format and path.
void ForgetRememberedSettings()
{
    QSettings().clear();
}

Harness::Harness(std::optional<sim::SimOptions> station, bool forget,
                 std::function<std::string(int family)> cataloguePath, QStringList workerOptions)
{
    if (forget)
        ForgetRememberedSettings();
    // The answers are shared statics and may still hold an earlier test's choice; a test therefore
    // sets its own after building the Harness, not before.
    AnswerQuestions(false);
    AnswerChoices(-1);
    ui::MainWindow::Options options;
    options.configPage.watchPorts = false;
    options.configPage.linkTimings = UiTestTimings();
    options.productionPage.watchPorts = false;
    options.productionPage.workerOptions = std::move(workerOptions);
    options.configPage.cataloguePath =
        cataloguePath ? std::move(cataloguePath) : [](int family) { return CataloguePath(family); };
    if (station) {
        m_station = std::make_unique<sim::SimStation>(*station);
        std::string error;
        if (!m_station->Start(&error))
            std::fprintf(stderr, "simulated station: %s\n", error.c_str());
        SSerInfo entry;
        entry.path = m_station->DevicePath();
        // For "/dev/pts/5" the last slash is at index 8, so the name is "5"; without a slash, npos
        // + 1 wraps to 0 and the whole path is kept.
        entry.comName = entry.path.substr(entry.path.rfind('/') + 1);
        entry.displayName = "模拟基站 QLX-BS (" + entry.path + ")";
        entry.deviceText = "模拟基站 QLX-BS";
        options.configPage.fixedPorts.push_back(entry);
    }
    m_window = std::make_unique<ui::MainWindow>(std::move(options));
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
}

// Messages go last, so that one recorded while the window closes does not reach the next test.
// After releaseWindow() the first reset does nothing and the caller decides when the window goes.
Harness::~Harness()
{
    m_window.reset(); // closes the link before the station goes away
    m_station.reset();
    TakeMessages();
}

QComboBox* Harness::combo(const char* name)
{
    return config()->findChild<QComboBox*>(QString::fromLatin1(name));
}

QLineEdit* Harness::edit(const char* name)
{
    return config()->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QPushButton* Harness::button(const char* name)
{
    return config()->findChild<QPushButton*>(QString::fromLatin1(name));
}

QPushButton* Harness::importButton(const char* name)
{
    return import()->findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* Harness::importPath()
{
    return import()->findChild<QLineEdit*>(QStringLiteral("pathEdit"));
}

QString Harness::configLog()
{
    return config()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"))->toPlainText();
}

QString Harness::importLog()
{
    return import()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"))->toPlainText();
}

void Harness::clickOpen()
{
    combo("portCombo")->setCurrentIndex(0);
    button("openButton")->click();
}

// The wait keeps the event loop running, so the page goes on working meanwhile. The result line
// alone is not enough: the dialogue must also be free again.
bool Harness::connectAndReadBack()
{
    clickOpen();
    return QTest::qWaitFor(
        [this] {
            // A read that left settings out or found values the page cannot
            // take is a read that ended all the same.
            return configLog().contains(
                       QRegularExpression(QStringLiteral("获取配置(成功|不完整)"))) &&
                   !config()->dialogueBusy();
        },
        kConnectWaitMs);
}

QStringList Harness::stationLines(const QString& prefix)
{
    QStringList lines;
    if (!m_station)
        return lines;
    for (const sim::SimLine& line : m_station->ReceivedLines()) {
        const QString text = QString::fromStdString(line.text);
        // The prefix is tested before trimming, so a leading blank would count: "set 4 20\r"
        // matches "set " and comes back as "set 4 20".
        if (text.startsWith(prefix))
            lines << text.trimmed();
    }
    return lines;
}

// setCurrentIndex called from code does not emit activated, so it is emitted by hand, after the
// index has changed and even when that index was already current.
void ChooseItem(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int k = 0; k < combo->count(); ++k)
        items << combo->itemText(k);
    return items;
}

} // namespace qlx::uitest
