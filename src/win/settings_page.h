// The settings page (tab 常规设置, dialog 129): the port list following
// adapters plugged in or out, the status line, the settings controls, the
// log pane. Its state is the settings page model's; this page maps it onto
// the controls and hands the operator's actions to the model's seams.
#pragma once

#include "win/page_dialog.h"

#include "link/port_discovery.h"
#include "protocol/notify.h"
#include "ui/model/settings_page_model.h"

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
    };

    explicit CSettingsPage(Options options);
    ~CSettingsPage() override;

    HWND Create(HWND tab);

    // The notifications this page takes (WindowSink filter).
    static bool Takes(int code);

    const std::vector<SSerInfo>& Ports() const { return m_ports; }

    // Wait after an adapter came or went before the ports are listed again:
    // the system tells of a new adapter before its port can be opened.
    static constexpr UINT kPortSettleMs = 500;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void OnInit();
    void FillPortList(bool logLines);
    void OnCommand(int id, int code);
    void OnNotification(const SNotification& note);
    void ApplyModel();

    Options m_options;
    std::vector<SSerInfo> m_ports;
    std::unique_ptr<PortMonitor> m_monitor;
    ui::SettingsPageModel m_model;
};

} // namespace qlx::win
