// The production page (tab "批量配置"): one profile onto station after
// station on several ports at once. Each chosen port is served by a qlxbs-cli
// worker process of its own (`write --events --repeat --plan -`); the page
// reads their event lines, hands out the channels or plan rows across all
// ports, shows each port's state and a results table with a row per station,
// green or red, kept across the runs of the session, and can export the
// table as CSV.
#pragma once

#include "link/port_discovery.h"
#include "pages/production_page_model.h"
#include "pages/production_workers.h"
#include "ui/page_layer.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace Ui
{
class ProductionPage;
}

namespace qlx::ui
{

class ProductionPage : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        // Listed before the discovered ports (simulated stations, tests).
        std::vector<SSerInfo> fixedPorts;
        // List the machine's serial ports after the fixed ones.
        bool listSystemPorts = true;
        // Follow adapters plugged in or out.
        bool watchPorts = true;
        // The worker program; the page model finds it when empty
        // (ProductionPageModel::WorkerProgram).
        QString workerProgram;
        // Put before "write" (tests: "--fast-link").
        QStringList workerOptions;
        // Pause before a crashed worker is started again.
        int restartPauseMs = 1000;
    };

    explicit ProductionPage(Options options, QWidget* parent = nullptr);
    // Stops the workers in order (see stopAndWait) if they still run.
    ~ProductionPage() override;

    // The device path of the port the settings page holds open ("" when
    // none): that port cannot take part in a run.
    void setHeldPortQuery(std::function<QString()> query);
    // The settings page opened or closed its port.
    void heldPortChanged();

    // True while any worker runs or waits to be restarted.
    bool running() const;
    // What 开始 does: checks the profile, the ports and the overrides, then
    // starts one worker per chosen port. False when refused (a message box
    // says why).
    bool start();
    // 停止 → "立即停止": every worker is asked to stop (its stdin is closed);
    // one in a dialogue stops at the next step, with a red row if the station
    // was not finished. Workers still running after kStopWaitMs are killed.
    void stop();
    // 停止 → "完成正在写入的基站后停止" (the default): a worker writing or
    // verifying a station completes it, every other one stops at once.
    void finishThenStop();
    // Window closing: asks every worker to stop, waits up to `timeoutMs` in
    // all, kills what is left and delivers their last events.
    void stopAndWait(int timeoutMs);

    // Writes the results table (every run of the session) as CSV; false
    // when the file could not be written (a message says why).
    bool exportCsv(const QString& path);
    // Rows added since the last export: closing the window asks first.
    int unexportedRows() const { return m_model.UnexportedRows(); }
    // Every row of the session, in the table's order.
    const std::vector<SResultRow>& results() const { return m_model.Results(); }

    const ProductionRun* run() const { return m_model.Run(); }
    // The status column's text for the port opened by `path`.
    QString portStatus(const QString& path) const;
    // Checks the port opened by `path` in the list (tests and the operator).
    bool choosePort(const QString& path, bool checked = true);
    // The process id of the worker serving `path` (0 when none).
    qint64 workerProcessId(const QString& path) const;
    // A running worker holds the device `path` names, whatever name it has.
    bool holdsPort(const std::string& path) const;

    // File choosers, replaceable so that the tests need no dialog.
    enum class EChooser { kProfile, kPlan, kExport };
    using FileChooser = QString (*)(QWidget* parent, EChooser what, const QString& folder);
    void setFileChooser(FileChooser chooser) { m_chooseFile = chooser; }

    // Longest wait for workers to stop before they are killed.
    static constexpr int kStopWaitMs = pages::CProductionWorkers::kStopWaitMs;
    // Widest the port list grows on a wide screen: a port's name and its
    // state side by side.
    static constexpr int kPortListMaxWidthPx = 560;

signals:
    void runningChanged(bool running);

private:
    // The port table (production_page_ports.cpp).
    void fillPortList();
    void renderPortList();
    void onAddPort();
    void onPortMonitor();
    void updatePortStatus();
    QString heldPort() const;

    // The worker pool's backend (production_page_workers.cpp).
    class WorkerBackend;
    void makeWorkerPool();
    void showDescribedTexts();

    // The results and their export (production_page_results.cpp).
    void showRow(const SFinishedRow& finished);
    void onExportButton();

    // The page (production_page.cpp).
    void applyState();
    void onStopButton();
    void showMessage(const SProductionMessage& message);
    // The file chosen ("" when cancelled); its folder is remembered.
    QString chooseInRememberedFolder(EChooser kind);
    void onProfileButton();
    void onPlanButton();

    std::unique_ptr<Ui::ProductionPage> m_ui;
    Options m_options;
    ProductionPageModel m_model;
    std::unique_ptr<PortMonitor> m_monitor;
    QTimer* m_portSettle = nullptr;
    std::function<QString()> m_heldPort;
    FileChooser m_chooseFile = nullptr;

    // The run's workers: the pool decides, its backend makes QProcess workers.
    std::unique_ptr<pages::IProductionBackend> m_workerBackend;
    std::unique_ptr<pages::CProductionWorkers> m_workers;
};

} // namespace qlx::ui
