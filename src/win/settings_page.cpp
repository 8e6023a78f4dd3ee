// The settings page: each operator action and notification handed to the
// settings page model, and what its reaction asks for carried out (the port,
// the dialogues on a worker, messages, the profile file dialogs, the timers).
#include "win/settings_page.h"

#include "win/dialog_text.h"
#include "win/resource.h"
#include "win/settings_controls.h"
#include "win/window_messages.h"
#include "win/window_sink.h"

#include "link/serial.h"
#include "link/worker.h"
#include "platform/win_text.h"
#include "protocol/dialogue.h"

#include <commctrl.h>
#include <commdlg.h>

namespace qlx::win
{

namespace
{

constexpr UINT_PTR kPortSettleTimer = 1;
constexpr COLORREF kMarkColour = RGB(0xff, 0xe7, 0xa3);

pages::SSettingsPageOptions ModelOptions(const CSettingsPage::Options& options, CStationLink& link,
                                         pages::IRememberedValues& remembered)
{
    pages::SSettingsPageOptions model;
    model.fixedPorts = options.fixedPorts;
    model.cataloguePath = options.cataloguePath;
    model.linkFamily = [&link] { return link.State().family; };
    model.remembered = &remembered;
    return model;
}

} // namespace

CSettingsPage::CSettingsPage(Options options, CStationLink& link)
    : m_options(std::move(options)), m_link(link),
      m_model(ModelOptions(m_options, m_link, m_remembered))
{
    SerialSetTimings(m_link.Channel(), m_options.linkTimings);
}

CSettingsPage::~CSettingsPage()
{
    if (m_markBrush != nullptr)
        DeleteObject(m_markBrush);
    if (m_failedBrush != nullptr)
        DeleteObject(m_failedBrush);
}

HWND CSettingsPage::Create(HWND tab)
{
    LoadLogPaneClass();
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
        Run(m_model.OnNotification(*WindowSink::Take(lparam)));
        return TRUE;
    case kWmPortsChanged:
        Run(m_model.PortsChanged());
        return TRUE;
    case WM_TIMER:
        if (wparam == kPortSettleTimer) {
            KillTimer(Window(), kPortSettleTimer);
            Run(m_model.PortsSettled());
            return TRUE;
        }
        if (m_logQueue.OnTimer(Window(), wparam, Item(IDC_LOG_PANE)))
            return TRUE;
        break;
    case WM_CTLCOLORSTATIC:
        // A status line that tells of a failure (a dialogue, a lost port, a
        // verify that found differences) stands out until the operator acts.
        if (reinterpret_cast<HWND>(lparam) == Item(IDC_STATUS) && m_shown && m_shown->statusFailed)
            return reinterpret_cast<INT_PTR>(
                FailedStatusColours(reinterpret_cast<HDC>(wparam), &m_failedBrush));
        return FALSE;
    case WM_CTLCOLOREDIT: {
        // An edit whose value differs from the station's (a profile loaded)
        // stands out as in the Qt window; the lists keep the theme's look.
        const auto edit = reinterpret_cast<HWND>(lparam);
        for (const SControlOf& entry : kSettingControls) {
            if (Item(entry.id) != edit || !m_shown ||
                !m_shown->controls[static_cast<int>(entry.control)].marked)
                continue;
            if (m_markBrush == nullptr)
                m_markBrush = CreateSolidBrush(kMarkColour);
            SetBkColor(reinterpret_cast<HDC>(wparam), kMarkColour);
            return reinterpret_cast<INT_PTR>(m_markBrush);
        }
        return FALSE;
    }
    case WM_SIZE:
        // The page's controls have moved (the window's size, the scaling).
        m_toolTips.Place();
        return FALSE;
    case WM_DESTROY:
        m_model.Closing();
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
    PrepareLogPane(Item(IDC_LOG_PANE));
    // Digits alone (ES_NUMBER), no more than the highest channel has: a third
    // digit typed is never a channel; whether the two typed are one is checked
    // at 设置, in its own words. A value the station reported is set whole,
    // however long: the limit holds for typing.
    SendDlgItemMessageW(Window(), IDC_CHANNEL, EM_SETLIMITTEXT,
                        pages::EditDigits(pages::EControl::kChannel), 0);
    ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
    // What the buttons do, from the page layer's description; why 设置 and
    // the settings cannot be used, from the model as it renders.
    const std::pair<int, pages::EPageControl> described[] = {
        {IDC_REFRESH, pages::EPageControl::kRefresh},
        {IDC_READ, pages::EPageControl::kRead},
        {IDC_SAVE_PROFILE, pages::EPageControl::kSaveProfile},
        {IDC_LOAD_PROFILE, pages::EPageControl::kLoadProfile},
        {IDC_VERIFY, pages::EPageControl::kVerify},
    };
    std::vector<int> tipped = {IDC_SET};
    for (const SControlOf& entry : kSettingControls)
        tipped.push_back(entry.id);
    for (const auto& [id, control] : described)
        tipped.push_back(id);
    m_toolTips.Create(Window(), tipped);
    for (const auto& [id, control] : described)
        m_toolTips.SetText(id, pages::PageControlText(control).tip);
    Run(m_model.Start());
    if (m_options.watchPorts) {
        HWND page = Window();
        // The monitor calls on its own thread; the page lists on its own.
        m_monitor =
            std::make_unique<PortMonitor>([page] { PostMessageW(page, kWmPortsChanged, 0, 0); });
    }
}

void CSettingsPage::OnCommand(int id, int code)
{
    if (m_rendering)
        return;
    if (code == EN_CHANGE) {
        for (const SControlOf& entry : kSettingControls)
            if (entry.id == id) {
                m_model.EditText(entry.control, ItemText(Window(), id));
                Render(); // the change is marked, and the status line says so
            }
        return;
    }
    if (id == IDC_PORT_LIST) {
        if (code == CBN_SELCHANGE)
            m_model.SelectPort(ComboSelection(Item(id)));
        else if (code == CBN_EDITCHANGE)
            m_model.EditPortText(WindowTextUtf8(Item(id)));
        return;
    }
    if (code == CBN_SELCHANGE) {
        for (const SControlOf& entry : kSettingControls)
            if (entry.id == id)
                Run(m_model.ChooseItem(entry.control, ComboSelection(Item(id))));
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_REFRESH:
        Run(m_model.RefreshPorts());
        break;
    case IDC_OPEN_PORT:
        ReportPortBox();
        Run(m_model.ClickOpen());
        break;
    case IDC_SET:
        Run(m_model.ClickSet());
        break;
    case IDC_READ:
        Run(m_model.ClickRead());
        break;
    case IDC_SAVE_PROFILE:
        Run(m_model.ClickSaveProfile());
        break;
    case IDC_LOAD_PROFILE:
        Run(m_model.ClickLoadProfile());
        break;
    case IDC_VERIFY:
        m_model.SetVerifyAfterWrite(IsDlgButtonChecked(Window(), IDC_VERIFY) == BST_CHECKED);
        break;
    default:
        break;
    }
}

void CSettingsPage::ReportPortBox()
{
    // A text set into the box's edit by a program (or pasted) tells no
    // change: the box is reported as it stands before it is opened.
    if (m_model.PortState() != pages::EPortState::kClosed)
        return;
    HWND box = Item(IDC_PORT_LIST);
    m_model.SelectPort(ComboSelection(box));
    m_model.EditPortText(WindowTextUtf8(box));
}

void CSettingsPage::OpenFromPortBox()
{
    if (m_model.PortState() != pages::EPortState::kClosed)
        return;
    ReportPortBox();
    Run(m_model.ClickOpen());
}

void CSettingsPage::Run(const pages::SSettingsReaction& reaction)
{
    for (const std::string& line : reaction.logLines)
        QueueLogText(line);
    if (const std::optional<pages::SSettingsReaction> failed =
            pages::CarryOutOnLink(m_model, m_link, reaction)) {
        Run(*failed);
        return;
    }
    if (reaction.openPort)
        FocusAwayFromTheOpenButton();
    if (reaction.settlePorts)
        SetTimer(Window(), kPortSettleTimer, pages::SettingsPageModel::kPortSettleMs, nullptr);
    Render();
    if (reaction.message)
        ShowPageMessage(*reaction.message);
    if (reaction.chooseProfile) {
        const std::string path = ChooseProfileFile(*reaction.chooseProfile);
        Run(m_model.ProfileChosen(reaction.chooseProfile->save, path));
    }
}

void CSettingsPage::FocusAwayFromTheOpenButton()
{
    // The port has opened: the button under the focus now reads 关闭端口
    // and the port box is disabled. A second press of Enter or Space must
    // not close the port just opened: the focus waits in the log pane,
    // where the station's lines come in, and goes to the first setting
    // once the values are there (Render).
    HWND focus = GetFocus();
    HWND box = Item(IDC_PORT_LIST);
    if (focus != Item(IDC_OPEN_PORT) && focus != box && !IsChild(box, focus))
        return;
    SendMessageW(GetAncestor(Window(), GA_ROOT), WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(Item(IDC_LOG_PANE)), TRUE);
    m_focusToSettings = true;
}

void CSettingsPage::ShowPageMessage(const pages::SPageMessage& message)
{
    HWND root = GetAncestor(Window(), GA_ROOT);
    const UINT icon = message.kind == pages::EMessageKind::kWarning ? MB_ICONWARNING : 0;
    MessageBoxW(root, WideFromUtf8(message.text).c_str(),
                WideFromUtf8(WindowTextUtf8(root)).c_str(), MB_OK | icon);
    if (message.focus < 0)
        return;
    HWND field = Item(ControlId(static_cast<pages::EControl>(message.focus)));
    SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    if (message.selectAll)
        SendMessageW(field, EM_SETSEL, 0, -1);
}

std::string CSettingsPage::ChooseProfileFile(const pages::SProfileChoice& choice)
{
    SFileChoice file;
    file.title = WideFromUtf8(choice.text.title);
    file.filter = FilterPairs(choice.text.filters);
    file.folder = choice.folder;
    file.suffix = WideFromUtf8(choice.suffix.substr(choice.suffix.find('.') + 1));
    file.save = choice.save;
    return ChooseFileName(Window(), file);
}

void CSettingsPage::QueueLogText(const std::string& text)
{
    m_logQueue.Add(Window(), text);
}

} // namespace qlx::win
