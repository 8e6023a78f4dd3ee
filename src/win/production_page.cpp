// The production page itself: its controls, what the operator sets up, the
// port list with its checks and status column, 开始 and 停止. Every decision
// is the model's (ProductionPageModel); the page maps its answers onto the
// controls, message boxes and the worker pool (production_page_workers.cpp).
#include "win/production_page.h"

#include "win/dialog_text.h"
#include "win/list_view.h"
#include "win/message_box.h"
#include "win/resource.h"
#include "win/window_messages.h"

#include "diag/log.h"
#include "pages/answer_keys.h"
#include "pages/production_page_text.h"
#include "platform/win_text.h"
#include "protocol/settings_table.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace qlx::win
{

namespace
{

constexpr UINT kPortSettleMs = 500;

// The keys the Qt window keeps the same things under.
constexpr const char* kFolderKey = "production/folder";
constexpr const char* kProfileKey = "production/profile";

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

CProductionPage::CProductionPage(Options options) : m_options(std::move(options))
{
    MakeWorkerPool();
}

CProductionPage::~CProductionPage()
{
    m_monitor.reset();
    // The window has gone already (WM_DESTROY stopped the run); what is
    // left are workers' objects, whose processes have ended.
    m_workers.reset();
}

HWND CProductionPage::Create(HWND tab)
{
    return CreateFromResource(IDD_PRODUCTION_PAGE, tab);
}

std::string CProductionPage::HeldPort() const
{
    return m_options.heldPort ? m_options.heldPort() : std::string();
}

INT_PTR CProductionPage::OnMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        LRESULT result = 0;
        const bool handled = header->idFrom == IDC_PROD_PORTS ? OnPortNotify(*header, &result)
                             : header->idFrom == IDC_PROD_RESULTS
                                 ? OnResultsNotify(*header, &result)
                                 : false;
        if (handled)
            SetWindowLongPtrW(Window(), DWLP_MSGRESULT, result);
        return handled ? TRUE : FALSE;
    }
    case WM_SIZE:
        // The results list took the width the window gained: the last
        // column, a red row's cause, gets it.
        FillLastColumn(Item(IDC_PROD_RESULTS));
        m_toolTips.Place();
        return FALSE;
    case WM_SHOWWINDOW:
        // The settings page may have opened or closed a port meanwhile.
        if (wparam)
            UpdatePortStatus();
        return FALSE;
    case kWmPortsChanged:
        SetTimer(Window(), kPortSettleTimer, kPortSettleMs, nullptr);
        return TRUE;
    case kWmWorkerLine:
    case kWmWorkerEnded: {
        const std::unique_ptr<SWorkerPost> post(TakeWorkerPost(lparam));
        OnWorkerPost(message, *post);
        return TRUE;
    }
    case kWmLater:
        OnLaterMessage();
        return TRUE;
    case WM_TIMER:
        if (wparam == kPortSettleTimer) {
            KillTimer(Window(), kPortSettleTimer);
            FillPortList();
        } else if (wparam == kBeepTimer) {
            MessageBeep(MB_OK);
            if (--m_beepsLeft <= 0)
                KillTimer(Window(), kBeepTimer);
        } else {
            OnWorkerTimer(wparam);
        }
        return TRUE;
    case WM_DESTROY:
        m_monitor.reset();
        if (Running())
            StopAndWait(kStopWaitMs);
        TakePostedWorkerMessages();
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

// The captions are the dialog resource's (checked against the page layer's
// description by the window tests); the tooltips and the grey hints of the
// empty fields are set from the description here.
void CProductionPage::ShowDescribedTips()
{
    using pages::EPageControl;
    const struct {
        int id;
        EPageControl control;
    } described[] = {
        {IDC_PROD_PORT_PATH, EPageControl::kPortPath},
        {IDC_PROD_REFRESH, EPageControl::kRefresh},
        {IDC_PROD_PROFILE, EPageControl::kProfilePath},
        {IDC_PROD_SKIP, EPageControl::kSkip},
        {IDC_PROD_NEXT_CHANNEL, EPageControl::kNextChannel},
        {IDC_PROD_PLAN, EPageControl::kPlanPath},
        {IDC_PROD_START, EPageControl::kStart},
        {IDC_PROD_STOP, EPageControl::kStop},
    };
    std::vector<int> ids;
    for (const auto& d : described)
        ids.push_back(d.id);
    m_toolTips.Create(Window(), ids);
    for (const auto& d : described) {
        m_toolTips.SetText(d.id, pages::PageControlText(d.control).tip);
        // Shown while the field is empty, focused or not, as in the Qt window.
        if (const std::wstring hint = WideFromUtf8(pages::Hint(d.control)); !hint.empty())
            SendMessageW(Item(d.id), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(hint.c_str()));
    }
}

void CProductionPage::OnInit()
{
    HWND ports = Item(IDC_PROD_PORTS);
    SendMessageW(ports, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    const std::span<const char* const> portHeaders = pages::PortListHeaders();
    SetListColumns(ports, Window(), {portHeaders.begin(), portHeaders.end()}, {110, 0});
    HWND results = Item(IDC_PROD_RESULTS);
    SendMessageW(results, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    // 批次 tells the runs apart: the table keeps every run of the session,
    // so that 开始 never throws away results that were not exported. What
    // changed and why a row is red share the room that is left.
    const std::span<const char* const> headers = pages::ResultHeaders();
    SetListColumns(results, Window(), {headers.begin(), headers.end()},
                   {24, 38, 34, 36, 26, 24, 150, 56, 0});

    HWND spin = Item(IDC_PROD_CHANNEL_SPIN);
    SendMessageW(spin, UDM_SETRANGE32, SettingInfo(ESetting::kChannel).minValue,
                 pages::ProductionPageModel::kLastChannel);
    SendMessageW(spin, UDM_SETPOS32, 0, m_model.ChannelStart());
    CheckRadioButton(Window(), IDC_PROD_NO_OVERRIDE, IDC_PROD_PLAN_RADIO, IDC_PROD_NO_OVERRIDE);
    SetItemText(Window(), IDC_PROD_PROFILE, m_remembered.Get(kProfileKey));
    ShowDescribedTips();

    FillPortList();
    if (m_options.watchPorts) {
        HWND page = Window();
        m_monitor =
            std::make_unique<PortMonitor>([page] { PostMessageW(page, kWmPortsChanged, 0, 0); });
    }
    ApplyState();
}

void CProductionPage::OnCommand(int id, int code)
{
    if (code == EN_CHANGE) {
        // Every edit goes to the model as it happens: 开始 reads no control.
        const std::string text = ItemText(Window(), id);
        switch (id) {
        case IDC_PROD_PROFILE:
            m_model.SetProfilePath(text);
            break;
        case IDC_PROD_PLAN:
            m_model.SetPlanPath(text);
            break;
        case IDC_PROD_SKIP:
            m_model.SetSkipText(text);
            ApplyState();
            break;
        case IDC_PROD_CHANNEL_START:
            if (m_model.ChannelStartTyped(text))
                ApplyState();
            break;
        default:
            break;
        }
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_PROD_NO_OVERRIDE:
    case IDC_PROD_CHANNEL_RADIO:
    case IDC_PROD_PLAN_RADIO:
        // The three sit in groups of their own (the fields between them
        // take Tab), so the page keeps one of them checked.
        CheckRadioButton(Window(), IDC_PROD_NO_OVERRIDE, IDC_PROD_PLAN_RADIO, id);
        m_model.SetOverride(id == IDC_PROD_CHANNEL_RADIO ? pages::EOverride::kChannels
                            : id == IDC_PROD_PLAN_RADIO  ? pages::EOverride::kPlan
                                                         : pages::EOverride::kNone);
        ApplyState();
        break;
    case IDC_PROD_REFRESH:
        FillPortList();
        break;
    case IDC_PROD_PROFILE_BROWSE: {
        const std::string path = ChooseFile(EChooser::kProfile);
        if (path.empty())
            break;
        SetItemText(Window(), IDC_PROD_PROFILE, path);
        // A bad file is said at once, before the stations are there.
        if (const std::optional<pages::SProductionMessage> problem = m_model.ProfileChosen(path))
            ShowPageMessage(*problem);
        break;
    }
    case IDC_PROD_PLAN_BROWSE: {
        const std::string path = ChooseFile(EChooser::kPlan);
        if (path.empty())
            break;
        SetItemText(Window(), IDC_PROD_PLAN, path);
        // Checked at once too, with the reader 开始 uses.
        if (const std::optional<pages::SProductionMessage> problem = m_model.PlanChosen(path))
            ShowPageMessage(*problem);
        break;
    }
    case IDC_PROD_ADD_PORT:
        AddTypedPort();
        break;
    case IDC_PROD_START:
        Start();
        break;
    case IDC_PROD_STOP:
        OnStopButton();
        break;
    case IDC_PROD_EXPORT:
        OnExport();
        break;
    default:
        break;
    }
}

void CProductionPage::ApplyState()
{
    const pages::SProductionControls controls = m_model.Controls(Running());
    HWND focusBefore = GetFocus();
    const auto enable = [this](int id, bool on) { RenderEnabled(Item(id), on); };
    enable(IDC_PROD_START, controls.startEnabled);
    // A port typed in joins the next run, like a check in the list.
    enable(IDC_PROD_PORT_PATH, controls.portsCheckable);
    enable(IDC_PROD_ADD_PORT, controls.portsCheckable);
    enable(IDC_PROD_STOP, controls.stopEnabled);
    // 停止 and 立即停止 share their access key: Alt+T presses whichever shows.
    RenderText(Item(IDC_PROD_STOP),
               pages::WithAccessKey(controls.stopText,
                                    pages::PageControlText(pages::EPageControl::kStop).key));
    for (int id : {IDC_PROD_PROFILE, IDC_PROD_PROFILE_BROWSE, IDC_PROD_NO_OVERRIDE,
                   IDC_PROD_CHANNEL_RADIO, IDC_PROD_PLAN_RADIO})
        enable(id, controls.setupEnabled);
    for (int id : {IDC_PROD_CHANNEL_START, IDC_PROD_CHANNEL_SPIN, IDC_PROD_SKIP})
        enable(id, controls.channelFields);
    enable(IDC_PROD_PLAN, controls.planFields);
    enable(IDC_PROD_PLAN_BROWSE, controls.planFields);
    enable(IDC_PROD_EXPORT, controls.exportEnabled);
    // A run by channels moves the field on past the channels it gave.
    const std::string start = std::to_string(m_model.ChannelStart());
    if (ItemText(Window(), IDC_PROD_CHANNEL_START) != start)
        SetItemText(Window(), IDC_PROD_CHANNEL_START, start);
    if (ItemText(Window(), IDC_PROD_NEXT_CHANNEL) != controls.nextChannel)
        SetItemText(Window(), IDC_PROD_NEXT_CHANNEL, controls.nextChannel);
    ShowWindow(Item(IDC_PROD_NEXT_CHANNEL), controls.nextChannel.empty() ? SW_HIDE : SW_SHOWNA);
    m_focusKeeper.AfterRender(Window(), focusBefore, Running(), Item(IDC_PROD_RESULTS));
}

void CProductionPage::ShowPageMessage(const pages::SProductionMessage& message)
{
    HWND root = GetAncestor(Window(), GA_ROOT);
    ShowMessage(root, message.text,
                message.kind == pages::SProductionMessage::kCritical ? MB_ICONERROR
                                                                     : MB_ICONWARNING);
    if (message.focusSkip) {
        SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_PROD_SKIP)), TRUE);
        SendMessageW(Item(IDC_PROD_SKIP), EM_SETSEL, 0, -1);
    }
}

int CProductionPage::Ask(const pages::SProductionQuestion& question)
{
    // A yes/no question has its "no" as the default; a choice says which.
    return AskWithButtons(GetAncestor(Window(), GA_ROOT), question.text, question.buttons,
                          question.choice ? question.defaultIndex : 1);
}

void CProductionPage::Start()
{
    if (Running())
        return;
    pages::SStartCheck check = m_model.CheckStart(HeldPort());
    if (check.refusal) {
        ShowPageMessage(*check.refusal);
        return;
    }
    pages::SStartPlan& plan = *check.start;
    if (plan.sharedChannels && Ask(*plan.sharedChannels) != 0)
        return;
    if (plan.givenToday && Ask(*plan.givenToday) != 0)
        return;
    const std::string program = m_options.workerProgram.empty()
                                    ? pages::ProductionPageModel::WorkerProgram()
                                    : m_options.workerProgram;
    if (program.empty()) {
        ShowPageMessage(pages::ProductionPageModel::NoWorkerProgram());
        return;
    }
    m_remembered.Set(kProfileKey, m_model.ProfileToRemember());
    m_workers->Start(std::move(plan), program, m_options.workerOptions, LogFolder());
}

void CProductionPage::OnStopButton()
{
    const std::optional<pages::SProductionQuestion> question = m_model.StopQuestion(Running());
    if (!question)
        return;
    switch (m_model.StopAnswered(Ask(*question))) {
    case pages::EStopAction::kFinishThenStop:
        FinishThenStop();
        break;
    case pages::EStopAction::kStopNow:
        Stop();
        break;
    case pages::EStopAction::kNone:
        break;
    }
}

void CProductionPage::Stop()
{
    m_workers->StopNow();
    ApplyState();
}

void CProductionPage::FinishThenStop()
{
    m_workers->FinishThenStop();
    ApplyState();
}

std::string CProductionPage::ChooseFile(EChooser what)
{
    // The profile, the plan and the export share the folder last used: the
    // three files usually sit together in the job's folder.
    m_model.SetRememberedFolder(m_remembered.Get(kFolderKey));
    SFileChoice file;
    file.folder = m_model.Folder();
    const pages::SFileChooserText text =
        pages::ProductionFileChooser(what == EChooser::kProfile ? pages::EProductionFile::kProfile
                                     : what == EChooser::kPlan  ? pages::EProductionFile::kPlan
                                                                : pages::EProductionFile::kExport);
    file.title = WideFromUtf8(text.title);
    file.filter = FilterPairs(text.filters);
    switch (what) {
    case EChooser::kProfile:
    case EChooser::kPlan:
        break;
    case EChooser::kExport:
        file.fileName =
            WideFromUtf8(pages::ProductionPageModel::ExportFileName(std::time(nullptr)));
        // A name typed bare gets the suffix (the overwrite question asks
        // about the file that will be written).
        file.suffix = L"csv";
        file.save = true;
        break;
    }
    std::string path = ChooseFileName(Window(), file);
    if (path.empty())
        return {};
    if (file.save)
        path = pages::ProductionPageModel::ExportPath(path);
    m_remembered.Set(kFolderKey, m_model.FileChosen(path));
    return path;
}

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
