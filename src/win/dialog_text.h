// Text in and out of the controls. Everything inside the tool is UTF-8; the
// controls speak UTF-16. These calls are the one place where the two meet.
// User-interface thread only.
#pragma once

#include "pages/page_text.h"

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

// The common file dialog's filter for `filters`: pairs of name and pattern,
// each ending in a NUL, the list in a second one.
std::wstring FilterPairs(const std::vector<pages::SFileFilter>& filters);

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

// The text colour of what went wrong, the Qt window's: the status line's
// and the failure lines' in the log panes.
constexpr COLORREF kFailureTextColour = RGB(0xa4, 0x00, 0x00);

// A status line that tells of a failure, in the colours the Qt window gives
// it (dark red on pale red): sets them on `dc` and returns the brush for
// WM_CTLCOLORSTATIC, made on first use and kept in *brush (the page deletes
// it when it goes).
HBRUSH FailedStatusColours(HDC dc, HBRUSH* brush);

} // namespace qlx::win
