// Keeps the keyboard working through a dialogue. A page disables the control
// that holds the focus when a read, write, import or production run starts;
// Windows then leaves no window with the focus, every key goes to the main
// window as a system key, and Tab and Ctrl+Tab do nothing until a click.
// The keeper parks the focus in the page's pane while the page is busy and
// puts it back on the control that held it once that is enabled again (or on
// the page's first enabled control when it stays disabled), unless the
// operator has moved the focus meanwhile.
#pragma once

#include <windows.h>

namespace qlx::win
{

class CFocusKeeper
{
public:
    // After a page has enabled and disabled its controls. `before`: the focus
    // as the page's render began; `busy`: a dialogue of the page runs;
    // `pane`: where the focus waits meanwhile (the log pane, the results).
    void AfterRender(HWND page, HWND before, bool busy, HWND pane);

private:
    void MoveTo(HWND page, HWND control);

    HWND m_lost = nullptr;   // the page's control that held the focus
    HWND m_parked = nullptr; // where the keeper put the focus meanwhile
};

} // namespace qlx::win
