// Message boxes whose buttons say what they do. A system message box has only
// its stock buttons (是, 否, 取消); the questions of this window name their
// choices ("立即停止", "继续运行"), so the stock buttons are renamed, and
// widened to their words, as the box is shown. User-interface thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qlx::win
{

// Asks `text` with two or three buttons worded `buttons`, in that order;
// `defaultIndex` is the button Enter presses. Escape and the close box
// answer the third button of three (a two-button box has no escape). The
// caption is the owner window's title. Returns the index of the button
// chosen.
int AskWithButtons(HWND owner, const std::string& text, const std::vector<std::string>& buttons,
                   int defaultIndex, UINT icon = MB_ICONQUESTION);

// A message with an OK button; `icon` is MB_ICONWARNING, MB_ICONERROR or 0.
void ShowMessage(HWND owner, const std::string& text, UINT icon);

} // namespace qlx::win
