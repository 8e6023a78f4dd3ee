// The settings page (tab 常规设置, dialog 129): the port list following
// adapters plugged in or out, opening and closing the port, the status line,
// the station's settings read back into the controls, 读取, 设置 with verify
// after write, the progress bar and the log pane. Its state is the settings
// page model's; this page maps it onto the controls, hands the operator's
// actions to the model and runs the dialogues on worker threads. The core's
// notifications arrive as posted messages (WindowSink): only this window's
// thread touches the controls.
#pragma once

#include "win/model_seams.h"
#include "win/page_dialog.h"

#include "catalogue/tally_catalogue.h"
#include "link/port_discovery.h"
#include "link/timings.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "ui/model/settings_page_model.h"

#include <functional>
#include <memory>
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

    const std::vector<SSerInfo>& Ports() const { return m_ports; }

    // A dialogue launched here has not ended, and changes on the page the
    // station does not hold (the window asks before it closes).
    bool Busy() const { return m_model.Busy(); }
    bool UnwrittenChanges() const;

    // Enter in the port box: opens the port it names (nothing while open).
    void OpenFromPortBox();

    // Wait after an adapter came or went before the ports are listed again:
    // the system tells of a new adapter before its port can be opened.
    static constexpr UINT kPortSettleMs = 500;
    // The log pane is brought up to date this long after a line came.
    static constexpr UINT kLogFlushMs = 200;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // Ports (settings_page.cpp).
    void OnInit();
    void FillPortList(bool logLines);
    void OnCommand(int id, int code);
    void OpenPort();
    void ClosePort();
    void ShowPortChoice(const seams::SPortChoice& choice);
    void OnLinkLost(const std::string& why);
    void AppendLog(const std::string& text);
    void QueueLogText(const std::string& text);

    // Settings (settings_page.cpp).
    void OnSet();
    void OnRead();
    bool AskForMissingValue();
    ui::SControlState ControlState() const;
    void ApplyModel();
    void ClearValues();
    void Warn(const std::string& text, int focusId, bool selectAll);

    // The station's values and the catalogue (settings_page_station.cpp).
    void OnNotification(const SNotification& note);
    void OnReadBackResult(bool ok);
    void OnWriteResult(bool ok);
    void StartReadBack();
    void ShowSettings();
    void ShowRecord(const SBsSettings& record);
    void LoadCatalogue(int family);
    void ReloadCatalogue(int family);
    void FillBrandList(int shownBrand);
    void FillModelList(int brandSlot, int shownModel);
    void OnBrandChosen();
    void OnModelChosen();
    void FinishVerify();

    Options m_options;
    CStationLink& m_link;
    CTallyCatalogue m_catalogue;
    std::vector<SSerInfo> m_ports;
    std::unique_ptr<PortMonitor> m_monitor;
    ui::SettingsPageModel m_model;
    bool m_portOpen = false;
    std::string m_openPath; // the port opened last (listed or typed)
    // The one settings record; the read-back and write-down workers write into
    // it while they run, the page reads it only after their result came.
    SBsSettings m_settings;
    // What the station held at the last read-back: verify and the missing-
    // value check compare with it.
    SBsSettings m_stationValues;
    // Verify after write: what was written, and how far the check has come.
    SBsSettings m_written;
    enum class EVerify { kNone, kAwaitWrite, kAwaitRead } m_verify = EVerify::kNone;
    seams::SProgress m_progress;
    std::string m_pendingLog; // lines not yet in the log pane
};

} // namespace qlx::win
