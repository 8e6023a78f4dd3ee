// One qlxbs-cli process serving one port of a production run. Its stdout
// carries one JSON event a line; its stdin takes the plan rows and, closed,
// asks it to stop. Everything is read through Qt's signals on the
// user-interface thread, which therefore never waits for the process.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace qlx::ui
{

class ProductionWorker : public QObject
{
    Q_OBJECT

public:
    // `port`: the model's name of the port; the process is `program` with
    // `arguments`.
    ProductionWorker(QString port, QString program, QStringList arguments,
                     QObject* parent = nullptr);
    // Kills the process if it still runs: the page stops its workers in
    // order before it lets one go.
    ~ProductionWorker() override;

    const QString& port() const { return m_port; }
    void start();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

    // One line to the worker's stdin ("\n" is added).
    void sendLine(const std::string& line);
    // End of file on stdin: the worker stops at the next step boundary.
    void closeInput();
    bool inputClosed() const { return m_inputClosed; }
    // The last resort, after a bounded wait.
    void kill();
    // Waits for the process to end (window closing only); delivers what it
    // printed meanwhile. True when it ended.
    bool waitForEnd(int timeoutMs);

    // The last lines the worker printed on stderr (why it would not start).
    QString lastErrorText() const { return QString::fromUtf8(m_stderrTail).trimmed(); }

signals:
    void lineReceived(const QString& port, const QByteArray& line);
    // The process ended or could not be started; `failedToStart`: it never ran.
    void ended(const QString& port, int exitCode, bool failedToStart);

private:
    void readOutput();
    void onFinished(int exitCode);

    QString m_port;
    QString m_program;
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_partial; // a line not yet ended
    QByteArray m_stderrTail;
    bool m_inputClosed = false;
    bool m_endReported = false;
};

} // namespace qlx::ui
