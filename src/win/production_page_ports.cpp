// The production page's port list: the ports listed (the model merges the
// fixed, the discovered and those serving a run), their checks, their status
// column and its tooltips.
#include "win/production_page.h"

#include "win/dialog_text.h"
#include "win/list_view.h"
#include "win/resource.h"

#include "diag/log.h"
#include "platform/win_text.h"

#include <commctrl.h>

#include <algorithm>

namespace qlx::win
{

namespace
{

// The check box of a list view row is its state image: 1 unchecked, 2 checked.
constexpr UINT kStateUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kStateChecked = INDEXTOSTATEIMAGEMASK(2);

void SetCell(HWND list, int row, int column, const std::string& text)
{
    std::wstring wide = WideFromUtf8(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

} // namespace

void CProductionPage::FillPortList()
{
    std::vector<SSerInfo> found;
    try {
        ListComPorts(found);
    } catch (const PortDiscoveryError& error) {
        LogPrint(kLogDebug, "%s", error.what());
    }
    // A port whose worker runs stays listed although the system no longer
    // offers it: its worker holds it.
    m_model.FillPorts(m_options.fixedPorts, found, m_workers->ServedPaths());
    RenderPortList();
}

void CProductionPage::AddTypedPort()
{
    // A port no listing shows (a device its driver does not announce), typed
    // in as on the settings page.
    const std::string text = ItemText(Window(), IDC_PROD_PORT_PATH);
    if (const std::optional<pages::SProductionMessage> problem =
            m_model.AddTypedPort(text, PortDevicePresent(text))) {
        ShowPageMessage(*problem);
        SendMessageW(GetAncestor(Window(), GA_ROOT), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(Item(IDC_PROD_PORT_PATH)), TRUE);
        return;
    }
    SetItemText(Window(), IDC_PROD_PORT_PATH, "");
    RenderPortList();
}

void CProductionPage::RenderPortList()
{
    m_filling = true;
    HWND list = Item(IDC_PROD_PORTS);
    const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (const pages::SPortChoice& entry : m_model.Ports()) {
        const int row = AppendListRow(
            list, {entry.info.displayName.empty() ? entry.info.path : entry.info.displayName, ""});
        LVITEMW item{};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = entry.checked ? kStateChecked : kStateUnchecked;
        SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
    // Space ticks the row with the focus: a list filled anew keeps one (the
    // row that had it, or the first), or the keyboard alone ticks nothing.
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (rows > 0) {
        LVITEMW item{};
        item.stateMask = LVIS_FOCUSED;
        item.state = LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, std::clamp(focused, 0, rows - 1),
                     reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    m_filling = false;
    UpdatePortStatus();
    ApplyState();
}

void CProductionPage::UpdatePortStatus()
{
    HWND list = Item(IDC_PROD_PORTS);
    if (list == nullptr)
        return;
    const std::string held = HeldPort();
    const auto workerError = [this](const std::string& name) {
        return m_workers->WorkerError(name);
    };
    const std::vector<pages::SPortChoice>& ports = m_model.Ports();
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows && row < static_cast<int>(ports.size()); ++row) {
        const pages::SPortStatus status =
            m_model.PortStatus(ports[row].info.path, held, workerError);
        if (ListCellText(list, row, 1) != status.text)
            SetCell(list, row, 1, status.text);
        m_portTips.resize(ports.size());
        m_portTips[row] = status.tip;
    }
}

bool CProductionPage::OnPortNotify(const NMHDR& header, LRESULT* result)
{
    if (header.code == LVN_GETINFOTIPW) {
        // Pointing at a port shows its status with the last station and
        // what its worker said when it could not go on.
        auto& tip = const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
        if (tip.iItem >= 0 && tip.iItem < static_cast<int>(m_portTips.size()) &&
            tip.cchTextMax > 0) {
            const std::wstring text = WideFromUtf8(m_portTips[tip.iItem]);
            const size_t length = std::min<size_t>(text.size(), tip.cchTextMax - 1);
            text.copy(tip.pszText, length);
            tip.pszText[length] = L'\0';
        }
        return true;
    }
    if (header.code != LVN_ITEMCHANGING && header.code != LVN_ITEMCHANGED)
        return false;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if ((change.uChanged & LVIF_STATE) == 0 ||
        ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) == 0 || m_filling)
        return false;
    if (header.code == LVN_ITEMCHANGING) {
        // While a run goes the ports are fixed: the check does not change.
        *result = m_model.Controls(Running()).portsCheckable ? FALSE : TRUE;
        return true;
    }
    const std::vector<pages::SPortChoice>& ports = m_model.Ports();
    if (change.iItem >= 0 && change.iItem < static_cast<int>(ports.size()))
        m_model.CheckPort(ports[change.iItem].info.path,
                          (change.uNewState & LVIS_STATEIMAGEMASK) == kStateChecked);
    return false;
}

} // namespace qlx::win
