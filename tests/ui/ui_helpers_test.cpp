// The small rules behind the pages: reading a typed integer, and telling
// the operator why a port did not open.
#include "ui/int_text.h"
#include "ui/open_failure_text.h"

#include <QTest>

#include <climits>

// Qt Test pairs each test slot with the slot of the same name plus _data: the table is filled
// first, then the test runs once per row. Column names and types must match the QFETCH lines of
// the test.
class UiHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void leadingIntegerIsReadLikeTheFieldsAlwaysDid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("trailing letters") << "12abc" << true << 12;
        QTest::newRow("leading blanks and tab") << " \t 7" << true << 7;
        QTest::newRow("minus") << "-3" << true << -3;
        QTest::newRow("plus") << "+8" << true << 8;
        QTest::newRow("blank between sign and digits") << "- 3" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        // QChar::isDigit accepts these characters, so this row holds the parser to ASCII 0 to 9.
        QTest::newRow("full-width digits are not digits") << QStringLiteral("１２") << false << 0;
        // 2^32 cut to 32 bits would be 0; the row demands the nearest limit instead. The number in
        // the next row does not fit 64 bits either.
        QTest::newRow("above 32 bits") << "4294967296" << true << INT_MAX;
        QTest::newRow("below 32 bits") << "-99999999999999999999" << true << INT_MIN;
        // Only the first 63 characters count: after 62 blanks the 9 is the 63rd and is read, after
        // 63 blanks it is the 64th and the text is refused.
        QTest::newRow("digit at character 63") << QString(62, QLatin1Char(' ')) + "9" << true << 9;
        QTest::newRow("digit at character 64") << QString(63, QLatin1Char(' ')) + "9" << false << 0;
    }

    void leadingIntegerIsReadLikeTheFieldsAlwaysDid()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        // No row expects this number, so a refused text that still wrote a value would show. The 0
        // in the refused rows is never compared.
        int read = -12345;
        QCOMPARE(qlx::ui::ParseLeadingInt(text, &read), accepted);
        if (accepted)
            QCOMPARE(read, value);
        else
            QCOMPARE(read, -12345);
    }

    void openFailureSaysWhatToDo_data()
    {
        using qlx::EPortFailure;
        // The enum travels as int, a type QTest already knows; the test casts it back.
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("hint");
        QTest::newRow("no permission") << int(EPortFailure::kPermission) << "Permission denied"
                                       << "sudo usermod -aG dialout $USER";
        QTest::newRow("busy") << int(EPortFailure::kBusy) << "Device or resource busy"
                              << "其他程序";
        QTest::newRow("no such port")
            << int(EPortFailure::kNoSuchPort) << "No such file or directory"
            << "没有这个设备";
        QTest::newRow("line settings")
            << int(EPortFailure::kLineSettings) << "Inappropriate ioctl for device"
            << "不是串口设备（Inappropriate ioctl for device）";
        QTest::newRow("lost") << int(EPortFailure::kLost) << "Input/output error"
                              << "端口已断开";
        // Same system text as the "lost" row but another cause, so here the hint is the translated
        // text.
        QTest::newRow("other, known to the system words")
            << int(EPortFailure::kOther) << "Input/output error"
            << "输入/输出错误";
        QTest::newRow("other, unknown") << int(EPortFailure::kOther) << "Something odd"
                                        << "Something odd";
    }

    void openFailureSaysWhatToDo()
    {
        QFETCH(int, cause);
        QFETCH(QString, systemText);
        QFETCH(QString, hint);
        const qlx::SPortFailure failure{static_cast<qlx::EPortFailure>(cause), 1,
                                        systemText.toStdString()};
        const QString text = qlx::ui::OpenFailureText(failure);
        QVERIFY(text.startsWith(QStringLiteral("端口打开失败\n\n")));
        QVERIFY2(text.contains(hint), qPrintable(text));
        // The system's own text is always kept, in brackets or as it stands.
        QVERIFY2(text.contains(systemText), qPrintable(text));
        // A default failure gives the heading alone, with no blank line after it; this check does
        // not depend on the row.
        QCOMPARE(qlx::ui::OpenFailureText(qlx::SPortFailure{}), QStringLiteral("端口打开失败"));
    }
};

QTEST_APPLESS_MAIN(UiHelpersTest)
#include "ui_helpers_test.moc"
