// The settings page (tab 常规设置, dialog 129): the port list following
// adapters plugged in or out, opening and closing the port, the status line,
// the station's settings read back into the controls, 读取, 设置 with verify
// after write, profiles, the progress bar and the log pane. Its state is the settings
// page model's; this page maps it onto the controls, hands the operator's
// actions to the model and runs the dialogues on worker threads. The core's
// notifications arrive as posted messages (WindowSink): only this window's
// thread touches the controls.
#pragma once

#include "win/dialog_text.h"
#include "win/focus_keeper.h"
#include "win/log_pane.h"
#include "win/page_dialog.h"
#include "win/page_tool_tips.h"
#include "win/remembered_registry.h"

#include "link/port_discovery.h"
#include "link/timings.h"
#include "pages/settings_page_model.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlx::win
{

class CSettingsPage final : public CDialogWindow
{
public:
    struct Options {
        // Listed before the discovered ports, on every fill (the demo station).
        std::vector<SSerInfo> fixedPorts;
        // Follow adapters plugged in or out while no port is open.
        bool watchPorts = true;
        // The link's timings: the standard ones against a real station; tests
        // and the pictures shorten them for simulated stations.
        SLinkTimings linkTimings;
        // Catalogue file of a station family; TallyCfgPath when empty.
        std::function<std::string(int family)> cataloguePath;
    };

    // `link`: the window's station link, which outlives the page and whose
    // workers the window waits for before the page goes.
    CSettingsPage(Options options, CStationLink& link);
    ~CSettingsPage() override;

    HWND Create(HWND tab);

    // The notifications this page takes (WindowSink filter).
    static bool Takes(int code);

    const std::vector<SSerInfo>& Ports() const { return m_model.Ports(); }

    // A dialogue launched here has not ended, and changes on the page the
    // station does not hold (the window asks before it closes).
    bool Busy() const { return m_model.Busy(); }
    bool UnwrittenChanges() const { return m_model.UnwrittenChanges(); }
    // The device path of the port the page holds open ("" when none).
    std::string OpenPortPath() const { return m_model.OpenPortPath(); }
    // Whether this window's production run holds the port opened by a path.
    void SetProductionPortQuery(std::function<bool(const std::string& path)> query)
    {
        m_model.SetProductionPortQuery(std::move(query));
    }

    // Enter in the port box: opens the port it names (nothing while open).
    void OpenFromPortBox();

    // The log pane is brought up to date this long after a line came.
    static constexpr UINT kLogFlushMs = CLogPaneQueue::kFlushMs;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // Operator actions and the model's reactions (settings_page.cpp).
    void OnInit();
    void OnCommand(int id, int code);
    void ReportPortBox();
    void Run(const pages::SSettingsReaction& reaction);
    void FocusAwayFromTheOpenButton();
    void ShowPageMessage(const pages::SPageMessage& message);
    std::string ChooseProfileFile(const pages::SProfileChoice& choice);
    void QueueLogText(const std::string& text);

    // The model's view put onto the controls (settings_page_render.cpp).
    void Render();
    void RenderPortBox(const pages::SSettingsView& view);

    Options m_options;
    CStationLink& m_link;
    CRegistryValues m_remembered;
    pages::SettingsPageModel m_model;
    std::unique_ptr<PortMonitor> m_monitor;
    // The view as last rendered: only what differs from it is set.
    std::optional<pages::SSettingsView> m_shown;
    // Set while the page changes its own controls: what they report then is
    // not the operator's.
    bool m_rendering = false;
    bool m_importEnabled = false;
    bool m_focusToSettings = false; // the port opened: focus to the first setting when it can
    CFocusKeeper m_focusKeeper;
    // Why 设置 or a setting cannot be used, over the control.
    CPageToolTips m_toolTips;
    HBRUSH m_markBrush = nullptr;                 // behind an edit that differs from the station
    HBRUSH m_failedBrush = nullptr;               // behind a status line that tells of a failure
    static constexpr UINT_PTR kLogFlushTimer = 2; // 1: the port settle timer
    CLogPaneQueue m_logQueue{kLogFlushTimer};
};

} // namespace qlx::win
