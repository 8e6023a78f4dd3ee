// The production page's side of the worker pool (pages/production_workers.h):
// its processes are QProcess workers, its later calls single-shot timers on
// the page, and what the pool reports lands in the page's widgets.
#include "ui/production_page.h"

#include "ui/production_worker.h"
#include "ui_production_page.h"

#include "diag/log.h"

#include <QTimer>

namespace qlx::ui
{

// Joins the pool to the page in both directions: the pool calls these overrides, and the signals
// of a worker go back to the pool through the page's m_workers. It holds the page by reference and
// must not outlive it.
class ProductionPage::WorkerBackend final : public pages::IProductionBackend
{
public:
    explicit WorkerBackend(ProductionPage& page) : m_page(page) {}

    std::unique_ptr<pages::IWorkerProcess> MakeWorker(const pages::SWorkerLaunch& launch) override
    {
        QStringList arguments;
        for (const std::string& argument : launch.arguments)
            arguments << QString::fromStdString(argument);
        auto worker =
            std::make_unique<ProductionWorker>(QString::fromStdString(launch.program), arguments);
        // The lambdas below run long after this call, when `launch` may be gone, so they hold
        // their own copies of the port and serial. Both go back with each report, to tell the pool
        // which worker it came from.
        ProductionPage& page = m_page;
        const std::string port = launch.port;
        const unsigned serial = launch.serial;
        // Connected before the worker is handed over unstarted, so no report can be missed. With
        // the page as context, Qt drops the connection when the page is destroyed.
        QObject::connect(
            worker.get(), &ProductionWorker::lineReceived, &page,
            [&page, port, serial](const QByteArray& line) {
                // The view borrows the bytes of `line` and is valid only during this call.
                page.m_workers->OnLine(
                    port, serial,
                    std::string_view(line.constData(), static_cast<size_t>(line.size())));
            });
        QObject::connect(worker.get(), &ProductionWorker::ended, &page,
                         [&page, port, serial](int exitCode, bool failedToStart) {
                             page.m_workers->OnEnded(port, serial, exitCode, failedToStart);
                         });
        return worker;
    }

    void Later(int delayMs, std::function<void()> then) override
    {
        // Tied to the page: if the page is destroyed before the delay is over, `then` is not run.
        QTimer::singleShot(delayMs, &m_page, std::move(then));
    }

    void Changed(const SProductionReaction* reaction) override
    {
        // A null reaction, or one without a row, adds nothing to the table but still refreshes the
        // summary, port states and controls.
        if (reaction != nullptr && reaction->row)
            m_page.showRow(*reaction->row);
        m_page.m_ui->summaryLabel->setText(QString::fromStdString(m_page.m_model.Summary()));
        m_page.updatePortStatus();
        m_page.applyState();
    }

    void RunFinished() override
    {
        m_page.m_ui->summaryLabel->setText(QString::fromStdString(m_page.m_model.Summary()));
        m_page.applyState();
        // Emitted last, so that a listener finds the summary and controls already updated.
        emit m_page.runningChanged(false);
    }

    // A QProcess delivers its output and its end inside its own wait.
    void DeliverReports() override {}

private:
    ProductionPage& m_page;
};

// The backend comes first because the pool is built on a reference to it. The methods below use
// m_workers unchecked, so this must run before them.
void ProductionPage::makeWorkerPool()
{
    m_workerBackend = std::make_unique<WorkerBackend>(*this);
    m_workers = std::make_unique<pages::CProductionWorkers>(m_model, *m_workerBackend,
                                                            m_options.restartPauseMs);
}

bool ProductionPage::running() const
{
    return m_workers->Running();
}

qint64 ProductionPage::workerProcessId(const QString& path) const
{
    const auto* worker =
        dynamic_cast<const ProductionWorker*>(m_workers->WorkerServing(path.toStdString()));
    // The cast also gives null when no worker serves the port, so 0 stands for no process.
    return worker != nullptr ? worker->processId() : 0;
}

bool ProductionPage::holdsPort(const std::string& path) const
{
    return m_workers->HoldsPort(path);
}

void ProductionPage::stopAndWait(int timeoutMs)
{
    m_workers->StopAndWait(timeoutMs);
}

} // namespace qlx::ui
