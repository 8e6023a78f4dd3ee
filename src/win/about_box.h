// The About box (dialog 100): the icon, the product line and 确定.
#pragma once

#include <windows.h>

namespace qlx::win
{

// Runs the About box modally over `owner` until 确定 (or Escape) closes it.
void ShowAboutBox(HWND owner);

} // namespace qlx::win
