// The production page (tab 批量配置, dialog 131): the ports of a run with
// their states, the profile and the per-station overrides, 开始 and 停止, the
// run's summary and a row per station, exported as CSV.
#pragma once

#include "win/page_dialog.h"

#include "link/port_discovery.h"

#include <memory>
#include <vector>

namespace qlx::win
{

class CProductionPage final : public CDialogWindow
{
public:
    struct Options {
        std::vector<SSerInfo> fixedPorts; // listed before the discovered ports
        bool watchPorts = true;           // follow adapters plugged in or out
    };

    explicit CProductionPage(Options options);
    ~CProductionPage() override;

    HWND Create(HWND tab);

    const std::vector<SSerInfo>& Ports() const { return m_ports; }

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void OnInit();
    void FillPortList();

    Options m_options;
    std::vector<SSerInfo> m_ports;
    std::unique_ptr<PortMonitor> m_monitor;
};

} // namespace qlx::win
