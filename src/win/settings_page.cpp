#include "win/settings_page.h"

#include "win/dialog_text.h"
#include "win/model_seams.h"
#include "win/resource.h"
#include "win/settings_lists.h"
#include "win/window_messages.h"
#include "win/window_sink.h"

#include "diag/log.h"

#include <commctrl.h>

namespace qlx::win
{

namespace
{

constexpr UINT_PTR kPortSettleTimer = 1;

// The controls that show a station's settings, with the model's name for
// each.
struct SControlOf {
    int id;
    ui::EControl control;
};
constexpr SControlOf kSettingControls[] = {
    {IDC_CHANNEL, ui::EControl::kChannel}, {IDC_PASSWORD, ui::EControl::kPassword},
    {IDC_SCENE, ui::EControl::kScene},     {IDC_BG_SUPPRESS, ui::EControl::kBgSuppress},
    {IDC_ECHO, ui::EControl::kEcho},       {IDC_RETURN_VOLUME, ui::EControl::kReturnVolume},
    {IDC_POWER, ui::EControl::kPower},     {IDC_TALLY_TYPE, ui::EControl::kTallyType},
    {IDC_GPIO, ui::EControl::kGpio},       {IDC_BRAND, ui::EControl::kBrand},
    {IDC_MODEL, ui::EControl::kModel},
};

} // namespace

CSettingsPage::CSettingsPage(Options options) : m_options(std::move(options)) {}

CSettingsPage::~CSettingsPage() = default;

HWND CSettingsPage::Create(HWND tab)
{
    return CreateFromResource(IDD_SETTINGS_PAGE, tab);
}

bool CSettingsPage::Takes(int code)
{
    // Everything but the import page's own two; the dialogues' progress and
    // ends go to both pages.
    return code != WM_IMP_APPENDLOG && code != WM_IMP_ENABLE;
}

INT_PTR CSettingsPage::OnMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case kWmNotification:
        OnNotification(*WindowSink::Take(lparam));
        return TRUE;
    case kWmPortsChanged:
        // However many events came, the ports are listed once, a moment later.
        SetTimer(Window(), kPortSettleTimer, kPortSettleMs, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wparam == kPortSettleTimer) {
            KillTimer(Window(), kPortSettleTimer);
            if (m_model.PortState() == ui::EPortState::kClosed)
                FillPortList(true);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // The monitor's thread ends here: no post comes after the window.
        m_monitor.reset();
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

void CSettingsPage::OnInit()
{
    // The log pane grows for the life of the page, beyond an edit's default
    // limit of some thirty thousand characters.
    SendDlgItemMessageW(Window(), IDC_LOG_PANE, EM_SETLIMITTEXT, 0, 0);
    FillPortList(true);
    for (int id : FixedListControls())
        FillCombo(Item(id), FixedListItems(id));
    ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
    ApplyModel();
    if (m_options.watchPorts) {
        HWND page = Window();
        // The monitor calls on its own thread; the page lists on its own.
        m_monitor =
            std::make_unique<PortMonitor>([page] { PostMessageW(page, kWmPortsChanged, 0, 0); });
    }
}

void CSettingsPage::FillPortList(bool logLines)
{
    HWND combo = Item(IDC_PORT_LIST);
    const int selected = ComboSelection(combo);
    const std::string selectedPath = selected >= 0 && selected < static_cast<int>(m_ports.size())
                                         ? m_ports[selected].path
                                         : std::string();
    std::string failure;
    m_ports = seams::ListedPorts(m_options.fixedPorts, &failure);
    std::vector<std::string> names;
    for (const SSerInfo& port : m_ports) {
        names.push_back(port.displayName);
        if (logLines)
            LogPrint(kLogDebug, "%s %s", port.comName.c_str(), port.deviceText.c_str());
    }
    FillCombo(combo, names);
    SendMessageW(combo, CB_SETCURSEL, seams::PortToSelect(m_ports, selectedPath), 0);
    if (!failure.empty())
        LogPrint(kLogDebug, "%s", failure.c_str());
}

void CSettingsPage::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_REFRESH:
        if (code == BN_CLICKED)
            FillPortList(true);
        return;
    case IDC_OPEN_PORT:
    case IDC_SET:
    case IDC_READ:
    case IDC_SAVE_PROFILE:
    case IDC_LOAD_PROFILE:
    case IDC_VERIFY:
        if (code == BN_CLICKED)
            seams::SettingsCommand(m_model, id);
        break;
    case IDC_BRAND:
    case IDC_MODEL:
        if (code == CBN_SELCHANGE)
            seams::SettingsCommand(m_model, id);
        break;
    default:
        return;
    }
    ApplyModel();
}

void CSettingsPage::OnNotification(const SNotification& note)
{
    const std::string line = seams::SettingsLogLine(note);
    if (!line.empty())
        AppendToEdit(Item(IDC_LOG_PANE), line);
    ApplyModel();
}

void CSettingsPage::ApplyModel()
{
    // Controls can be changed only while they hold this station's values and
    // no dialogue uses the link.
    const bool editable = m_model.SettingsEditable();
    for (const SControlOf& entry : kSettingControls)
        EnableWindow(Item(entry.id), editable && m_model.Offered(entry.control));
    EnableWindow(Item(IDC_SET), m_model.SetEnabled());
    EnableWindow(Item(IDC_READ), m_model.ReadEnabled());
    EnableWindow(Item(IDC_SAVE_PROFILE), m_model.SaveProfileEnabled());
    EnableWindow(Item(IDC_LOAD_PROFILE), m_model.LoadProfileEnabled());
    const bool open = m_model.PortState() != ui::EPortState::kClosed;
    EnableWindow(Item(IDC_PORT_LIST), !open);
    EnableWindow(Item(IDC_REFRESH), !open);
    SetItemText(Window(), IDC_OPEN_PORT, open ? "关闭端口" : "打开端口");

    const seams::SProgress progress = seams::DialogueProgress(m_model);
    HWND bar = Item(IDC_PROGRESS);
    if (progress.steps > 0) {
        SendMessageW(bar, PBM_SETRANGE32, 0, progress.steps);
        SendMessageW(bar, PBM_SETPOS, progress.step, 0);
    }
    ShowWindow(bar, progress.steps > 0 ? SW_SHOWNA : SW_HIDE);

    // Only a changed text is set: every notification comes here.
    const std::string status = m_model.StatusText();
    if (ItemText(Window(), IDC_STATUS) != status)
        SetItemText(Window(), IDC_STATUS, status);
}

} // namespace qlx::win
