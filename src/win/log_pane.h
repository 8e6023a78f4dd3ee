// The read-only log panes of the settings and import pages.
//
// A pane is a rich edit control (Msftedit's RICHEDIT50W) rather than a plain
// edit: a plain edit draws every line in one colour, and a line that tells
// of a failure must stand out among the steps that went through, in the
// status line's failure colour, as in the Qt window. It keeps what the
// plain edit gave the operator: long lines wrap, Tab goes past it, Escape is
// the window's, the text can be selected and copied, and WM_GETTEXT returns
// it with "\r\n" line ends.
// User-interface thread only.
#pragma once

#include <windows.h>

#include <string>

namespace qlx::win
{

// Makes the pane's window class known (Msftedit.dll, part of every Windows
// the tool runs on): before a dialog with a pane is created. Loading it again
// costs nothing.
void LoadLogPaneClass();

// Sets up the pane of a page's dialog: no length limit (the pane grows for
// the life of the page), the keys of a read-only edit in a dialog, and a
// tint while it has the focus (a read-only rich edit shows no caret).
void PrepareLogPane(HWND pane);

// A log text as the pane shows it. The core's texts end in CR LF where a
// line ends; a lone CR or LF (a replayed script line brings one) would show
// as a box, and is dropped.
std::string PaneText(const std::string& text);

// Appends `text` (PaneText's form) at the end of the pane and shows its last
// line, without rewriting what the pane holds already. A line that tells of
// a failure is drawn in the failure colour; a text without a closing "\r\n"
// is continued by the next on the same line.
void AppendToPane(HWND pane, const std::string& text);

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

} // namespace qlx::win
