// The production page (tab 批量配置, dialog 131): one profile onto station
// after station on several ports at once. The ports of a run with their
// states, the profile and the per-station overrides, 开始 and 停止, the run's
// summary and a row per station, green or red, kept across the runs of the
// session and exported as CSV. Every decision is the production page
// model's and its worker pool's; this page maps their answers onto the
// controls and message boxes and gives the pool its processes, one
// qlxbs-cli per port (production_page_workers.cpp), whose lines arrive as
// posted messages.
#pragma once

#include "win/focus_keeper.h"
#include "win/page_dialog.h"
#include "win/page_tool_tips.h"
#include "win/production_worker.h"
#include "win/remembered_registry.h"

#include "link/port_discovery.h"
#include "pages/production_page_model.h"
#include "pages/production_workers.h"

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
    static constexpr UINT kStopWaitMs = pages::CProductionWorkers::kStopWaitMs;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // The page (production_page.cpp).
    void OnInit();
    void ShowDescribedTips();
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

    // The worker pool's backend (production_page_workers.cpp).
    class CWorkerBackend;
    void MakeWorkerPool();
    void OnWorkerPost(UINT message, const SWorkerPost& post);
    void OnLaterMessage();
    bool OnWorkerTimer(UINT_PTR timer);
    void TakePostedWorkerMessages();

    // The results and their export (production_page_workers.cpp).
    void ShowRow(const pages::SFinishedRow& finished);
    bool OnResultsNotify(const NMHDR& header, LRESULT* result);
    void OnExport();
    bool ExportCsv(const std::string& path);

    // The page's timers and its message to itself.
    static constexpr UINT_PTR kPortSettleTimer = 1;
    static constexpr UINT_PTR kBeepTimer = 3;
    static constexpr UINT_PTR kFirstWorkerTimer = 100; // the pool's waits
    static constexpr UINT kWmLater = WM_APP + 32;      // the pool's turn of the loop

    Options m_options;
    CRegistryValues m_remembered;
    pages::ProductionPageModel m_model;
    std::unique_ptr<PortMonitor> m_monitor;
    std::vector<std::string> m_portTips; // each row's status tooltip
    // What 跳过频道, 频道密码表, 开始 and 停止 do, over the controls.
    CPageToolTips m_toolTips;
    bool m_filling = false; // the page fills the port list: its checks are not the operator's
    CFocusKeeper m_focusKeeper;

    // The run's workers: the pool decides, its backend makes the processes.
    std::unique_ptr<pages::IProductionBackend> m_workerBackend;
    CWorkerBackend* m_backend = nullptr;
    std::unique_ptr<pages::CProductionWorkers> m_workers;
    int m_beepsLeft = 0;
};

} // namespace qlx::win
