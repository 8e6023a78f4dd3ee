/*
 * Offers each message to the window's own shortcuts, then to the dialog manager, and dispatches
 * what neither takes.
 */
#include "win/message_loop.h"

#include "win/loop_stall_meter.h"
#include "win/main_window.h"

namespace qlx::win
{

int RunMessageLoop(CMainWindow& window, CLoopStallMeter* meter)
{
    MSG msg;
    // Above zero, because GetMessageW returns 0 for WM_QUIT but -1 on failure.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (meter != nullptr)
            meter->Turn();
        if (window.PreTranslate(msg))
            continue;
        if (window.Window() != nullptr && IsDialogMessageW(window.Window(), &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace qlx::win
