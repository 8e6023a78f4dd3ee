// Where the main window and its boxes open on the operator's screen: the
// window inside the work area (the screen less the taskbar) of its monitor,
// centred on its first start and where it was left on later ones; a box
// centred on its owner.
#pragma once

#include "pages/remembered_values.h"

#include <windows.h>

namespace qlx::win
{

// Sizes and places the top-level `window`, not shown yet: where it was left
// (remembered), else `size` centred on the primary monitor's work area; in
// either case no larger than the work area. True when it was left maximised.
bool PlaceMainWindow(HWND window, SIZE size, const pages::IRememberedValues& remembered);
// Remembers where and how large the window is now (its normal place when
// maximised), and whether it is maximised.
void RememberMainWindow(HWND window, pages::IRememberedValues& remembered);
// Centres `box` on its owner, inside the owner's monitor's work area.
void CentreOnOwner(HWND box);

} // namespace qlx::win
