// The window program's message loop: the dialog manager sees every message
// first (Tab, mnemonics, Enter and Escape), the main window the keys it
// adds. An optional meter watches how long the loop goes without a turn.
#pragma once

#include <windows.h>

namespace qlx::win
{

class CMainWindow;
class CLoopStallMeter;

// Runs until the main window is destroyed (WM_QUIT); returns its exit code.
int RunMessageLoop(CMainWindow& window, CLoopStallMeter* meter = nullptr);

} // namespace qlx::win
