#include "win/log_pane.h"

#include "pages/log_lines.h"
#include "platform/win_text.h"
#include "win/dialog_text.h"

#include <commctrl.h>
#include <richedit.h>

#include <climits>

namespace qlx::win
{

namespace
{

// The pane's tint while it has the focus: the system's window colour with a
// trace of the selection's blue, enough to see where Tab has gone.
constexpr COLORREF kFocusedBackground = RGB(0xf2, 0xf7, 0xfd);
constexpr UINT_PTR kPaneSubclass = 1;

LRESULT CALLBACK PaneProcedure(HWND pane, UINT message, WPARAM wparam, LPARAM lparam,
                               UINT_PTR /*id*/, DWORD_PTR /*data*/)
{
    switch (message) {
    case WM_GETDLGCODE:
        // A rich edit asks for Tab, Enter and Escape in a dialog and moves
        // the focus itself, only within its own page. As a read-only edit it
        // takes characters and arrows only: Tab and Shift+Tab go on through
        // the whole window, Escape and Enter are the window's.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_SETFOCUS:
        SendMessageW(pane, EM_SETBKGNDCOLOR, 0, kFocusedBackground);
        break;
    case WM_KILLFOCUS:
        SendMessageW(pane, EM_SETBKGNDCOLOR, TRUE, 0);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(pane, &PaneProcedure, kPaneSubclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(pane, message, wparam, lparam);
}

// The number of characters the pane holds, as its selection counts them
// (a line end is one).
LONG PaneLength(HWND pane)
{
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<LONG>(
        SendMessageW(pane, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
}

// Puts `text` at the end of the pane in the failure colour or the plain one.
void AppendInColour(HWND pane, const std::string& text, bool failure)
{
    if (text.empty())
        return;
    const LONG end = PaneLength(pane);
    CHARRANGE atEnd{end, end};
    SendMessageW(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&atEnd));
    // The format of the insertion point is the format of what goes in there.
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.dwEffects = failure ? 0 : CFE_AUTOCOLOR;
    format.crTextColor = failure ? kFailureTextColour : 0;
    SendMessageW(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

} // namespace

void LoadLogPaneClass()
{
    static const HMODULE library = LoadLibraryW(L"Msftedit.dll");
    (void)library;
}

void PrepareLogPane(HWND pane)
{
    SendMessageW(pane, EM_EXLIMITTEXT, 0, INT_MAX - 1);
    SetWindowSubclass(pane, &PaneProcedure, kPaneSubclass, 0);
}

std::string PaneText(const std::string& text)
{
    std::string pane;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
            pane += "\r\n";
            ++k;
        } else if (text[k] != '\r' && text[k] != '\n') {
            pane += text[k];
        }
    }
    return pane;
}

void AppendToPane(HWND pane, const std::string& text)
{
    // Lines of one colour go in together: each insertion costs a layout.
    std::string run;
    bool runFails = false;
    for (size_t from = 0; from < text.size();) {
        const size_t found = text.find("\r\n", from);
        const size_t end = found == std::string::npos ? text.size() : found;
        const size_t next = found == std::string::npos ? end : end + 2;
        const std::string_view line = std::string_view(text).substr(from, next - from);
        const bool fails = pages::TellsOfAFailure(line.substr(0, end - from));
        if (fails != runFails) {
            AppendInColour(pane, run, runFails);
            run.clear();
            runFails = fails;
        }
        run += line;
        from = next;
    }
    AppendInColour(pane, run, runFails);
    SendMessageW(pane, EM_SCROLLCARET, 0, 0);
}

void CLogPaneQueue::Add(HWND page, const std::string& text)
{
    const std::string pane = PaneText(text);
    if (pane.empty())
        return;
    if (m_pending.empty())
        SetTimer(page, m_timer, kFlushMs, nullptr);
    m_pending += pane;
}

bool CLogPaneQueue::OnTimer(HWND page, WPARAM timer, HWND pane)
{
    if (timer != m_timer)
        return false;
    KillTimer(page, m_timer);
    AppendToPane(pane, m_pending);
    m_pending.clear();
    return true;
}

} // namespace qlx::win
