#include "win/focus_keeper.h"

namespace qlx::win
{

namespace
{

// The page's own control that `window` is or lies in (a combo box's edit).
HWND PageControlOf(HWND page, HWND window)
{
    while (window != nullptr && GetParent(window) != page)
        window = GetParent(window);
    return window;
}

bool Usable(HWND window)
{
    return window != nullptr && IsWindowEnabled(window) && IsWindowVisible(window);
}

} // namespace

void CFocusKeeper::MoveTo(HWND page, HWND control)
{
    if (control == nullptr)
        return;
    // Through the dialog manager, so that the default button follows and an
    // edit's text is selected (typing replaces it).
    SendMessageW(GetAncestor(page, GA_ROOT), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control),
                 TRUE);
}

void CFocusKeeper::AfterRender(HWND page, HWND before, bool busy, HWND pane)
{
    // Only for the page in front, in the window the operator works in: a
    // message box of this window keeps the focus it has.
    if (!IsWindowVisible(page) || GetActiveWindow() != GetAncestor(page, GA_ROOT))
        return;
    HWND focus = GetFocus();
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    if (!Usable(focus)) {
        if (m_lost == nullptr)
            m_lost = PageControlOf(page, before);
        if (m_lost == nullptr)
            return; // the focus was never on this page
        if (!busy) {
            MoveTo(page, Usable(m_lost) ? m_lost : first);
            m_lost = m_parked = nullptr;
            return;
        }
        m_parked = Usable(pane) ? pane : first;
        MoveTo(page, m_parked);
        return;
    }
    if (m_lost == nullptr)
        return;
    if (PageControlOf(page, focus) != m_parked) {
        m_lost = m_parked = nullptr; // the operator moved on
        return;
    }
    if (Usable(m_lost) || !busy) {
        MoveTo(page, Usable(m_lost) ? m_lost : first);
        m_lost = m_parked = nullptr;
    }
}

} // namespace qlx::win
