// The production page's worker pool: one qlxbs-cli process per port of the
// run, started one per turn of the event loop, their event lines handed to
// the model and its commands to their stdin, restarts after a crash, and
// stopping them (closing stdin, then killing what does not stop in time).
#include "ui/production_page.h"

#include "ui/production_worker.h"
#include "ui_production_page.h"

#include "diag/log.h"

#include <QDeadlineTimer>
#include <QTime>
#include <QTimer>

namespace qlx::ui
{

bool ProductionPage::running() const
{
    for (const auto& [name, worker] : m_workers) {
        if (worker->running())
            return true;
    }
    return m_startsPending > 0 || !m_startQueue.empty();
}

qint64 ProductionPage::workerProcessId(const QString& path) const
{
    for (const auto& [name, worker] : m_workers) {
        if (m_paths.at(name) == path && worker->running())
            return worker->processId();
    }
    return 0;
}

bool ProductionPage::holdsPort(const std::string& path) const
{
    const std::string device = DevicePath(path);
    for (const auto& [name, worker] : m_workers) {
        if (worker->running() && DevicePath(m_paths.at(name).toStdString()) == device)
            return true;
    }
    return false;
}

void ProductionPage::startNextQueued()
{
    if (m_startQueue.empty())
        return;
    const std::string name = m_startQueue.front();
    m_startQueue.pop_front();
    if (m_model.Run() && !m_model.Ending())
        startWorker(name);
    if (!m_startQueue.empty())
        QTimer::singleShot(0, this, &ProductionPage::startNextQueued);
    updatePortStatus();
    finishRunIfDone();
}

void ProductionPage::startWorker(const std::string& name)
{
    std::vector<std::string> options;
    for (const QString& option : m_options.workerOptions)
        options.push_back(option.toStdString());
    QStringList arguments;
    for (const std::string& argument :
         m_model.WorkerArguments(LogFolder(), options, m_paths.at(name).toStdString()))
        arguments << QString::fromStdString(argument);

    const auto old = m_workers.find(name);
    if (old != m_workers.end()) {
        old->second->deleteLater();
        m_workers.erase(old);
    }
    auto* worker =
        new ProductionWorker(QString::fromStdString(name), m_workerProgram, arguments, this);
    connect(worker, &ProductionWorker::lineReceived, this, &ProductionPage::onLine);
    connect(worker, &ProductionWorker::ended, this, &ProductionPage::onWorkerEnded);
    m_workers[name] = worker;
    m_model.WorkerStarted(name);
    worker->start();
}

void ProductionPage::onLine(const QString& port, const QByteArray& line)
{
    apply(m_model.OnLine(port.toStdString(), std::string_view(line.constData(), line.size())));
    updatePortStatus();
    applyState();
}

void ProductionPage::onWorkerEnded(const QString& port, int exitCode, bool failedToStart)
{
    if (!m_model.Run())
        return;
    const std::string name = port.toStdString();
    const auto worker = m_workers.find(name);
    const bool found = worker != m_workers.end();
    const SProductionReaction reaction = m_model.OnWorkerEnded(
        name, exitCode, failedToStart, found && worker->second->inputClosed(),
        found ? worker->second->lastErrorText().toStdString() : std::string(),
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
    apply(reaction);
    if (reaction.restart)
        restartLater(name);
    updatePortStatus();
    finishRunIfDone();
}

void ProductionPage::restartLater(const std::string& name)
{
    ++m_startsPending;
    QTimer::singleShot(m_options.restartPauseMs, this, [this, name] {
        if (m_startsPending == 0)
            return; // the run was ended while it waited
        --m_startsPending;
        if (m_model.MayStart(name))
            startWorker(name);
        updatePortStatus();
        finishRunIfDone();
    });
}

void ProductionPage::apply(const SProductionReaction& reaction)
{
    for (const SWorkerCommand& command : reaction.commands) {
        const auto worker = m_workers.find(command.port);
        if (worker == m_workers.end())
            continue;
        if (command.kind == SWorkerCommand::kSendLine)
            worker->second->sendLine(command.line);
        else
            worker->second->closeInput();
    }
    if (reaction.row)
        showRow(*reaction.row);
    m_ui->summaryLabel->setText(QString::fromStdString(m_model.Summary()));
}

void ProductionPage::askWorkersToStop()
{
    // A closed stdin is the one stop request a worker gets on every platform;
    // it ends at a step boundary and reports the station it was serving.
    m_model.StopNow();
    m_startQueue.clear();
    for (auto& [name, worker] : m_workers)
        worker->closeInput();
}

void ProductionPage::killRemainingWorkers()
{
    // Asked to stop and still running after the wait: only killing is left.
    // Each killed worker leaves a red row for its station.
    for (auto& [name, worker] : m_workers) {
        if (worker->running()) {
            LogPrint(kLogWarning, "Production run: the worker of %s did not stop in time; killed.",
                     name.c_str());
            worker->kill();
        }
    }
}

void ProductionPage::stopAndWait(int timeoutMs)
{
    if (!running())
        return;
    askWorkersToStop();
    const QDeadlineTimer deadline(timeoutMs);
    // Copied: ending workers report into the page while we wait.
    std::vector<ProductionWorker*> workers;
    for (auto& [name, worker] : m_workers)
        workers.push_back(worker);
    for (ProductionWorker* worker : workers)
        worker->waitForEnd(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    for (ProductionWorker* worker : workers) {
        if (worker->running()) {
            LogPrint(kLogWarning, "Production run: the worker of %s did not stop in time; killed.",
                     worker->port().toUtf8().constData());
            worker->kill();
            worker->waitForEnd(2000);
        }
    }
    m_startsPending = 0;
    finishRunIfDone();
}

} // namespace qlx::ui
