// The window program's own messages. Workers, the receive thread and the
// port monitor never touch a control: they post one of these to a page, and
// the page acts on its own thread.
#pragma once

#include <windows.h>

namespace qlx::win
{

// lParam: an SNotification on the heap, which the receiving page owns and
// frees (WindowSink::Take).
inline constexpr UINT kWmNotification = WM_APP + 1;
// Serial ports came or went (the port monitor's thread); no parameters.
inline constexpr UINT kWmPortsChanged = WM_APP + 2;

} // namespace qlx::win
