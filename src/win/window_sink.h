// The bridge from the core to the pages: an INotifySink whose Post() copies
// the notification onto the heap and posts it to the window of every page it
// concerns as kWmNotification. Post() runs on the receive thread, on workers
// and on the user-interface thread, and never waits for a page.
//
// Lifetime: set it on the window's station link (CStationLink::SetSink) once
// the pages' windows exist; before they are destroyed, remove it (SetSink
// with nullptr: no Post() after that) and call DrainPosted(), which frees
// what was posted but not yet handled. Nothing is ever posted to a window
// that is gone.
#pragma once

#include "protocol/notify.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace qlx::win
{

class WindowSink final : public INotifySink
{
public:
    // Which notifications a page takes, by their code.
    using Filter = bool (*)(int code);

    // A page's window and what it takes. User-interface thread, before the
    // sink is installed.
    void AddTarget(HWND page, Filter takes);

    void Post(SNotification note) override;

    // Frees every kWmNotification still queued for the targets. Call on the
    // user-interface thread after the sink has been removed.
    void DrainPosted();

    // The handler's side: takes ownership of the notification a
    // kWmNotification carries in lParam.
    static std::unique_ptr<SNotification> Take(LPARAM lparam);

private:
    struct STarget {
        HWND window;
        Filter takes;
    };
    std::vector<STarget> m_targets; // fixed once installed: read without a lock
};

} // namespace qlx::win
