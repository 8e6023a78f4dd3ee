// The window from the keyboard and for screen readers: access keys, the
// settings page's shortcut keys, where the focus goes, the tab order of each
// page, the names a screen reader reads, the status line's announcements, and
// the lists' widths on a wide screen.
#include "ui_harness.h"

#include "ui/message_box.h"
#include "ui/production_page.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleBridgePlugin>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtPlugin>

#include <utility>
#include <vector>

using namespace qlx;
using namespace qlx::uitest;
using qlx::ui::AskChoice;
using qlx::ui::AskQuestion;

// What a screen reader's bridge is told. The offscreen platform runs no
// assistive technology, so Qt hands every event to the bridges it loaded;
// this one, built into the test, keeps them.
struct SHeardEvent {
    const QObject* object = nullptr;
    QAccessible::Event type = QAccessible::InvalidEvent;
};

static std::vector<SHeardEvent>& HeardEvents()
{
    static std::vector<SHeardEvent> events;
    return events;
}

class RecordingBridge : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override
    {
        HeardEvents().push_back({event->object(), event->type()});
    }
};

class RecordingBridgePlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "recording_bridge.json")

public:
    QAccessibleBridge* create(const QString&) override { return new RecordingBridge; }
};

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

namespace
{

QTabWidget* tabs(Harness& h)
{
    return h.window().findChild<QTabWidget*>(QStringLiteral("tabWidget"));
}

QWidget* page(Harness& h, int index)
{
    return tabs(h)->widget(index);
}

template <typename T = QWidget> T* child(QWidget* parent, const QString& name)
{
    return parent->findChild<T*>(name);
}

bool focusIsIn(const QWidget* widget)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && (focused == widget || widget->isAncestorOf(focused));
}

QString focusName()
{
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() + QStringLiteral(" (") +
                         QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(')')
                   : QStringLiteral("nothing");
}

// A key used twice on `page` (its buttons, its labels' buddies and its
// frames' first controls) or also
// by the window's menu; "" when every key is used once.
QString accessKeyClash(Harness& h, QWidget* page)
{
    QMap<QString, QString> seen;
    const auto take = [&seen](const QString& text, const QString& owner) -> QString {
        const QString key = QKeySequence::mnemonic(text).toString();
        if (key.isEmpty())
            return {};
        if (seen.contains(key))
            return key + QStringLiteral(": ") + seen[key] + QStringLiteral(", ") + owner;
        seen[key] = owner;
        return {};
    };
    for (const QAction* action : h.window().menuButton()->menu()->actions())
        take(action->text(), QStringLiteral("menu"));
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (QString clash = take(button->text(), button->objectName()); !clash.isEmpty())
            return clash;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (QString clash = take(label->text(), label->objectName()); !clash.isEmpty())
            return clash;
    for (const QGroupBox* group : page->findChildren<QGroupBox*>())
        if (QString clash = take(group->title(), group->objectName()); !clash.isEmpty())
            return clash;
    return {};
}

// What the profile chooser was asked since the last reset: 1 save, 2 load.
std::vector<int> chooserCalls;
QString recordChooser(QWidget*, bool save, const QString&)
{
    chooserCalls.push_back(save ? 1 : 2);
    return {}; // cancelled
}

// Presses Tab until the focus reaches `target`, as the operator would; false
// when a whole round of the window does not reach it.
bool tabTo(QWidget* target)
{
    for (int k = 0; k < 60; ++k) {
        if (QApplication::focusWidget() == target)
            return true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// A key on whatever has the focus, as the keyboard sends it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Replaces the text of the focused edit by typing.
void typeOver(const QString& text)
{
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// The colours of a widget's leftmost column of pixels, where its frame is.
QList<QRgb> leftEdge(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    QList<QRgb> edge;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        edge << image.pixel(0, y);
    return edge;
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitUiTests(); }

    void accessKeysAreThereAndUsedOncePerPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("常规设置") << 0 << QStringList{"openButton",        "refreshButton",
                                                      "readButton",        "saveProfileButton",
                                                      "loadProfileButton", "verifyCheck",
                                                      "setButton"};
        QTest::newRow("导入配置") << 1 << QStringList{"browseButton", "importButton"};
        QTest::newRow("批量配置") << 2 << QStringList{"addPortButton", "refreshButton",
                                                      "profileButton", "noOverrideRadio",
                                                      "channelRadio",  "planRadio",
                                                      "planButton",    "startButton",
                                                      "stopButton",    "exportButton"};
    }

    void accessKeysAreThereAndUsedOncePerPage()
    {
        QFETCH(int, index);
        QFETCH(QStringList, named);
        Harness h;
        for (const QString& name : named) {
            auto* button = child<QAbstractButton>(page(h, index), name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(!QKeySequence::mnemonic(button->text()).isEmpty(),
                     qPrintable(name + QStringLiteral(": ") + button->text()));
        }
        const QString clash = accessKeyClash(h, page(h, index));
        QVERIFY2(clash.isEmpty(), qPrintable(clash));
    }

    // Each way of opening the port from the keyboard opens it, and leaves
    // the focus where one more key press cannot close it again: the log
    // pane while the settings are read, then the first setting.
    void openingFromTheKeyboardMovesTheFocusOffTheCloseButton_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Enter in the port box") << 0;
        QTest::newRow("Alt+O") << 1;
        QTest::newRow("Space on 打开端口") << 2;
    }

    void openingFromTheKeyboardMovesTheFocusOffTheCloseButton()
    {
        QFETCH(int, way);
        Harness h;
        QComboBox* ports = h.combo("portCombo");
        QPushButton* open = h.button("openButton");
        // The window opens with the focus in the port box.
        QTRY_VERIFY2(focusIsIn(ports), qPrintable(focusName()));
        ports->setCurrentIndex(0);
        switch (way) {
        case 0:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        case 1:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
            break;
        case 2:
            open->setFocus(Qt::TabFocusReason);
            QTest::keyClick(open, Qt::Key_Space);
            break;
        }
        // An access key presses its button a moment later, as a click would.
        QTRY_VERIFY(h.config()->portOpen());
        QCOMPARE(open->text(), QStringLiteral("关闭端口(&C)"));
        QVERIFY2(QApplication::focusWidget() != open, qPrintable(focusName()));
        QVERIFY2(focusIsIn(child(h.config(), QStringLiteral("logPane"))), qPrintable(focusName()));
        const QString clash = accessKeyClash(h, h.config());
        QVERIFY2(clash.isEmpty(), qPrintable(clash));

        QTRY_VERIFY_WITH_TIMEOUT(h.button("setButton")->isEnabled(), kConnectWaitMs);
        QVERIFY2(focusIsIn(h.edit("channelEdit")), qPrintable(focusName()));
        // The channel the station gave is selected: what is typed replaces it.
        QVERIFY(!h.edit("channelEdit")->text().isEmpty());
        QCOMPARE(h.edit("channelEdit")->selectedText(), h.edit("channelEdit")->text());
        QTest::keyClicks(h.edit("channelEdit"), QStringLiteral("44"));
        QCOMPARE(h.edit("channelEdit")->text(), QStringLiteral("44"));
        // A second Alt+O does not close the port.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        QVERIFY(h.config()->portOpen());
    }

    // The channel box takes only what a channel can be typed as: digits,
    // two of them at most. What the station reported is shown as it stands.
    void channelBoxTakesOnlyWhatAChannelCanBe()
    {
        Harness h;
        QVERIFY(h.connectAndReadBack());
        QLineEdit* channel = h.edit("channelEdit");
        const struct {
            const char* typed;
            const char* shown;
        } cases[] = {{"1244", "12"}, {"95", "95"}, {"9a5", "95"}, {"-3", "3"}, {" 7", "7"}};
        for (const auto& typing : cases) {
            channel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(channel, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(channel, QString::fromUtf8(typing.typed));
            QVERIFY2(channel->text() == QString::fromUtf8(typing.shown),
                     qPrintable(QString::fromUtf8(typing.typed) + QStringLiteral(" -> ") +
                                channel->text()));
        }
        channel->setText(QStringLiteral("123"));
        QCOMPARE(channel->text(), QStringLiteral("123"));
    }

    // Each log pane shows that it has the focus, by the frame a focused
    // field has in the window's style, and shows it no longer once Tab
    // has moved on.
    void logPanesShowTheFocus_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("常规设置") << 0;
        QTest::newRow("导入配置") << 1;
    }

    void logPanesShowTheFocus()
    {
        QFETCH(int, index);
        Harness h;
        tabs(h)->setCurrentIndex(index);
        auto* pane = child<QPlainTextEdit>(page(h, index), QStringLiteral("logPane"));
        QVERIFY(pane);
        const QList<QRgb> unfocused = leftEdge(pane);
        pane->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pane->hasFocus());
        const QList<QRgb> focused = leftEdge(pane);
        QVERIFY2(focused != unfocused, "the pane's frame does not change with the focus");
        QTest::keyClick(pane, Qt::Key_Tab, Qt::ControlModifier);
        QTRY_VERIFY(!pane->hasFocus());
        QCOMPARE(leftEdge(pane), unfocused);
    }

    // The buttons of a question carry access keys by place, as the system's
    // boxes do (是(Y), 否(N), 取消): Alt with the letter answers the box.
    void messageBoxButtonsAnswerByAccessKey_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        const QStringList two{"停止并关闭", "继续运行"};
        const QStringList twoShown{"停止并关闭(&Y)", "继续运行(&N)"};
        const QStringList three{"完成正在写入的基站后停止", "立即停止", "继续运行"};
        const QStringList threeShown{"完成正在写入的基站后停止(&Y)", "立即停止(&N)",
                                     "继续运行(&C)"};
        QTest::newRow("question, Alt+Y") << two << twoShown << int(Qt::Key_Y) << 0;
        QTest::newRow("question, Alt+N") << two << twoShown << int(Qt::Key_N) << 1;
        QTest::newRow("choice, Alt+Y") << three << threeShown << int(Qt::Key_Y) << 0;
        QTest::newRow("choice, Alt+N") << three << threeShown << int(Qt::Key_N) << 1;
        QTest::newRow("choice, Alt+C") << three << threeShown << int(Qt::Key_C) << 2;
    }

    void messageBoxButtonsAnswerByAccessKey()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, shown);
        QFETCH(int, key);
        QFETCH(int, answer);
        Harness h;
        RecordMessageBoxes(false);
        QStringList texts;
        bool pressed = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || pressed)
                return;
            pressed = true;
            for (const QAbstractButton* button : box->buttons())
                texts << button->text();
            box->activateWindow();
            QTest::keyClick(box, static_cast<Qt::Key>(key), Qt::AltModifier);
        });
        // A key that presses nothing would leave the box open for good.
        bool leftOpen = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&leftOpen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                leftOpen = true;
                box->done(-1);
            }
        });
        guard.start(5000);
        poll.start();
        const int chosen =
            buttons.size() == 2
                ? (AskQuestion(&h.window(), QStringLiteral("问题"), buttons[0], buttons[1]) ? 0 : 1)
                : AskChoice(&h.window(), QStringLiteral("问题"), buttons, 2, 2);
        poll.stop();
        RecordMessageBoxes(true);
        texts.sort();
        QStringList expected = shown;
        expected.sort();
        QCOMPARE(texts, expected);
        QVERIFY2(!leftOpen, "the access key pressed no button");
        QCOMPARE(chosen, answer);
    }

    // The whole day's work from the keyboard alone, twice in a row: open and
    // read, change the channel and write it, replay a script, close the port,
    // and a production run on the same station, stopped once it is done.
    void keyboardAloneReadsWritesImportsAndRunsTwice()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("script.txt"));
        const QString profile = dir.filePath(QStringLiteral("profile.json"));
        for (const auto& [path, text] :
             {std::pair{script, QByteArray("write set 4 20\nread channel to\n")},
              std::pair{profile, QByteArray("{\"sceneLevel\": 3}\n")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        Harness h(QuickStation(), true, {}, {QStringLiteral("--fast-link")});
        StartFreshLogFile();
        ui::ProductionPage* production = h.window().productionPage();
        const QString device = QString::fromStdString(h.station()->DevicePath());
        QTRY_VERIFY2(focusIsIn(h.combo("portCombo")), qPrintable(focusName()));

        for (int round = 1; round <= 2; ++round) {
            const QString channel = QString::number(30 + round);
            // Read: the port's access key, then the channel is ready to type over.
            QCOMPARE(tabs(h)->currentIndex(), 0);
            press(Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY_WITH_TIMEOUT(h.button("setButton")->isEnabled(), kConnectWaitMs);
            QTRY_VERIFY2(focusIsIn(h.edit("channelEdit")), qPrintable(focusName()));
            QTest::keyClicks(QApplication::focusWidget(), channel);
            QCOMPARE(h.edit("channelEdit")->text(), channel);
            // Write.
            const int written = h.configLog().count(QStringLiteral("配置成功！"));
            press(Qt::Key_S, Qt::AltModifier);
            QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("配置成功！")) > written &&
                                         !h.config()->dialogueBusy(),
                                     kDialogueWaitMs);
            QCOMPARE(h.station()->Values().channel, channel.toInt());

            // Import, on the next tab.
            press(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(tabs(h)->currentIndex(), 1);
            QVERIFY2(tabTo(h.importPath()), qPrintable(focusName()));
            typeOver(script);
            const int imported = h.importLog().count(QStringLiteral("导入结束"));
            QTRY_VERIFY(h.importButton("importButton")->isEnabled());
            press(Qt::Key_I, Qt::AltModifier);
            QTRY_VERIFY_WITH_TIMEOUT(h.importLog().count(QStringLiteral("导入结束")) > imported,
                                     kDialogueWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!h.config()->dialogueBusy(), kDialogueWaitMs);
            QCOMPARE(h.station()->Values().channel, 20);

            // Back to the settings page to close the port for the run.
            press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(tabs(h)->currentIndex(), 0);
            press(Qt::Key_C, Qt::AltModifier);
            QTRY_VERIFY(!h.config()->portOpen());

            // A production run on the station's port.
            press(Qt::Key_Tab, Qt::ControlModifier);
            press(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(tabs(h)->currentIndex(), 2);
            if (round == 1) {
                QVERIFY2(tabTo(child(production, QStringLiteral("portPathEdit"))),
                         qPrintable(focusName()));
                typeOver(device);
                press(Qt::Key_D, Qt::AltModifier);
                QVERIFY2(tabTo(child(production, QStringLiteral("profileEdit"))),
                         qPrintable(focusName()));
                typeOver(profile);
            }
            auto* results = child<QTableWidget>(production, QStringLiteral("resultsTable"));
            const int rows = results->rowCount();
            press(Qt::Key_S, Qt::AltModifier);
            QTRY_VERIFY2(production->running(), qPrintable(focusName()));
            QTRY_VERIFY_WITH_TIMEOUT(results->rowCount() > rows, kConnectWaitMs * 4);
            const ui::SResultRow& row = production->run()->Rows().back();
            QVERIFY2(row.ok, row.failure.c_str());
            QCOMPARE(h.station()->Values().sceneLevel, 3);
            press(Qt::Key_T, Qt::AltModifier);
            QTRY_VERIFY_WITH_TIMEOUT(!production->running(), kConnectWaitMs * 4);

            // And round to the settings page again.
            press(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(tabs(h)->currentIndex(), 0);
            QVERIFY2(tabTo(h.combo("portCombo")), qPrintable(focusName()));
        }
        // Nothing went wrong on the way: the only boxes were 停止's question,
        // once a round, answered with its default.
        const std::vector<SMessage> said = TakeMessages();
        QCOMPARE(said.size(), size_t(2));
        for (const SMessage& message : said)
            QVERIFY2(message.text.contains(QStringLiteral("停止")), qPrintable(message.text));
    }

    // F5 reads again, Ctrl+S saves and Ctrl+O loads a profile, only while
    // their buttons can be pressed and only on the settings page.
    void settingsPageKeysActOnlyWhenTheirButtonCould_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("chooser"); // 0 none, 1 save, 2 load
        const QKeySequence f5(Qt::Key_F5);
        const QKeySequence save(QKeySequence(Qt::CTRL | Qt::Key_S));
        const QKeySequence load(QKeySequence(Qt::CTRL | Qt::Key_O));
        QTest::newRow("F5 reads") << f5 << true << 0 << true << 0;
        QTest::newRow("Ctrl+S saves") << save << true << 0 << false << 1;
        QTest::newRow("Ctrl+O loads") << load << true << 0 << false << 2;
        QTest::newRow("F5 with the port closed") << f5 << false << 0 << false << 0;
        QTest::newRow("Ctrl+S with the port closed") << save << false << 0 << false << 0;
        QTest::newRow("Ctrl+O with the port closed") << load << false << 0 << false << 0;
        QTest::newRow("F5 on the import page") << f5 << true << 1 << false << 0;
        QTest::newRow("Ctrl+S on the production page") << save << true << 2 << false << 0;
    }

    void settingsPageKeysActOnlyWhenTheirButtonCould()
    {
        QFETCH(QKeySequence, key);
        QFETCH(bool, connected);
        QFETCH(int, tab);
        QFETCH(bool, reads);
        QFETCH(int, chooser);
        Harness h;
        h.config()->setProfileChooser(&recordChooser);
        chooserCalls.clear();
        if (connected)
            QVERIFY(h.connectAndReadBack());
        tabs(h)->setCurrentIndex(tab);
        const int asked = h.stationLines(QStringLiteral("get 4")).size();

        QTest::keySequence(&h.window(), key);
        QCOMPARE(h.config()->dialogueBusy(), reads);
        QCOMPARE(chooserCalls, chooser ? std::vector<int>{chooser} : std::vector<int>{});
        if (reads)
            QTRY_VERIFY_WITH_TIMEOUT(h.configLog().count(QStringLiteral("获取配置成功")) == 2 &&
                                         !h.config()->dialogueBusy(),
                                     kDialogueWaitMs);
        QCOMPARE(h.stationLines(QStringLiteral("get 4")).size(), asked + (reads ? 1 : 0));
        QVERIFY(TakeMessages().empty());
    }

    // Tab walks each page top to bottom, left to right; on the settings
    // page 写入后校验 comes before 设置.
    void tabOrderFollowsThePage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("常规设置") << 0 << QStringList{"portCombo",         "openButton",
                                                      "refreshButton",     "channelEdit",
                                                      "passwordEdit",      "sceneCombo",
                                                      "bgSuppressCombo",   "brandCombo",
                                                      "modelCombo",        "tallyTypeCombo",
                                                      "gpioCombo",         "returnVolumeCombo",
                                                      "echoCombo",         "powerCombo",
                                                      "readButton",        "saveProfileButton",
                                                      "loadProfileButton", "verifyCheck",
                                                      "setButton",         "logPane"};
        QTest::newRow("导入配置") << 1
                                  << QStringList{"pathEdit", "browseButton", "importButton",
                                                 "logPane"};
        QTest::newRow("批量配置") << 2
                                  << QStringList{
                                         "portTable",       "portPathEdit", "addPortButton",
                                         "refreshButton",   "profileEdit",  "profileButton",
                                         "noOverrideRadio", "channelRadio", "channelStartSpin",
                                         "skipEdit",        "planRadio",    "planEdit",
                                         "planButton",      "startButton",  "stopButton",
                                         "exportButton",    "resultsTable"};
    }

    void tabOrderFollowsThePage()
    {
        QFETCH(int, index);
        QFETCH(QStringList, order);
        Harness h;
        QWidget* first = child(page(h, index), order.front());
        QVERIFY(first);
        // The named controls in the order the focus chain meets them, once
        // round from the first (other widgets in between are not named here).
        QStringList met;
        QWidget* widget = first;
        do {
            if (page(h, index)->isAncestorOf(widget) && order.contains(widget->objectName()) &&
                !met.contains(widget->objectName()) && widget->focusPolicy() & Qt::TabFocus)
                met << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != first);
        QCOMPARE(met, order);
    }

    // What a screen reader says for controls that have no label beside them
    // (or whose label is theirs by buddy).
    void controlsHaveAccessibleNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("settings log") << 0 << "logPane"
                                      << "日志";
        QTest::newRow("port box by its label") << 0 << "portCombo"
                                               << "端口";
        QTest::newRow("channel by its label") << 0 << "channelEdit"
                                              << "频道";
        QTest::newRow("import log") << 1 << "logPane"
                                    << "日志";
        QTest::newRow("script path by its label") << 1 << "pathEdit"
                                                  << "配置文件";
        QTest::newRow("production ports") << 2 << "portTable"
                                          << "端口";
        QTest::newRow("typed port") << 2 << "portPathEdit"
                                    << "未列出的端口";
        QTest::newRow("results") << 2 << "resultsTable"
                                 << "结果";
        QTest::newRow("profile by its label") << 2 << "profileEdit"
                                              << "配置文件";
        QTest::newRow("first channel") << 2 << "channelStartSpin"
                                       << "起始频道";
        QTest::newRow("skipped channels by their label") << 2 << "skipEdit"
                                                         << "跳过";
        QTest::newRow("plan file") << 2 << "planEdit"
                                   << "计划文件";
    }

    void controlsHaveAccessibleNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, said);
        Harness h;
        QWidget* widget = child(page(h, index), name);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        // Its name, and the labels it is labelled by: on Linux a combo box's
        // name is its current text and its label comes by that relation.
        QString text = accessible->text(QAccessible::Name);
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
            text += QLatin1Char(' ') + label->text(QAccessible::Name);
        QVERIFY2(text.contains(said), qPrintable(text));
    }

    // A new status line is told to screen readers as it changes, on both
    // pages that have one: a label's name is its text, and a name given to
    // the line for good would silence it.
    void statusLineChangesAreAnnounced()
    {
        Harness h;
        auto* status = child<QLabel>(h.config(), QStringLiteral("statusLine"));
        auto* importStatus = child<QLabel>(h.import(), QStringLiteral("statusLine"));
        const QString before = status->text();
        const QString importBefore = importStatus->text();
        const auto heard = [](const QObject* object) {
            int count = 0;
            for (const SHeardEvent& event : HeardEvents())
                count += event.object == object && event.type == QAccessible::NameChanged;
            return count;
        };
        HeardEvents().clear();
        h.clickOpen();
        QVERIFY(status->text() != before);
        QVERIFY(heard(status) >= 1);

        // The import page's line, by a replay of a file that is not there.
        QTRY_VERIFY_WITH_TIMEOUT(h.configLog().contains(QStringLiteral("获取配置成功")) &&
                                     !h.config()->dialogueBusy(),
                                 kConnectWaitMs);
        h.importPath()->setText(QStringLiteral("/nonexistent/none.txt"));
        h.importButton("importButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(importStatus->text().contains(QStringLiteral("文件无法打开")),
                                 kDialogueWaitMs);
        QVERIFY(importStatus->text() != importBefore);
        QVERIFY(heard(importStatus) >= 1);
    }

    // The results table says what its columns hold before the first row,
    // each header in full.
    void resultsHeadersReadBeforeTheFirstRow()
    {
        Harness h;
        tabs(h)->setCurrentIndex(2);
        auto* results = child<QTableWidget>(page(h, 2), QStringLiteral("resultsTable"));
        QCOMPARE(results->rowCount(), 0);
        QCOMPARE(results->columnCount(), 9);
        QHeaderView* header = results->horizontalHeader();
        QVERIFY(header->isVisible());
        for (int column = 0; column < results->columnCount(); ++column) {
            const QString text = results->horizontalHeaderItem(column)->text();
            QVERIFY2(!text.isEmpty(), qPrintable(QString::number(column)));
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(text),
                     qPrintable(text));
        }
    }

    // On a 1920 x 1080 screen (a maximised window) the lists keep sizes
    // that fit their contents; the room left goes to the log and to why a
    // station failed.
    void listsDoNotStretchAcrossAWideWindow()
    {
        Harness h;
        h.window().resize(1920, 1080);
        QTest::qWait(50);
        QCOMPARE(h.window().width(), 1920);
        QVERIFY(h.combo("portCombo")->width() <= 480);
        for (const char* name :
             {"sceneCombo", "bgSuppressCombo", "brandCombo", "modelCombo", "tallyTypeCombo",
              "gpioCombo", "returnVolumeCombo", "echoCombo", "powerCombo"})
            QVERIFY2(h.combo(name)->width() <= 360, name);

        tabs(h)->setCurrentIndex(2);
        QTest::qWait(50);
        auto* results = child<QTableWidget>(page(h, 2), QStringLiteral("resultsTable"));
        QHeaderView* header = results->horizontalHeader();
        QVERIFY(header->stretchLastSection());
        int leading = 0;
        for (int column = 0; column + 1 < results->columnCount(); ++column)
            leading += header->sectionSize(column);
        QVERIFY2(leading < results->viewport()->width() / 2, qPrintable(QString::number(leading)));
        auto* ports = child<QTableWidget>(page(h, 2), QStringLiteral("portTable"));
        QVERIFY2(ports->width() <= 640, qPrintable(QString::number(ports->width())));
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
