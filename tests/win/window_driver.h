// Drives the real window program's main window by its messages, as a user's
// clicks and keys reach it. The window runs on a user-interface thread of
// its own in this process, with the program's own message loop; the test
// thread sets texts, clicks, selects, switches tabs, presses keys, answers
// message boxes and waits for conditions. Clicks and keys are posted, so a
// message box or the About box that they open never blocks the test.
#pragma once

#include "win/main_window.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlx::win::test
{

class WindowDriver
{
public:
    // Starts the window and waits until it exists. A first start (the
    // default) begins with nothing remembered from an earlier window, so
    // that no test sees what another one left.
    explicit WindowDriver(CMainWindow::Options options = {}, bool firstStart = true);
    // Closes the window if it is still open (answering 是 to a question),
    // lets the window object go and waits for its thread.
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    HWND Main() const { return m_main; }
    // The window's station link. It lives until the driver goes, also after
    // the window was closed: a test may look at it then.
    CStationLink& Link() const { return *m_link; }
    bool Alive() const { return IsWindow(m_main) != FALSE; }
    HWND Tab() const;
    // A page by its dialog number (IDD_SETTINGS_PAGE ...), and its controls.
    HWND Page(int pageId) const;
    HWND Control(int pageId, int controlId) const;

    // What a user does.
    void SetText(HWND control, const std::string& text);
    void Click(HWND button);
    void Select(HWND combo, int index);
    void SelectTab(int index);
    void SystemCommand(WPARAM command);
    void Key(UINT virtualKey); // to the control with the focus
    // Keys as the keyboard gives them (SendInput), to the window brought to
    // the front: the keys of `chord` pressed in order and let go in reverse
    // (VK_CONTROL, VK_TAB: Ctrl+Tab). The call returns once the window's
    // thread has handled them.
    void Press(std::initializer_list<WORD> chord);
    // The same to another top-level window of the window's thread (a
    // message box it shows).
    void PressIn(HWND window, std::initializer_list<WORD> chord);
    void Type(const std::string& text); // characters, as typed
    HWND Focused() const;               // the window's focus, nullptr when none
    void Focus(HWND control);           // as a click into it or Tab to it does
    void Close();                       // the close box

    // What a user sees.
    std::string Text(HWND window) const;
    std::vector<std::string> ComboItems(HWND combo) const;
    int ComboSelection(HWND combo) const; // -1: none
    bool Checked(HWND button) const;
    std::vector<std::string> TabTitles() const;
    std::vector<std::string> ListColumn(HWND listView, int column) const;
    // The words of a page's tooltip over its control `id`, the same whether
    // the control can be used or not: "<no tooltip>" when no tooltip of the
    // window's thread knows it, "<tools differ>" when the control's own tool
    // and the page's over its place say different things.
    std::string ToolTipText(int pageId, int id) const;
    // The same for a control of the main window itself (帮助).
    std::string MainToolTipText(int id) const;
    // The colour a log pane draws the first `text` it holds in: CLR_DEFAULT
    // for the system's text colour, CLR_INVALID when it holds no `text`.
    COLORREF PaneTextColour(HWND pane, const std::string& text) const;
    // The visible page's dialog number, 0 when none or more than one shows.
    int VisiblePage() const;

    // A top-level dialog of the window's thread with this caption, or a
    // message box (a dialog with a message text) when caption is empty;
    // nullptr when none shows within `timeoutMs`.
    HWND WaitForDialog(const std::string& caption, int timeoutMs = 10000) const;
    HWND WaitForMessageBox(int timeoutMs = 10000) const;
    std::string MessageBoxText(HWND box) const;
    void Answer(HWND dialog, int buttonId);

    // Polls `condition` until it holds or `timeoutMs` passed.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Returns once the window's thread has handled every message posted to
    // it before this call.
    void Barrier();

private:
    std::string ToolTipTextOf(HWND owner, int id) const;
    std::thread m_thread;
    HWND m_main = nullptr;
    CStationLink* m_link = nullptr;
    // The window's thread keeps the window object until the driver releases it.
    std::mutex m_keepMutex;
    std::condition_variable m_keepCv;
    bool m_release = false;
    DWORD m_threadId = 0;
    int m_barrier = 0;
};

// A port the window lists first: `path` shown as `shown` ("" shows the path).
SSerInfo ListedPort(const std::string& path, const std::string& shown = "");
// The window's options in the tests: `ports` listed first, no watching for
// adapters plugged in, the link's shortened timings.
CMainWindow::Options TestWindowOptions(const std::vector<SSerInfo>& ports);

} // namespace qlx::win::test
