// The Set button against a connected station: the checks of the channel and
// password fields, and what the station receives from every control.
#include "ui_harness.h"

#include "link/worker.h"

#include <QApplication>
#include <QTest>

using namespace qlx;
using namespace qlx::uitest;

// Drives the Set button through one harness that stays connected for the whole run. The station,
// its line log and the form therefore carry over from one test function or data row to the next,
// so the tests count log lines and sent sets before a click and compare the difference afterwards.
// A table of field texts covers both accepted and refused input; the later functions check what a
// refusal leaves behind and what the other controls send.
class SettingsValuesTest : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test functions, so they can rely on a connected
    // harness and a finished read-back.
    void initTestCase()
    {
        InitUiTests();
        m_harness = std::make_unique<Harness>();
        QVERIFY(m_harness->connectAndReadBack());
    }

    void cleanupTestCase() { m_harness.reset(); }

    // An empty message selects the accepted branch of the test. Refused rows carry 0 in both sent
    // columns, which that branch does not read.
    void setChecksChannelAndPassword_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("refusedField");
        QTest::addColumn<int>("sentChannel");
        QTest::addColumn<int>("sentPassword");
        const QString integer = QStringLiteral("请输入一个整数。");
        const QString channelRange = QStringLiteral("频道：请输入 2 至 90 之间的整数。");
        const QString passwordRange =
            QStringLiteral("通信密码：请输入 1 至 999999999 之间的整数。");
        // Reading stops at the first character that is not a digit, so "12abc" counts as 12 and is
        // not refused.
        QTest::newRow("digits then letters read as the digits")
            << "12abc"
            << "5555" << QString() << QString() << 12 << 5555;
        QTest::newRow("blanks and a sign before the digits")
            << "  +30"
            << " 42x" << QString() << QString() << 30 << 42;
        // Both ends of each range are inclusive; the rows for 1, 91, 0 and 1000000000 lie one step
        // outside.
        QTest::newRow("upper limits") << "90"
                                      << "999999999" << QString() << QString() << 90 << 999999999;
        QTest::newRow("lower limits") << "2"
                                      << "1" << QString() << QString() << 2 << 1;
        // Text without a leading number gets the integer message, not the range message.
        QTest::newRow("letters") << "abc"
                                 << "5555" << integer << "channelEdit" << 0 << 0;
        QTest::newRow("empty channel") << ""
                                       << "5555" << integer << "channelEdit" << 0 << 0;
        QTest::newRow("a sign alone") << "-"
                                      << "5555" << integer << "channelEdit" << 0 << 0;
        // The channel is valid here, so the message and the focus belong to the password box.
        QTest::newRow("empty password") << "30"
                                        << "" << integer << "passwordEdit" << 0 << 0;
        QTest::newRow("channel 1") << "1"
                                   << "5555" << channelRange << "channelEdit" << 0 << 0;
        QTest::newRow("channel 91") << "91"
                                    << "5555" << channelRange << "channelEdit" << 0 << 0;
        // Both wrong: one message names both, and the channel's box takes the
        // focus.
        QTest::newRow("both named, the channel first")
            << "91"
            << "0"
            << (QStringLiteral("以下 2 项设置改正后才能写入：\n") + channelRange + "\n" +
                passwordRange)
            << "channelEdit" << 0 << 0;
        // Alone, "请输入一个整数。" comes up at its box; in a list it names it.
        QTest::newRow("both named, one not a number")
            << "abc"
            << "0"
            << (QStringLiteral("以下 2 项设置改正后才能写入：\n“频道”：") + integer + "\n" +
                passwordRange)
            << "channelEdit" << 0 << 0;
        QTest::newRow("password 0") << "30"
                                    << "0" << passwordRange << "passwordEdit" << 0 << 0;
        QTest::newRow("password 1000000000")
            << "30"
            << "1000000000" << passwordRange << "passwordEdit" << 0 << 0;
        // The number must not be cut to 32 bits before the range check: 99999999999999 modulo 2^32
        // is 276447231, which would pass as a valid password.
        QTest::newRow("beyond 32 bits")
            << "30"
            << "99999999999999" << passwordRange << "passwordEdit" << 0 << 0;
        // The 5 is the 64th character, after 63 blanks. The expected refusal shows that a digit so
        // far along is not read, though the two blanks of "  +30" are skipped.
        QTest::newRow("digit after 63 characters")
            << QString(63, QLatin1Char(' ')) + QStringLiteral("5") << "5555" << integer
            << "channelEdit" << 0 << 0;
    }

    void setChecksChannelAndPassword()
    {
        QFETCH(QString, channel);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, refusedField);
        QFETCH(int, sentChannel);
        QFETCH(int, sentPassword);
        Harness& h = *m_harness;
        QVERIFY(h.button("setButton")->isEnabled());
        // Earlier rows have left their lines in both logs, so only growth beyond these counts
        // belongs to this click.
        const int setsBefore = h.stationLines(QStringLiteral("set ")).size();
        const int resultsBefore = h.configLog().count(QStringLiteral("配置成功！"));

        h.edit("channelEdit")->setText(channel);
        h.edit("passwordEdit")->setText(password);
        h.button("setButton")->click();

        // Taken straight after the click without waiting: the field checks have to finish inside
        // the click itself.
        const std::vector<SMessage> shown = TakeMessages();
        if (message.isEmpty()) {
            QCOMPARE(shown.size(), size_t(0));
            QTRY_COMPARE_WITH_TIMEOUT(h.configLog().count(QStringLiteral("配置成功！")),
                                      resultsBefore + 1, kDialogueWaitMs);
            // The next row begins by requiring an enabled Set button, so this one must not leave
            // while the dialogue is still busy.
            QTRY_VERIFY(!h.config()->dialogueBusy());
            const QStringList sets = h.stationLines(QStringLiteral("set ")).mid(setsBefore);
            // The channel goes out first as "set 4", then the password as "set 1". value() yields
            // an empty string if a line is absent, so a short list fails the comparison instead of
            // stopping the program.
            QCOMPARE(sets.value(0), QStringLiteral("set 4 %1").arg(sentChannel));
            QCOMPARE(sets.value(1), QStringLiteral("set 1 %1").arg(sentPassword));
            QCOMPARE(h.station()->Values().channel, sentChannel);
            QCOMPARE(h.station()->Values().password, sentPassword);
            QCOMPARE(h.config()->settings().channel, sentChannel);
            // The write-down's show-settings puts the accepted numbers back.
            QCOMPARE(h.edit("channelEdit")->text(), QString::number(sentChannel));
            return;
        }
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QLineEdit* field = h.edit(refusedField.toLatin1().constData());
        QCOMPARE(QApplication::focusWidget(), field);
        // The whole text is selected, so typing replaces the refused entry. For an empty box both
        // sides are empty and the check still holds.
        QCOMPARE(field->selectedText(), field->text());
        // Nothing started, nothing sent.
        QCOMPARE(WorkersRunning(), 0);
        QVERIFY(!h.config()->dialogueBusy());
        QCOMPARE(h.stationLines(QStringLiteral("set ")).size(), setsBefore);
    }

    // One good field beside a bad one: the click is refused with a single message, yet
    // channelValue() already gives the 61 just typed. The "x" stays in the password box, so a test
    // that follows has to fill in both fields itself.
    void refusedPasswordKeepsTheNewChannel()
    {
        Harness& h = *m_harness;
        h.edit("channelEdit")->setText(QStringLiteral("61"));
        h.edit("passwordEdit")->setText(QStringLiteral("x"));
        h.button("setButton")->click();
        QCOMPARE(TakeMessages().size(), size_t(1));
        QCOMPARE(h.config()->channelValue(), 61);
    }

    void setSendsEveryControl()
    {
        Harness& h = *m_harness;
        h.edit("channelEdit")->setText(QStringLiteral("25"));
        h.edit("passwordEdit")->setText(QStringLiteral("246810"));
        ChooseItem(h.combo("sceneCombo"), 4);
        ChooseItem(h.combo("bgSuppressCombo"), 0); // suppression off: both parameters 0
        // Item 7 arrives at the station as 70, unlike the scene, power and brand choices, whose
        // index is sent unchanged.
        ChooseItem(h.combo("returnVolumeCombo"), 7);
        ChooseItem(h.combo("echoCombo"), 0);
        ChooseItem(h.combo("powerCombo"), 1);
        ChooseItem(h.combo("brandCombo"), 2);
        ChooseItem(h.combo("modelCombo"), 0);
        const int resultsBefore = h.configLog().count(QStringLiteral("配置成功！"));
        h.button("setButton")->click();
        // No events are processed between the click and this check, so the lock has to be set
        // within the click.
        QVERIFY(!h.button("setButton")->isEnabled()); // locked until the write-down ends
        QTRY_COMPARE_WITH_TIMEOUT(h.configLog().count(QStringLiteral("配置成功！")),
                                  resultsBefore + 1, kDialogueWaitMs);
        QTRY_VERIFY(h.button("setButton")->isEnabled());

        const sim::SimValues v = h.station()->Values();
        QCOMPARE(v.channel, 25);
        QCOMPARE(v.password, 246810);
        QCOMPARE(v.sceneLevel, 4);
        QCOMPARE(v.bgSuppressOn, 0);
        QCOMPARE(v.bgSuppressLevel, 0);
        QCOMPARE(v.returnVolume, 70);
        QCOMPARE(v.echoCancel, 0);
        QCOMPARE(v.powerLevel, 1);
        QCOMPARE(v.switcherBrand, 2);
        QCOMPARE(v.switcherModel, 0);
        QCOMPARE(v.tallyType, 3); // the brand's default
        QCOMPARE(v.gpioType, 0);

        // Second write-down with only the suppression changed: item 3 must give on = 1 and level =
        // 3, where item 0 gave 0 for both. The log is still measured from the first baseline,
        // hence two results.
        ChooseItem(h.combo("bgSuppressCombo"), 3);
        h.button("setButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(h.configLog().count(QStringLiteral("配置成功！")),
                                  resultsBefore + 2, kDialogueWaitMs);
        QCOMPARE(h.station()->Values().bgSuppressOn, 1);
        QCOMPARE(h.station()->Values().bgSuppressLevel, 3);
    }

private:
    // Created in initTestCase() rather than in a constructor, because InitUiTests() has to run
    // first.
    std::unique_ptr<Harness> m_harness;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(SettingsValuesTest)
#include "settings_values_test.moc"
