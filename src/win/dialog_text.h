// Text in and out of the controls. Everything inside the tool is UTF-8; the
// controls speak UTF-16. These calls are the one place where the two meet.
// User-interface thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qlx::win
{

void SetItemText(HWND dialog, int id, const std::string& text);
std::string ItemText(HWND dialog, int id);
void SetWindowTextUtf8(HWND window, const std::string& text);
std::string WindowTextUtf8(HWND window);

// A path as Windows users write it: backslashes only (the core joins its
// folders with slashes, which Windows takes too but nobody types).
std::string WindowsPath(std::string path);

// A page's render: a control enabled or its text set only when it differs
// from what it shows (setting it again repaints it, and an edit's text set
// anew loses its caret and selection).
void RenderEnabled(HWND control, bool enabled);
void RenderText(HWND control, const std::string& text);

// Combo boxes: the items in the order given, no selection; the selected
// item, -1 when none.
void FillCombo(HWND combo, const std::vector<std::string>& items);
int ComboSelection(HWND combo);
std::string ComboItemText(HWND combo, int index);

// A log text as an edit control shows it. The core's texts end in CR LF
// where a line ends; a lone CR or LF (a replayed script line brings one)
// would show as a box, and is dropped.
std::string PaneText(const std::string& text);

// Appends `text` at the end of a multi-line edit and shows its last line,
// without rewriting what the pane holds already.
void AppendToEdit(HWND edit, const std::string& text);

// The system's dialog that chooses a file to open or to save, owned by the
// top window of `page`; it leaves the working folder as it was. Returns the
// path chosen, "" when cancelled.
struct SFileChoice {
    std::wstring title;    // "" for the system's
    std::wstring filter;   // name and pattern pairs, each NUL-ended, a second NUL last
    std::string folder;    // where it opens; "" for the system's choice
    std::wstring fileName; // the name offered
    std::wstring suffix;   // without its dot: added to a name typed bare; "" none
    bool save = false;     // a save asks before it overwrites
};
std::string ChooseFileName(HWND page, const SFileChoice& choice);

// The texts for a page's log pane, put in together a few times a second:
// under Wine an edit control takes tens of milliseconds to add a line to,
// more as it grows, so a read-back's lines go in at once and clicks and
// repaints never wait long behind them.
class CLogPaneQueue
{
public:
    static constexpr UINT kFlushMs = 200;
    // `timer`: the page's timer id for the flush.
    explicit CLogPaneQueue(UINT_PTR timer) : m_timer(timer) {}
    // Queues `text`, its line ends made the pane's (PaneText); the first
    // text queued starts the page's timer.
    void Add(HWND page, const std::string& text);
    // The page's WM_TIMER: true when it was this queue's, whose texts are
    // then in `pane`.
    bool OnTimer(HWND page, WPARAM timer, HWND pane);

private:
    UINT_PTR m_timer;
    std::string m_pending;
};

// A status line that tells of a failure, in the colours the Qt window gives
// it (dark red on pale red): sets them on `dc` and returns the brush for
// WM_CTLCOLORSTATIC, made on first use and kept in *brush (the page deletes
// it when it goes).
HBRUSH FailedStatusColours(HDC dc, HBRUSH* brush);

} // namespace qlx::win
