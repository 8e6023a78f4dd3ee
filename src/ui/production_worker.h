// One qlxbs-cli process serving one port of a production run. Its stdout
// carries one JSON event a line; its stdin takes the plan rows and, closed,
// asks it to stop. Everything is read through Qt's signals on the
// user-interface thread, which therefore never waits for the process.
#pragma once

#include "pages/production_workers.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace qlx::ui
{

// The process backend of the production worker pool (pages/production_workers.h)
// for the Qt window.
class ProductionWorker : public QObject, public pages::IWorkerProcess
{
    Q_OBJECT

public:
    // The process is `program` with `arguments`.
    ProductionWorker(QString program, QStringList arguments, QObject* parent = nullptr);
    // Kills the process if it still runs: the pool stops its workers in
    // order before it lets one go.
    ~ProductionWorker() override;

    qint64 processId() const { return m_process.processId(); }

    void Start() override;
    bool Running() const override { return m_process.state() != QProcess::NotRunning; }
    void SendLine(const std::string& line) override;
    void CloseInput() override;
    bool InputClosed() const override { return m_inputClosed; }
    void Kill() override;
    // Delivers what the process printed meanwhile, and its end.
    bool WaitForEnd(int timeoutMs) override;
    std::string LastErrorText() const override
    {
        return QString::fromUtf8(m_stderrTail).trimmed().toStdString();
    }

signals:
    void lineReceived(const QByteArray& line);
    // The process ended or could not be started; `failedToStart`: it never ran.
    void ended(int exitCode, bool failedToStart);

private:
    void readOutput();
    void onFinished(int exitCode);

    QString m_program;
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_partial; // a line not yet ended
    QByteArray m_stderrTail;
    bool m_inputClosed = false;
    bool m_endReported = false;
};

} // namespace qlx::ui
