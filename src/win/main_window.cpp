#include "win/main_window.h"

#include "win/about_box.h"
#include "win/dialog_text.h"
#include "win/message_box.h"
#include "win/resource.h"

#include "link/serial.h"
#include "link/worker.h"
#include "platform/win_text.h"
#include "protocol/dialogue.h"
#include "protocol/notify.h"

#include <commctrl.h>

#include <optional>

namespace qlx::win
{

namespace
{

// Posted to itself once a change of screen scaling has laid the window out
// again: the pages follow the tab control's new size.
constexpr UINT kWmPlacePages = WM_APP + 20;

// Longest wait for running dialogues once they are asked to stop or the
// link is closed: they end within one take.
constexpr int kWorkersIdleWaitMs = 5000;

// True when the operator chose the question's yes.
bool Ask(HWND owner, const pages::SCloseQuestion& question)
{
    return AskWithButtons(owner, question.text, {question.yes, question.no},
                          question.yesIsDefault ? 0 : 1, MB_ICONWARNING) == 0;
}

const char* const kTabTitles[CMainWindow::kPageCount] = {"常规设置", "导入配置", "批量配置"};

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
    return CreateFromResource(IDD_MAIN, nullptr);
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
        PlacePages();
        return TRUE;
    case WM_DESTROY:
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
    for (int k = 0; k < kPageCount; ++k) {
        std::wstring title = WideFromUtf8(kTabTitles[k]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        SendMessageW(tab, TCM_INSERTITEMW, k, reinterpret_cast<LPARAM>(&item));
    }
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
    PlacePages();

    // Only now may the core post to the pages.
    m_sink.AddTarget(m_settingsPage.Window(), &CSettingsPage::Takes);
    m_sink.AddTarget(m_importPage.Window(), &CImportPage::Takes);
    m_link.SetSink(&m_sink);
    m_sinkInstalled = true;

    ShowWindow(m_settingsPage.Window(), SW_SHOW);
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
}

void CMainWindow::PlacePages()
{
    // The tab control's display area, below its tabs, whatever the font and
    // the screen's scaling make of them.
    HWND tab = Item(IDC_TAB);
    RECT area{};
    GetClientRect(tab, &area);
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (int k = 0; k < kPageCount; ++k)
        MoveWindow(Page(k), area.left, area.top, area.right - area.left, area.bottom - area.top,
                   TRUE);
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

bool CMainWindow::PreTranslate(const MSG& msg)
{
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
            WorkersWaitIdle(kWorkersIdleWaitMs);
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
    WorkersWaitIdle(kWorkersIdleWaitMs);
    m_link.SetSink(nullptr);
    DialogueClearStop(m_link);
    m_sink.DrainPosted();
}

} // namespace qlx::win
