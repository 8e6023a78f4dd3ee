/*
 * Runs one child process and turns its raw output into whole lines and a single report of its end.
 * Start clears what an earlier run left; readOutput then gathers stdout in m_partial and emits
 * each complete line. The end comes either from a failed start or through onFinished, and
 * m_endReported, shared by both paths, keeps it to one report per start.
 */
#include "ui/production_worker.h"

namespace qlx::ui
{
namespace
{

// A line longer than this is not an event of ours: it is cut and shown as a
// worker problem rather than let grow without end.
constexpr int kLongestLineBytes = 1 << 20;
constexpr int kStderrTailBytes = 2048;

} // namespace

ProductionWorker::ProductionWorker(QString program, QStringList arguments, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments))
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProductionWorker::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        // Only the newest bytes are kept for LastErrorText: with 2000 held and 100 arriving, the
        // oldest 52 go.
        m_stderrTail += m_process.readAllStandardError();
        if (m_stderrTail.size() > kStderrTailBytes)
            m_stderrTail = m_stderrTail.right(kStderrTailBytes);
    });
    connect(&m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus) { onFinished(exitCode); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no finished signal when the start fails, so the end is reported here.
        // Other errors are left to onFinished.
        if (error == QProcess::FailedToStart && !m_endReported) {
            m_endReported = true;
            m_stderrTail = m_process.errorString().toUtf8();
            emit ended(-1, true);
        }
    });
}

ProductionWorker::~ProductionWorker()
{
    // Nothing may be reported to a page that is going away.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void ProductionWorker::Start()
{
    // Reset before the start, since a failed start reports its end only while m_endReported is
    // false.
    m_partial.clear();
    m_stderrTail.clear();
    m_inputClosed = false;
    m_endReported = false;
    m_process.start(m_program, m_arguments);
}

void ProductionWorker::SendLine(const std::string& line)
{
    if (m_inputClosed || m_process.state() != QProcess::Running)
        return;
    m_process.write(QByteArray::fromStdString(line + "\n"));
}

void ProductionWorker::CloseInput()
{
    if (m_inputClosed)
        return;
    m_inputClosed = true;
    // Qt closes the channel only after the data already written has gone out, so earlier lines
    // still reach the process.
    m_process.closeWriteChannel();
}

void ProductionWorker::Kill()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

bool ProductionWorker::WaitForEnd(int timeoutMs)
{
    // waitForFinished returns false for a process that is not running, which would look like a
    // timeout.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(timeoutMs);
}

void ProductionWorker::readOutput()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype start = 0;
    for (;;) {
        // With "ab\ncd" held, "ab" is emitted, start becomes 3, and "cd" stays for the next read.
        const qsizetype end = m_partial.indexOf('\n', start);
        if (end < 0)
            break;
        emit lineReceived(m_partial.mid(start, end - start));
        start = end + 1;
    }
    m_partial.remove(0, start);
    if (m_partial.size() > kLongestLineBytes) {
        // Only the first 200 bytes of an overlong line are passed on.
        emit lineReceived(m_partial.left(200));
        m_partial.clear();
    }
}

void ProductionWorker::onFinished(int exitCode)
{
    // Output may still be waiting when the process ends; reading it first puts its lines before
    // the end report.
    readOutput();
    if (!m_partial.isEmpty()) {
        // Cut off mid-line: what there is, is shown as it is.
        emit lineReceived(m_partial);
        m_partial.clear();
    }
    if (m_endReported)
        return;
    // Set before the signal: a slot that calls Start again clears the flag, and setting it
    // afterwards would silence that run's end.
    m_endReported = true;
    emit ended(exitCode, false);
}

} // namespace qlx::ui
