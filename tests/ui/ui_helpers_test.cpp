// The small rules behind the pages: reading a typed integer, and telling
// the operator why a port did not open.
#include "ui/int_text.h"
#include "ui/open_failure_text.h"

#include <QTest>

#include <cerrno>
#include <climits>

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
        QTest::newRow("full-width digits are not digits") << QStringLiteral("１２") << false << 0;
        QTest::newRow("above 32 bits") << "4294967296" << true << INT_MAX;
        QTest::newRow("below 32 bits") << "-99999999999999999999" << true << INT_MIN;
        QTest::newRow("digit at character 63") << QString(62, QLatin1Char(' ')) + "9" << true << 9;
        QTest::newRow("digit at character 64") << QString(63, QLatin1Char(' ')) + "9" << false << 0;
    }

    void leadingIntegerIsReadLikeTheFieldsAlwaysDid()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        int read = -12345;
        QCOMPARE(qlx::ui::ParseLeadingInt(text, &read), accepted);
        if (accepted)
            QCOMPARE(read, value);
        else
            QCOMPARE(read, -12345);
    }

    void openFailureSaysWhatToDo_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("hint");
        QTest::newRow("no permission") << EACCES << "sudo usermod -aG dialout $USER";
        QTest::newRow("not permitted") << EPERM << "dialout";
        QTest::newRow("busy") << EBUSY << "其他程序";
        QTest::newRow("locked") << EWOULDBLOCK << "其他程序";
        QTest::newRow("no such file") << ENOENT << "没有这个设备";
        QTest::newRow("no such device") << ENODEV << "没有这个设备";
        QTest::newRow("no such address") << ENXIO << "没有这个设备";
        QTest::newRow("other") << EIO << "";
    }

    void openFailureSaysWhatToDo()
    {
        QFETCH(int, error);
        QFETCH(QString, hint);
        const QString text = qlx::ui::OpenFailureText(error);
        QVERIFY(text.startsWith(QStringLiteral("端口打开失败\n\n")));
        QVERIFY2(text.contains(hint), qPrintable(text));
        QVERIFY(text.size() > QStringLiteral("端口打开失败\n\n").size());
        QCOMPARE(qlx::ui::OpenFailureText(0), QStringLiteral("端口打开失败"));
    }
};

QTEST_APPLESS_MAIN(UiHelpersTest)
#include "ui_helpers_test.moc"
