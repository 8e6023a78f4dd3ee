// The production page itself: its controls, what the operator sets up, 开始
// and 停止. Every decision is the model's (ProductionPageModel); the page maps
// its answers onto the controls, message boxes, the port list
// (production_page_ports.cpp) and the worker pool
// (production_page_workers.cpp).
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

#include <cstdlib>
#include <ctime>

namespace qlx::win
{

namespace
{

// The keys the Qt window keeps the same things under.
constexpr const char* kFolderKey = "production/folder";
constexpr const char* kProfileKey = "production/profile";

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
        SetTimer(Window(), kPortSettleTimer, kPortListSettleMs, nullptr);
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
    pages::SStartOrder order = m_model.PrepareStart(
        HeldPort(), m_options.workerProgram,
        [this](const pages::SProductionQuestion& question) { return Ask(question); });
    if (order.message)
        ShowPageMessage(*order.message);
    if (!order.start)
        return;
    m_remembered.Set(kProfileKey, m_model.ProfileToRemember());
    m_workers->Start(std::move(*order.start), order.program, m_options.workerOptions, LogFolder());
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

} // namespace qlx::win
