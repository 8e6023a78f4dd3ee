#include "win/production_page.h"

#include "win/list_view.h"
#include "win/model_seams.h"
#include "win/resource.h"
#include "win/window_messages.h"

#include "protocol/settings.h"

#include <commctrl.h>

namespace qlx::win
{

namespace
{

constexpr UINT_PTR kPortSettleTimer = 1;
constexpr UINT kPortSettleMs = 500;

} // namespace

CProductionPage::CProductionPage(Options options) : m_options(std::move(options)) {}

CProductionPage::~CProductionPage() = default;

HWND CProductionPage::Create(HWND tab)
{
    return CreateFromResource(IDD_PRODUCTION_PAGE, tab);
}

INT_PTR CProductionPage::OnMessage(UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDC_PROD_REFRESH && HIWORD(wparam) == BN_CLICKED)
            FillPortList();
        else if (HIWORD(wparam) == BN_CLICKED)
            seams::ProductionCommand(LOWORD(wparam));
        return TRUE;
    case kWmPortsChanged:
        SetTimer(Window(), kPortSettleTimer, kPortSettleMs, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wparam == kPortSettleTimer) {
            KillTimer(Window(), kPortSettleTimer);
            FillPortList();
            return TRUE;
        }
        break;
    case WM_DESTROY:
        m_monitor.reset();
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

void CProductionPage::OnInit()
{
    HWND ports = Item(IDC_PROD_PORTS);
    SendMessageW(ports, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetListColumns(ports, Window(), seams::ProductionPortColumns(), {130, 0});
    HWND results = Item(IDC_PROD_RESULTS);
    SendMessageW(results, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    SetListColumns(results, Window(), seams::ProductionResultColumns(),
                   {36, 50, 40, 44, 26, 112, 60, 30, 0});

    // Channels are handed out within the station's own range.
    const SSettingInfo& channel = SettingInfo(ESetting::kChannel);
    HWND spin = Item(IDC_PROD_CHANNEL_SPIN);
    SendMessageW(spin, UDM_SETRANGE32, channel.minValue, channel.maxValue);
    SendMessageW(spin, UDM_SETPOS32, 0, channel.minValue);
    CheckRadioButton(Window(), IDC_PROD_NO_OVERRIDE, IDC_PROD_PLAN_RADIO, IDC_PROD_NO_OVERRIDE);
    EnableWindow(Item(IDC_PROD_STOP), FALSE);
    EnableWindow(Item(IDC_PROD_EXPORT), FALSE);

    FillPortList();
    if (m_options.watchPorts) {
        HWND page = Window();
        m_monitor =
            std::make_unique<PortMonitor>([page] { PostMessageW(page, kWmPortsChanged, 0, 0); });
    }
}

void CProductionPage::FillPortList()
{
    std::string failure; // the settings page logs it
    m_ports = seams::ListedPorts(m_options.fixedPorts, &failure);
    HWND list = Item(IDC_PROD_PORTS);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (const SSerInfo& port : m_ports)
        AppendListRow(list, {port.displayName, seams::ProductionPortStatus(port)});
}

} // namespace qlx::win
