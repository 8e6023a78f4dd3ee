#include "win/main_window.h"

#include "win/about_box.h"
#include "win/dialog_text.h"
#include "win/message_box.h"
#include "win/page_tool_tips.h"
#include "win/resource.h"
#include "win/window_place.h"

#include "link/serial.h"
#include "link/worker.h"
#include "pages/page_text.h"
#include "platform/win_text.h"
#include "protocol/dialogue.h"
#include "protocol/notify.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <span>

namespace qlx::win
{

namespace
{

// Posted to itself once a change of screen scaling has laid the window out
// again: the pages follow the tab control's new size.
constexpr UINT kWmPlacePages = WM_APP + 20;

// Between the window's edge and the tab control, in the window's dialog units.
constexpr int kMarginDlu = 7;
constexpr int kHelpButtonWidthDlu = 50;
// The least height of the panes that take a tall window's room: a few lines
// of the log, a few rows of results.
constexpr int kLogPaneMinDlu = 36;
constexpr int kResultsMinDlu = 60;

// True when the operator chose the question's yes.
bool Ask(HWND owner, const pages::SCloseQuestion& question)
{
    return AskWithButtons(owner, question.text, {question.yes, question.no},
                          question.yesIsDefault ? 0 : 1, MB_ICONWARNING) == 0;
}

} // namespace

CMainWindow::CMainWindow(Options options)
    : m_options(std::move(options)),
      m_settingsPage({m_options.fixedPorts, m_options.watchPorts, m_options.linkTimings, {}},
                     m_link),
      m_importPage(m_options.scriptPath, m_link),
      m_productionPage({m_options.fixedPorts, m_options.watchPorts, m_options.workerProgram,
                        m_options.workerOptions, 1000,
                        [this] { return m_settingsPage.OpenPortPath(); }})
{
    // ... and a port a production worker holds is not opened on the settings page.
    m_settingsPage.SetProductionPortQuery(
        [this](const std::string& path) { return m_productionPage.HoldsPort(path); });
}

CMainWindow::~CMainWindow()
{
    if (Window() != nullptr)
        DestroyWindow(Window());
    ShutDown();
    if (m_bigIcon != nullptr)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon != nullptr)
        DestroyIcon(m_smallIcon);
}

HWND CMainWindow::Create()
{
    HWND hwnd = CreateFromResource(IDD_MAIN, nullptr);
    if (hwnd != nullptr && m_startMaximised)
        ShowWindow(hwnd, SW_MAXIMIZE);
    return hwnd;
}

HWND CMainWindow::Page(int index) const
{
    switch (index) {
    case 0:
        return m_settingsPage.Window();
    case 1:
        return m_importPage.Window();
    case 2:
        return m_productionPage.Window();
    default:
        return nullptr;
    }
}

INT_PTR CMainWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wparam & 0xFFF0) == IDM_ABOUTBOX) {
            ShowAboutBox(Window());
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->idFrom == IDC_TAB && header->code == TCN_SELCHANGE) {
            ShowSelectedPage();
            SetWindowLongPtrW(Window(), DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (HandOnToPage(wparam, lparam))
            return TRUE;
        if (LOWORD(wparam) == IDC_HELP_BUTTON) {
            ShowAboutBox(Window());
            return TRUE;
        }
        if (LOWORD(wparam) == IDOK) {
            OnEnter();
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        return FALSE;
    case WM_DPICHANGED:
        // The dialog manager lays the window out again in dialog units; the
        // pages follow once it has.
        PostMessageW(Window(), kWmPlacePages, 0, 0);
        return FALSE;
    case kWmPlacePages:
        LayOut();
        return TRUE;
    case WM_SIZE:
        if (wparam != SIZE_MINIMIZED)
            LayOut();
        return FALSE;
    case WM_GETMINMAXINFO:
        OnMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lparam));
        return TRUE;
    case WM_DESTROY:
        if (m_laidOut)
            RememberMainWindow(Window(), m_remembered);
        // Also when the window goes without IDCANCEL (the session ends): the
        // pages still exist here, their windows go after this one.
        ShutDown();
        return TRUE;
    case WM_NCDESTROY:
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

void CMainWindow::OnInit()
{
    HWND hwnd = Window();
    // The About item at the end of the system menu.
    if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
        wchar_t text[128] = {};
        if (LoadStringW(ProgramInstance(), IDS_ABOUTBOX, text, static_cast<int>(std::size(text))) >
            0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
        }
    }
    // The icon at the sizes this screen's scaling asks for.
    m_bigIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                              IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0));
    m_smallIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));

    HWND tab = Item(IDC_TAB);
    const std::span<const char* const> titles = pages::PageTitles();
    for (int k = 0; k < kPageCount; ++k) {
        std::wstring title = WideFromUtf8(titles[k]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        SendMessageW(tab, TCM_INSERTITEMW, k, reinterpret_cast<LPARAM>(&item));
    }
    // 帮助's caption is the resource's; what it is for, the description's.
    m_toolTips.Create(hwnd, {IDC_HELP_BUTTON});
    m_toolTips.SetText(IDC_HELP_BUTTON, pages::PageControlText(pages::EPageControl::kHelp).tip);
    // The pages are children of the tab control: it must let the dialog
    // manager reach into them for Tab, mnemonics and the default button.
    SetWindowLongPtrW(tab, GWL_EXSTYLE, GetWindowLongPtrW(tab, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    m_settingsPage.Create(tab);
    m_importPage.Create(tab);
    m_importPage.SetUnwrittenChangesQuery([this] { return m_settingsPage.UnwrittenChanges(); });
    m_productionPage.Create(tab);
    // Each page answers to its dialog number, for GetDlgItem and for tests.
    const int ids[kPageCount] = {IDD_SETTINGS_PAGE, IDD_IMPORT_PAGE, IDD_PRODUCTION_PAGE};
    for (int k = 0; k < kPageCount; ++k)
        SetWindowLongPtrW(Page(k), GWLP_ID, ids[k]);
    CaptureLayouts();
    // The size the template gives, or more where a page needs it; centred on
    // the first start, where it was left on later ones; inside the work area.
    RECT size{};
    GetWindowRect(hwnd, &size);
    MINMAXINFO limits{};
    OnMinMaxInfo(&limits);
    m_startMaximised = PlaceMainWindow(hwnd,
                                       {std::max(size.right - size.left, limits.ptMinTrackSize.x),
                                        std::max(size.bottom - size.top, limits.ptMinTrackSize.y)},
                                       m_remembered);
    LayOut();

    // Only now may the core post to the pages.
    m_sink.AddTarget(m_settingsPage.Window(), &CSettingsPage::Takes);
    m_sink.AddTarget(m_importPage.Window(), &CImportPage::Takes);
    m_link.SetSink(&m_sink);
    m_sinkInstalled = true;

    ShowWindow(m_settingsPage.Window(), SW_SHOW);
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
}

void CMainWindow::CaptureLayouts()
{
    // The pages' controls where the template (at this screen's scaling) put
    // them: what grows with the window, what moves with its right edge.
    using L = CPageLayout;
    m_layouts[0].Capture(Page(0),
                         {{IDC_CONNECTION_GROUP, L::kWider},
                          {IDC_PORT_LIST, L::kWider},
                          {IDC_OPEN_PORT, L::kRight},
                          {IDC_REFRESH, L::kRight},
                          {IDC_SETTINGS_GROUP, L::kWider},
                          {IDC_STATUS, L::kWider},
                          {IDC_LOG_PANE, L::kWider | L::kTaller}},
                         IDC_LOG_PANE, kLogPaneMinDlu);
    m_layouts[1].Capture(Page(1),
                         {{IDC_SCRIPT_GROUP, L::kWider},
                          {IDC_SCRIPT_PATH, L::kWider},
                          {IDC_STATUS, L::kWider},
                          {IDC_PROGRESS, L::kRight},
                          {IDC_LOG_PANE, L::kWider | L::kTaller}},
                         IDC_LOG_PANE, kLogPaneMinDlu);
    m_layouts[2].Capture(Page(2),
                         {{IDC_PROD_SUMMARY, L::kWider},
                          {IDC_PROD_EXPORT, L::kRight},
                          {IDC_PROD_RESULTS, L::kWider | L::kTaller}},
                         IDC_PROD_RESULTS, kResultsMinDlu);
    m_laidOut = true;
}

void CMainWindow::LayOut()
{
    if (!m_laidOut)
        return;
    // The tab control fills the window, a template margin all round.
    RECT client{};
    GetClientRect(Window(), &client);
    RECT margin{kMarginDlu, kMarginDlu, 0, 0};
    MapDialogRect(Window(), &margin);
    MoveWindow(Item(IDC_TAB), margin.left, margin.top,
               std::max<LONG>(0, client.right - 2 * margin.left),
               std::max<LONG>(0, client.bottom - 2 * margin.top), TRUE);
    PlaceHelpButton();
    PlacePages();
}

void CMainWindow::PlaceHelpButton()
{
    // At the right end of the tab row, as tall as a tab, a little in from
    // the tab control's edge.
    HWND tab = Item(IDC_TAB);
    HWND button = Item(IDC_HELP_BUTTON);
    RECT tabArea{};
    GetWindowRect(tab, &tabArea);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&tabArea), 2);
    RECT first{};
    SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    RECT size{0, 0, kHelpButtonWidthDlu, 0};
    MapDialogRect(Window(), &size);
    const int height = std::max<int>(first.bottom - first.top, 1);
    MoveWindow(button, tabArea.right - size.right - 2, tabArea.top + first.top, size.right, height,
               TRUE);
    m_toolTips.Place();
}

void CMainWindow::OnMinMaxInfo(MINMAXINFO* info) const
{
    if (!m_laidOut)
        return;
    // The smallest window in which every page shows all its controls.
    RECT page{0, 0, 0, 0};
    for (const CPageLayout& layout : m_layouts) {
        page.right = std::max(page.right, layout.Minimum().cx);
        page.bottom = std::max(page.bottom, layout.Minimum().cy);
    }
    SendMessageW(GetDlgItem(Window(), IDC_TAB), TCM_ADJUSTRECT, TRUE,
                 reinterpret_cast<LPARAM>(&page));
    RECT margin{kMarginDlu, kMarginDlu, 0, 0};
    MapDialogRect(Window(), &margin);
    RECT frame{0, 0, page.right - page.left + 2 * margin.left,
               page.bottom - page.top + 2 * margin.top};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(Window(), GWL_EXSTYLE)));
    info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
}

void CMainWindow::PlacePages()
{
    // The tab control's display area, below its tabs, whatever the font and
    // the screen's scaling make of them.
    HWND tab = Item(IDC_TAB);
    RECT area{};
    GetClientRect(tab, &area);
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (int k = 0; k < kPageCount; ++k) {
        if (m_laidOut)
            m_layouts[k].Apply(area.right - area.left, area.bottom - area.top);
        MoveWindow(Page(k), area.left, area.top, area.right - area.left, area.bottom - area.top,
                   TRUE);
    }
}

void CMainWindow::ShowSelectedPage()
{
    const int index = static_cast<int>(SendMessageW(Item(IDC_TAB), TCM_GETCURSEL, 0, 0));
    if (index == m_rememberedTab)
        return;
    m_rememberedTab = index;
    for (int k = 0; k < kPageCount; ++k)
        ShowWindow(Page(k), k == index ? SW_SHOW : SW_HIDE);
}

bool CMainWindow::PressSettingsShortcut(const MSG& msg)
{
    // The keys of the usual programs, as in the Qt window: F5 reads again,
    // Ctrl+S saves and Ctrl+O loads a profile. Each presses its button, so
    // that it does nothing while the button is disabled, and only while the
    // settings page shows.
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool other =
        (GetKeyState(VK_MENU) & 0x8000) != 0 || (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (msg.message != WM_KEYDOWN || other || !IsWindowVisible(Page(0)))
        return false;
    const int id = msg.wParam == VK_F5 && !control ? IDC_READ
                   : msg.wParam == 'S' && control  ? IDC_SAVE_PROFILE
                   : msg.wParam == 'O' && control  ? IDC_LOAD_PROFILE
                                                   : 0;
    if (id == 0 || (msg.hwnd != Window() && !IsChild(Window(), msg.hwnd)))
        return false;
    HWND button = GetDlgItem(Page(0), id);
    if (IsWindowEnabled(button))
        SendMessageW(Page(0), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    return true;
}

bool CMainWindow::PreTranslate(const MSG& msg)
{
    if (PressSettingsShortcut(msg))
        return true;
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB ||
        (GetKeyState(VK_CONTROL) & 0x8000) == 0)
        return false;
    if (msg.hwnd != Window() && !IsChild(Window(), msg.hwnd))
        return false;
    HWND tab = Item(IDC_TAB);
    const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    const int step = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? count - 1 : 1;
    const int next = (static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) + step) % count;
    SendMessageW(tab, TCM_SETCURSEL, next, 0);
    ShowSelectedPage();
    return true;
}

bool CMainWindow::HandOnToPage(WPARAM wparam, LPARAM lparam)
{
    // Enter on a focused push button: the dialog manager sends the button's
    // command to the dialog it works for, this window, and not to the page
    // the button belongs to, which alone knows it. Handed on, Enter presses
    // the button as Space (the button's own click) does.
    const auto button = reinterpret_cast<HWND>(lparam);
    if (HIWORD(wparam) != BN_CLICKED || button == nullptr || button != GetFocus() ||
        GetParent(button) == Window() || !IsChild(Window(), button))
        return false;
    SendMessageW(GetParent(button), WM_COMMAND, wparam, lparam);
    return true;
}

void CMainWindow::OnEnter()
{
    // Enter changes nothing and closes nothing, but in the settings page's
    // port box, where it opens the port typed or chosen there, and in the
    // production page's field for a port typed in, where it lists it.
    HWND portBox = GetDlgItem(m_settingsPage.Window(), IDC_PORT_LIST);
    HWND focus = GetFocus();
    if (focus != nullptr && (focus == portBox || IsChild(portBox, focus)))
        m_settingsPage.OpenFromPortBox();
    else if (focus != nullptr && focus == GetDlgItem(m_productionPage.Window(), IDC_PROD_PORT_PATH))
        m_productionPage.AddTypedPort();
}

void CMainWindow::OnCancel()
{
    m_closeQuestions.Begin();
    while (const std::optional<pages::SCloseQuestion> question =
               m_closeQuestions.Next(CloseState())) {
        switch (m_closeQuestions.Answer(Ask(Window(), *question))) {
        case pages::ECloseStep::kKeepOpen:
            return;
        case pages::ECloseStep::kStopDialogues:
            // The running dialogue finishes the line it is on (the station
            // never holds half a command) and sends nothing more; one still
            // queued sends nothing at all.
            DialogueRequestStop(m_link);
            WorkersWaitIdle(pages::kDialoguesEndWaitMs);
            break;
        case pages::ECloseStep::kStopProductionRun:
            // Every port stops at a step boundary; what will not is killed.
            m_productionPage.StopAndWait(CProductionPage::kStopWaitMs);
            break;
        case pages::ECloseStep::kAskOn:
            break;
        }
    }
    ShutDown();
    DestroyWindow(Window());
}

pages::SCloseState CMainWindow::CloseState() const
{
    pages::SCloseState state;
    state.productionRunning = m_productionPage.Running();
    state.unexportedRows = m_productionPage.UnexportedRows();
    state.dialogueRunning =
        DialogueRunning(m_link) || WorkersRunning() > 0 || m_settingsPage.Busy();
    state.unwrittenChanges = m_settingsPage.UnwrittenChanges();
    return state;
}

void CMainWindow::ShutDown()
{
    if (!m_sinkInstalled)
        return;
    m_sinkInstalled = false;
    // Closing the link makes every running dialogue fail its next take at
    // once; after they have ended nothing is left to post to the pages, and
    // what was posted before is freed here.
    DialogueRequestStop(m_link);
    SerialClose(m_link.Channel());
    WorkersWaitIdle(pages::kDialoguesEndWaitMs);
    m_link.SetSink(nullptr);
    DialogueClearStop(m_link);
    m_sink.DrainPosted();
}

} // namespace qlx::win
