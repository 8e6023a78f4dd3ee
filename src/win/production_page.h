// The production page (tab 批量配置, dialog 131): one profile onto station
// after station on several ports at once. The ports of a run with their
// states, the profile and the per-station overrides, 开始 and 停止, the run's
// summary and a row per station, green or red, kept across the runs of the
// session and exported as CSV. Every decision is the production page
// model's; this page maps its answers onto the controls and message boxes
// and keeps the worker processes, one qlxbs-cli per port
// (production_page_workers.cpp), whose lines arrive as posted messages.
#pragma once

#include "win/focus_keeper.h"
#include "win/page_dialog.h"
#include "win/production_worker.h"
#include "win/remembered_registry.h"

#include "link/port_discovery.h"
#include "pages/production_page_model.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qlx::win
{

class CProductionPage final : public CDialogWindow
{
public:
    struct Options {
        std::vector<SSerInfo> fixedPorts; // listed before the discovered ports
        bool watchPorts = true;           // follow adapters plugged in or out
        // The worker program; found beside this program when empty.
        std::string workerProgram;
        // Put before "write" (tests and simulated stations: "--fast-link").
        std::vector<std::string> workerOptions;
        // Pause before a crashed worker is started again.
        UINT restartPauseMs = 1000;
        // The device path of the port the settings page holds open ("" when
        // none): that port cannot take part in a run.
        std::function<std::string()> heldPort;
    };

    explicit CProductionPage(Options options);
    ~CProductionPage() override;

    HWND Create(HWND tab);

    // True while any worker runs or waits to be (re)started.
    bool Running() const;
    // Lists the port typed into the field under the list (Enter or 添加).
    void AddTypedPort();
    // A running worker holds the device `path` names, whatever name it has.
    bool HoldsPort(const std::string& path) const;
    // Rows added since the last export: closing the window asks first.
    int UnexportedRows() const { return m_model.UnexportedRows(); }
    // Window closing: asks every worker to stop, waits up to `timeoutMs` in
    // all, kills what is left and takes in their last lines and ends.
    void StopAndWait(DWORD timeoutMs);

    const std::vector<pages::SResultRow>& Results() const { return m_model.Results(); }

    // Longest wait for workers to stop before they are killed.
    static constexpr UINT kStopWaitMs = 15000;
    // Between the beeps of a red row.
    static constexpr UINT kSecondBeepMs = 250;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // The page (production_page.cpp).
    void OnInit();
    void OnCommand(int id, int code);
    void ApplyState();
    void ShowPageMessage(const pages::SProductionMessage& message);
    int Ask(const pages::SProductionQuestion& question);
    void Start();
    void OnStopButton();
    void Stop();
    void FinishThenStop();
    // The file chosen ("" when cancelled); its folder is remembered.
    enum class EChooser { kProfile, kPlan, kExport };
    std::string ChooseFile(EChooser what);
    std::string HeldPort() const;

    // The port list (production_page.cpp).
    void FillPortList();
    void RenderPortList();

    void UpdatePortStatus();
    bool OnPortNotify(const NMHDR& header, LRESULT* result);

    // The worker pool (production_page_workers.cpp).
    void StartNextQueued();
    void StartWorker(const std::string& name);
    void OnLine(const SWorkerPost& post);
    void OnWorkerEnded(const SWorkerPost& post);
    void Apply(const pages::SProductionReaction& reaction);
    void RestartLater(const std::string& name);
    void OnRestartTimer(UINT_PTR timer);
    void AskWorkersToStop();
    void KillRemainingWorkers();
    void TakePostedWorkerMessages();

    // The results and their export (production_page_workers.cpp).
    void ShowRow(const pages::SFinishedRow& finished);
    bool OnResultsNotify(const NMHDR& header, LRESULT* result);
    void FinishRunIfDone();
    void OnExport();
    bool ExportCsv(const std::string& path);

    // The page's timers and its message to itself.
    static constexpr UINT_PTR kPortSettleTimer = 1;
    static constexpr UINT_PTR kKillTimer = 2;
    static constexpr UINT_PTR kBeepTimer = 3;
    static constexpr UINT_PTR kFirstRestartTimer = 100;
    static constexpr UINT kWmStartNext = WM_APP + 32;

    Options m_options;
    CRegistryValues m_remembered;
    pages::ProductionPageModel m_model;
    std::unique_ptr<PortMonitor> m_monitor;
    std::vector<std::string> m_portTips; // each row's status tooltip
    bool m_filling = false; // the page fills the port list: its checks are not the operator's
    CFocusKeeper m_focusKeeper;

    // The run's port name -> device path, and the worker serving it.
    std::map<std::string, std::string> m_paths;
    std::map<std::string, std::unique_ptr<CProductionWorker>> m_workers;
    std::deque<std::string> m_startQueue;       // ports whose first worker is not started yet
    std::map<UINT_PTR, std::string> m_restarts; // restart timer -> port
    UINT_PTR m_nextRestartTimer = kFirstRestartTimer;
    unsigned m_nextSerial = 1;
    std::string m_workerProgram;
    int m_beepsLeft = 0;
};

} // namespace qlx::win
