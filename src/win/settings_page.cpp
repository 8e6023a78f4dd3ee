// The settings page: construction, the port list, opening and closing the
// port, 设置 and 读取, and mapping the model's state onto the controls.
#include "win/settings_page.h"

#include "win/dialog_text.h"
#include "win/resource.h"
#include "win/settings_controls.h"
#include "win/window_messages.h"
#include "win/window_sink.h"

#include "diag/log.h"
#include "link/serial.h"
#include "link/worker.h"
#include "platform/win_text.h"

#include <commctrl.h>

namespace qlx::win
{

namespace
{

constexpr UINT_PTR kPortSettleTimer = 1;
constexpr UINT_PTR kLogFlushTimer = 2;

// The keys of the remembered values, as the Qt window names them.
constexpr char kLastPortKey[] = "port/last";
constexpr char kVerifyKey[] = "settings/verifyAfterWrite";

// The import page's buttons follow the port open here.
void PostImportEnable(CStationLink& link, bool enable)
{
    SNotification note;
    note.code = WM_IMP_ENABLE;
    note.flag = enable ? 1 : 0;
    NotifyPost(link, std::move(note));
}

} // namespace

CSettingsPage::CSettingsPage(Options options, CStationLink& link)
    : m_options(std::move(options)), m_link(link)
{
    SerialSetTimings(m_link.Channel(), m_options.linkTimings);
    if (!m_options.cataloguePath)
        m_options.cataloguePath = [](int family) { return TallyCfgPath(family); };
}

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
            if (!m_portOpen)
                FillPortList(true);
            return TRUE;
        }
        if (wparam == kLogFlushTimer) {
            KillTimer(Window(), kLogFlushTimer);
            AppendToEdit(Item(IDC_LOG_PANE), m_pendingLog);
            m_pendingLog.clear();
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (m_portOpen)
            seams::Remember(kLastPortKey, m_openPath);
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
    // The port of the last run, unless it is gone.
    m_openPath = seams::RememberedValue(kLastPortKey);
    ShowPortChoice(seams::RememberedPortChoice(m_ports, m_openPath));
    CheckDlgButton(Window(), IDC_VERIFY,
                   seams::RememberedValue(kVerifyKey) == "true" ? BST_CHECKED : BST_UNCHECKED);
    // The fixed lists come from the settings table; the switcher lists from
    // the catalogue; the two edits have none.
    for (const SControlOf& entry : kSettingControls) {
        const std::vector<std::string> items = ui::ControlItems(entry.control);
        if (!items.empty())
            FillCombo(Item(entry.id), items);
    }
    // Before any station is known the page shows the QLX-BS catalogue.
    m_settings.shownBrand = 0;
    m_settings.shownModel = 0;
    LoadCatalogue(kFamilyQlx);
    FillBrandList(-1);
    FillModelList(m_catalogue.ShownCount() > 0 ? 0 : -1, -1);
    ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
    ClearValues();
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
    if (!failure.empty()) {
        LogPrint(kLogDebug, "%s", failure.c_str());
        AppendLog("串口列表获取失败：" + failure + "\r\n");
    }
}

void CSettingsPage::OnCommand(int id, int code)
{
    if (code != BN_CLICKED && code != CBN_SELCHANGE)
        return;
    switch (id) {
    case IDC_REFRESH:
        FillPortList(true);
        return;
    case IDC_OPEN_PORT:
        if (m_portOpen)
            ClosePort();
        else
            OpenPort();
        break;
    case IDC_SET:
        OnSet();
        break;
    case IDC_READ:
        OnRead();
        break;
    case IDC_VERIFY:
        seams::Remember(kVerifyKey,
                        IsDlgButtonChecked(Window(), IDC_VERIFY) == BST_CHECKED ? "true" : "false");
        return;
    case IDC_BRAND:
        if (code == CBN_SELCHANGE)
            OnBrandChosen();
        break;
    case IDC_MODEL:
        if (code == CBN_SELCHANGE)
            OnModelChosen();
        break;
    default:
        return;
    }
    ApplyModel();
}

void CSettingsPage::OpenFromPortBox()
{
    if (!m_portOpen) {
        OpenPort();
        ApplyModel();
    }
}

void CSettingsPage::OpenPort()
{
    HWND combo = Item(IDC_PORT_LIST);
    const std::optional<seams::SPortToOpen> port =
        seams::PortToOpen(m_ports, ComboSelection(combo), WindowTextUtf8(combo));
    if (!port)
        return;
    LogPrint(kLogDebug, "Open %s %s", port->comName.c_str(), port->deviceText.c_str());
    if (SerialOpen(m_link.Channel(), port->path.c_str()) != 0) {
        Warn(seams::OpenFailureWords(SerialLastFailure(m_link.Channel())), IDC_PORT_LIST, false);
        return;
    }
    m_openPath = port->path;
    m_portOpen = true;
    m_model.PortOpened(port->comName);
    m_verify = EVerify::kNone;
    ClearValues();
    // The import page's buttons follow the port.
    PostImportEnable(m_link, true);
}

void CSettingsPage::ClosePort()
{
    // Written when the port closes (or the page goes), not when it opens:
    // the open stays free of registry writes.
    seams::Remember(kLastPortKey, m_openPath);
    SerialClose(m_link.Channel());
    FillPortList(false);
    ShowPortChoice(seams::PortChoiceAfterClose(m_ports, m_openPath));
    m_portOpen = false;
    m_model.PortClosed();
    m_verify = EVerify::kNone;
    ClearValues();
    PostImportEnable(m_link, false);
}

void CSettingsPage::ShowPortChoice(const seams::SPortChoice& choice)
{
    HWND combo = Item(IDC_PORT_LIST);
    if (choice.index >= 0) {
        SendMessageW(combo, CB_SETCURSEL, choice.index, 0);
    } else if (!choice.typed.empty()) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetWindowTextUtf8(combo, choice.typed);
    }
}

void CSettingsPage::OnLinkLost(const std::string& why)
{
    if (!m_portOpen)
        return;
    const std::string words = seams::LostPortWords(why);
    AppendLog(seams::LostPortLine(words));
    ClosePort();
    m_model.PortLost(words);
    ApplyModel();
}

void CSettingsPage::AppendLog(const std::string& text)
{
    QueueLogText(seams::TimedLine(text));
}

void CSettingsPage::QueueLogText(const std::string& text)
{
    // An edit control takes tens of milliseconds to add a line under Wine,
    // more as it grows: a read-back's lines go in together, a few times a
    // second, so that clicks and repaints never wait long behind them.
    if (text.empty())
        return;
    if (m_pendingLog.empty())
        SetTimer(Window(), kLogFlushTimer, kLogFlushMs, nullptr);
    m_pendingLog += text;
}

void CSettingsPage::Warn(const std::string& text, int focusId, bool selectAll)
{
    HWND root = GetAncestor(Window(), GA_ROOT);
    MessageBoxW(root, WideFromUtf8(text).c_str(), WideFromUtf8(WindowTextUtf8(root)).c_str(),
                MB_OK | MB_ICONWARNING);
    HWND field = Item(focusId);
    SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    if (selectAll)
        SendMessageW(field, EM_SETSEL, 0, -1);
}

ui::SControlState CSettingsPage::ControlState() const
{
    ui::SControlState state;
    for (const SControlOf& entry : kSettingControls) {
        const int k = static_cast<int>(entry.control);
        const bool edit =
            entry.control == ui::EControl::kChannel || entry.control == ui::EControl::kPassword;
        state.indices[k] = edit ? 0 : ComboSelection(Item(entry.id));
    }
    state.channel = ItemText(Window(), IDC_CHANNEL);
    state.password = ItemText(Window(), IDC_PASSWORD);
    return state;
}

bool CSettingsPage::UnwrittenChanges() const
{
    return m_model.UnwrittenChanges(ControlState());
}

bool CSettingsPage::AskForMissingValue()
{
    // Checked before the edits' own check, so that an edit the station left
    // empty is named as such, not as a number typed wrong.
    const ui::SMissingValue missing =
        ui::FirstMissingValue(ControlState(), m_stationValues, m_model.Family(), m_model.Version());
    if (missing.control < 0)
        return false;
    Warn(missing.words, ControlId(static_cast<ui::EControl>(missing.control)), false);
    return true;
}

void CSettingsPage::OnSet()
{
    if (!m_portOpen || !m_model.SetEnabled())
        return;
    m_model.OperatorActed();
    ApplyModel();
    if (AskForMissingValue())
        return;
    int channel = 0;
    int password = 0;
    bool refusedChannel = false;
    const std::string refusal =
        seams::EditRefusal(ItemText(Window(), IDC_CHANNEL), ItemText(Window(), IDC_PASSWORD),
                           &channel, &password, &refusedChannel);
    if (!refusal.empty()) {
        Warn(refusal, refusedChannel ? IDC_CHANNEL : IDC_PASSWORD, true);
        return;
    }
    const ui::SControlState state = ControlState();
    if (ui::FirstUnselected(state.indices, m_model.Family(), m_model.Version()) >= 0)
        return;
    // Every control that holds a value gives it to the record and makes it
    // known there; a setting the station does not offer keeps the record's.
    SBsSettings record = m_settings;
    record.channel = channel;
    ui::MarkKnown(ui::EControl::kChannel, &record);
    record.password = password;
    ui::MarkKnown(ui::EControl::kPassword, &record);
    for (const SControlOf& entry : kSettingControls) {
        const int index = state.indices[static_cast<int>(entry.control)];
        if (entry.control == ui::EControl::kChannel || entry.control == ui::EControl::kPassword ||
            !m_model.Offered(entry.control) || index < 0)
            continue;
        ui::StoreIndex(entry.control, index, &record);
        ui::MarkKnown(entry.control, &record);
    }
    m_settings = record;
    m_written = record;
    m_verify = IsDlgButtonChecked(Window(), IDC_VERIFY) == BST_CHECKED ? EVerify::kAwaitWrite
                                                                       : EVerify::kNone;
    // The page leaves m_settings alone until the write-down has ended (its
    // result comes after the worker's last use of it).
    if (StartWorker([this] { SetAllSettings(m_link, m_settings); }))
        m_model.LaunchRequested();
}

void CSettingsPage::OnRead()
{
    if (!m_model.ReadEnabled())
        return;
    m_model.OperatorActed();
    m_verify = EVerify::kNone;
    StartReadBack();
}

void CSettingsPage::StartReadBack()
{
    if (StartWorker([this] { GetAllSettings(m_link, m_settings); }))
        m_model.LaunchRequested();
    ApplyModel();
}

void CSettingsPage::ClearValues()
{
    // Nothing of another station, or of this one before its restart, may
    // stay on the page to be written back.
    for (const SControlOf& entry : kSettingControls) {
        if (entry.control == ui::EControl::kChannel || entry.control == ui::EControl::kPassword)
            SetItemText(Window(), entry.id, "");
        else
            SendMessageW(Item(entry.id), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
}

void CSettingsPage::ApplyModel()
{
    // Controls hold values only while they are this station's, and can be
    // changed only while no dialogue uses the link.
    const bool editable = m_model.SettingsEditable();
    const bool operatorInterface =
        seams::InterfaceChosenByOperator(ComboSelection(Item(IDC_BRAND)));
    for (const SControlOf& entry : kSettingControls) {
        bool enable = editable && m_model.Offered(entry.control);
        if (entry.control == ui::EControl::kTallyType || entry.control == ui::EControl::kGpio)
            enable = enable && operatorInterface;
        EnableWindow(Item(entry.id), enable);
    }
    EnableWindow(Item(IDC_SET), m_model.SetEnabled());
    EnableWindow(Item(IDC_READ), m_model.ReadEnabled());
    // Profiles are not yet wired on this page: their buttons stay off
    // rather than do nothing.
    EnableWindow(Item(IDC_SAVE_PROFILE), FALSE);
    EnableWindow(Item(IDC_LOAD_PROFILE), FALSE);
    EnableWindow(Item(IDC_PORT_LIST), !m_portOpen);
    EnableWindow(Item(IDC_REFRESH), !m_portOpen);
    const std::string openText = m_portOpen ? "关闭端口" : "打开端口";
    if (ItemText(Window(), IDC_OPEN_PORT) != openText)
        SetItemText(Window(), IDC_OPEN_PORT, openText);

    HWND bar = Item(IDC_PROGRESS);
    if (m_progress.visible) {
        // Before the first step the bar runs to and fro: the count is not
        // known yet.
        const int steps = m_progress.steps > 0 ? m_progress.steps : 1;
        SendMessageW(bar, PBM_SETRANGE32, 0, steps);
        SendMessageW(bar, PBM_SETPOS, m_progress.step, 0);
    }
    if (((GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) != 0) != m_progress.visible)
        ShowWindow(bar, m_progress.visible ? SW_SHOWNA : SW_HIDE);

    // Only a changed text is set: every notification comes here.
    const std::string status = m_model.StatusText();
    if (ItemText(Window(), IDC_STATUS) != status)
        SetItemText(Window(), IDC_STATUS, status);
}

} // namespace qlx::win
