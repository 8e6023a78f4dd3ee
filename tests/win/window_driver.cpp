/*
 * Runs a real CMainWindow on a thread of its own and works it from the test's thread through
 * window messages. The constructor returns once the window has been created, and the thread then
 * runs its message loop; the destructor closes the window, lets the thread go and joins it. Sent
 * messages have been handled when the call returns, while posted ones only join the window's
 * queue, so a test follows those with WaitFor on what should show, or with Barrier. Dialogs and
 * message boxes are found by going through the top-level windows of the window's thread.
 */
#include "window_driver.h"

#include "win/message_loop.h"
#include "win/resource.h"

#include "platform/win_text.h"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>

#include <chrono>
#include <future>
#include <iterator>
#include <tuple>

namespace qlx::win::test
{

namespace
{

// The message text of a message box: the static the system gives this id.
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

struct SFindDialog {
    HWND main;
    std::wstring caption; // empty: a message box
    HWND found = nullptr;
};

// Callback for EnumThreadWindows: TRUE goes on to the next window, FALSE stops at the one stored
// in found. "#32770" is the system's class for dialogs, message boxes included, so the two are
// told apart by the message text static. With a caption given, a message box of that same caption
// is passed over.
BOOL CALLBACK FindDialog(HWND window, LPARAM lparam)
{
    auto* find = reinterpret_cast<SFindDialog*>(lparam);
    if (window == find->main || !IsWindowVisible(window) || ClassOf(window) != L"#32770")
        return TRUE;
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    const bool isBox = GetDlgItem(window, kMessageBoxTextId) != nullptr;
    if (find->caption.empty() ? isBox : (!isBox && find->caption == caption)) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

WindowDriver::WindowDriver(CMainWindow::Options options, bool firstStart)
{
    // Clears what an earlier window stored, so a test starts from the defaults. Tests of
    // remembered settings pass false and find what the window before them left.
    if (firstStart)
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\qlxbs\\QlxBsUserCfg");
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    std::promise<std::tuple<HWND, DWORD, CStationLink*>> created;
    auto ready = created.get_future();
    // A window's messages go to the thread that created it, so the window is both created and run
    // here. If Create gives null, the loop is skipped and the thread goes straight to waiting for
    // its release.
    m_thread = std::thread([this, &created, options = std::move(options)]() mutable {
        CMainWindow window(std::move(options));
        const HWND main = window.Create();
        created.set_value({main, GetCurrentThreadId(), &window.Link()});
        if (main != nullptr)
            RunMessageLoop(window);
        // The window object, and with it its link, stays until the driver goes.
        std::unique_lock<std::mutex> lock(m_keepMutex);
        m_keepCv.wait(lock, [this] { return m_release; });
    });
    // Blocks until the thread has tried to create the window; m_main is null if that failed.
    std::tie(m_main, m_threadId, m_link) = ready.get();
}

WindowDriver::~WindowDriver()
{
    if (Alive()) {
        Close();
        // A question on the way out is answered 是; the window must go.
        WaitFor([this] {
            // A timeout of 0 looks once without waiting, so each pass checks for a question and
            // then for the window's end.
            if (HWND box = WaitForMessageBox(0))
                Answer(box, IDYES);
            return !Alive();
        });
    }
    {
        std::lock_guard<std::mutex> lock(m_keepMutex);
        // Set under the mutex and tested by the wait's predicate, so the release is not lost if
        // the thread starts waiting only later.
        m_release = true;
    }
    m_keepCv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

HWND WindowDriver::Tab() const
{
    return GetDlgItem(m_main, IDC_TAB);
}

HWND WindowDriver::Page(int pageId) const
{
    // The pages are children of the tab control, with their dialog ids as control ids.
    return GetDlgItem(Tab(), pageId);
}

HWND WindowDriver::Control(int pageId, int controlId) const
{
    return GetDlgItem(Page(pageId), controlId);
}

void WindowDriver::SetText(HWND control, const std::string& text)
{
    // The temporary wide string lives until the sent message has been handled; a posted one would
    // outlive it.
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

void WindowDriver::Click(HWND button)
{
    // Posted, because a click can open a message box: a sent click would return only after the box
    // had been answered, and the test is what answers it.
    PostMessageW(button, BM_CLICK, 0, 0);
}

void WindowDriver::Select(HWND combo, int index)
{
    // What the combo box does when the user picks an item: select it, then
    // tell its dialog.
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL raises no CBN_SELCHANGE by itself. The selection shows at once, but the
    // dialog's reaction is only queued when this returns.
    PostMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

void WindowDriver::SelectTab(int index)
{
    // What the tab control does on a click: select, then notify its parent.
    SendMessageW(Tab(), TCM_SETCURSEL, index, 0);
    NMHDR header{Tab(), static_cast<UINT_PTR>(IDC_TAB), static_cast<UINT>(TCN_SELCHANGE)};
    // Sent, not posted: the header lives on this stack frame.
    SendMessageW(m_main, WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));
}

void WindowDriver::SystemCommand(WPARAM command)
{
    PostMessageW(m_main, WM_SYSCOMMAND, command, 0);
}

// Posts to the control that has the focus in the window's thread, or to the main window if none
// has. Posted keys pass through the message loop but leave the keyboard state alone, so chords
// with Ctrl or Alt need Press.
void WindowDriver::Key(UINT virtualKey)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(m_threadId, &info);
    HWND target = info.hwndFocus != nullptr ? info.hwndFocus : m_main;
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
    PostMessageW(target, WM_KEYUP, virtualKey, 0xC0000001);
}

void WindowDriver::Press(std::initializer_list<WORD> chord)
{
    PressIn(m_main, chord);
}

void WindowDriver::PressIn(HWND window, std::initializer_list<WORD> chord)
{
    // SendInput goes to whatever window is in the foreground, not to a given handle, so the window
    // has to come forward first.
    SetForegroundWindow(window);
    WaitFor([&] { return GetForegroundWindow() == window; }, 2000);
    std::vector<INPUT> inputs;
    for (WORD key : chord) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    // Released in reverse order: Ctrl, S becomes Ctrl down, S down, S up, Ctrl up, so the modifier
    // is held throughout.
    for (auto key = std::rbegin(chord); key != std::rend(chord); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Input comes after posted messages: a barrier alone does not wait for it.
    Sleep(100);
    Barrier();
}

void WindowDriver::Type(const std::string& text)
{
    SetForegroundWindow(m_main);
    std::vector<INPUT> inputs;
    for (wchar_t c : WideFromUtf8(text)) {
        for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            // Each UTF-16 unit travels as a character, not as a key, so text such as Chinese needs
            // no matching keyboard layout. It lands in the focused control.
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE | up;
            inputs.push_back(input);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Sleep(100);
    Barrier();
}

HWND WindowDriver::Focused() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(m_threadId, &info);
    return info.hwndFocus;
}

void WindowDriver::Focus(HWND control)
{
    // The dialog manager moves the focus and the default button together.
    SendMessageW(m_main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void WindowDriver::Close()
{
    PostMessageW(m_main, WM_CLOSE, 0, 0);
}

std::string WindowDriver::Text(HWND window) const
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One more for the terminator WM_GETTEXT writes, cut off again below: a text of 2 takes a
    // buffer of 3.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return Utf8FromWide(text);
}

std::string WindowDriver::ToolTipText(int pageId, int id) const
{
    return ToolTipTextOf(Page(pageId), id);
}

std::string WindowDriver::MainToolTipText(int id) const
{
    return ToolTipTextOf(Main(), id);
}

// Expects a control to be registered twice with the owner: under its id and under its window
// handle. Both must carry the same text, which may be empty; a single registration or two
// different texts give "<tools differ>", and none at all gives "<no tooltip>".
std::string WindowDriver::ToolTipTextOf(HWND owner, int id) const
{
    struct SFind {
        HWND page;
        int id;
        std::string text = "<no tooltip>";
    } find{owner, id};
    EnumThreadWindows(
        m_threadId,
        [](HWND tip, LPARAM lparam) -> BOOL {
            auto* f = reinterpret_cast<SFind*>(lparam);
            wchar_t name[64] = {};
            GetClassNameW(tip, name, 64);
            if (std::wstring(name) != TOOLTIPS_CLASSW)
                return TRUE;
            std::vector<std::string> texts;
            for (UINT_PTR uId : {static_cast<UINT_PTR>(f->id),
                                 reinterpret_cast<UINT_PTR>(GetDlgItem(f->page, f->id))}) {
                wchar_t text[512] = {};
                TTTOOLINFOW tool{};
                tool.cbSize = sizeof tool;
                tool.hwnd = f->page;
                tool.uId = uId;
                if (!SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
                    continue;
                // The buffer is attached only now: with a null lpszText the query above just tells
                // whether this tooltip window knows the tool.
                tool.lpszText = text;
                SendMessageW(tip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
                texts.push_back(Utf8FromWide(text));
            }
            if (texts.empty())
                return TRUE;
            f->text = texts.size() == 2 && texts[0] == texts[1] ? texts[0] : "<tools differ>";
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.text;
}

// Gives the colour of the first occurrence of the text: CLR_INVALID if it is not found,
// CLR_DEFAULT if it has the automatic colour. It moves the pane's selection to that text.
COLORREF WindowDriver::PaneTextColour(HWND pane, const std::string& text) const
{
    const std::wstring wide = WideFromUtf8(text);
    FINDTEXTEXW find{{0, -1}, wide.c_str(), {}};
    const auto at = static_cast<LONG>(
        SendMessageW(pane, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&find)));
    if (at < 0)
        return CLR_INVALID;
    // Found at 10, a text of 5 characters selects 10 to 15, the end being exclusive.
    CHARRANGE range{at, at + static_cast<LONG>(wide.size())};
    SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(pane, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    if ((format.dwMask & CFM_COLOR) == 0)
        return CLR_INVALID; // more than one colour
    return (format.dwEffects & CFE_AUTOCOLOR) != 0 ? CLR_DEFAULT : format.crTextColor;
}

std::vector<std::string> WindowDriver::ComboItems(HWND combo) const
{
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
        // CB_GETLBTEXT takes no buffer size, so the length has to be asked first.
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, k, 0);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        items.push_back(Utf8FromWide(text));
    }
    return items;
}

int WindowDriver::ComboSelection(HWND combo) const
{
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

bool WindowDriver::Checked(HWND button) const
{
    // A third, indeterminate state counts as not checked.
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::vector<std::string> WindowDriver::TabTitles() const
{
    std::vector<std::string> titles;
    const int count = static_cast<int>(SendMessageW(Tab(), TCM_GETITEMCOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(Tab(), TCM_GETITEMW, k, reinterpret_cast<LPARAM>(&item));
        titles.push_back(Utf8FromWide(text));
    }
    return titles;
}

std::vector<std::string> WindowDriver::ListColumn(HWND listView, int column) const
{
    std::vector<std::string> cells;
    const int rows = static_cast<int>(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        wchar_t text[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(listView, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        cells.push_back(Utf8FromWide(text));
    }
    return cells;
}

int WindowDriver::VisiblePage() const
{
    int visible = 0;
    for (int id : {IDD_SETTINGS_PAGE, IDD_IMPORT_PAGE, IDD_PRODUCTION_PAGE}) {
        if (IsWindowVisible(Page(id)))
            visible = visible == 0 ? id : -1;
    }
    return visible < 0 ? 0 : visible;
}

// Returns null if no such dialog shows in time. The caption must match exactly; an empty one takes
// a message box of whatever caption.
HWND WindowDriver::WaitForDialog(const std::string& caption, int timeoutMs) const
{
    SFindDialog find{m_main, WideFromUtf8(caption)};
    WaitFor(
        [&] {
            EnumThreadWindows(m_threadId, &FindDialog, reinterpret_cast<LPARAM>(&find));
            return find.found != nullptr;
        },
        timeoutMs);
    return find.found;
}

HWND WindowDriver::WaitForMessageBox(int timeoutMs) const
{
    return WaitForDialog("", timeoutMs);
}

std::string WindowDriver::MessageBoxText(HWND box) const
{
    return Text(GetDlgItem(box, kMessageBoxTextId));
}

void WindowDriver::Answer(HWND dialog, int buttonId)
{
    PostMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

// Tests the condition before the deadline, so it runs at least once even with a timeout of 0. It
// runs on the caller's thread, and false means the time ran out.
bool WindowDriver::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(5);
    }
}

void WindowDriver::Barrier()
{
    // Posted messages are handled in order: once a harmless change posted
    // now shows, everything posted before it has been handled. The change:
    // the text limit of the import page's path field, far beyond any path.
    HWND path = Control(IDD_IMPORT_PAGE, IDC_SCRIPT_PATH);
    // The counter gives each call a new mark, so a limit left by an earlier barrier cannot pass
    // for this one.
    const LPARAM mark = 0x100000 + (++m_barrier);
    PostMessageW(path, EM_SETLIMITTEXT, mark, 0);
    // A sent query can overtake messages still queued, so one answer proves nothing until it
    // equals the mark.
    WaitFor([&] { return SendMessageW(path, EM_GETLIMITTEXT, 0, 0) == mark; });
}

SSerInfo ListedPort(const std::string& path, const std::string& shown)
{
    SSerInfo entry;
    entry.path = path;
    entry.comName = path;
    entry.displayName = shown.empty() ? path : shown;
    return entry;
}

CMainWindow::Options TestWindowOptions(const std::vector<SSerInfo>& ports)
{
    CMainWindow::Options options;
    options.fixedPorts = ports;
    options.watchPorts = false;
    options.linkTimings = ShortenedLinkTimings();
    return options;
}

} // namespace qlx::win::test
