#include "win/window_sink.h"

#include "win/window_messages.h"

namespace qlx::win
{

void WindowSink::AddTarget(HWND page, Filter takes)
{
    m_targets.push_back({page, takes});
}

void WindowSink::Post(SNotification note)
{
    for (const STarget& target : m_targets) {
        if (!target.takes(note.code))
            continue;
        auto copy = std::make_unique<SNotification>(note);
        // A full queue (ten thousand messages unread) loses this one
        // notification rather than the memory it holds.
        if (PostMessageW(target.window, kWmNotification, 0, reinterpret_cast<LPARAM>(copy.get())))
            copy.release();
    }
}

void WindowSink::DrainPosted()
{
    for (const STarget& target : m_targets) {
        MSG msg;
        while (PeekMessageW(&msg, target.window, kWmNotification, kWmNotification, PM_REMOVE))
            Take(msg.lParam);
    }
}

std::unique_ptr<SNotification> WindowSink::Take(LPARAM lparam)
{
    return std::unique_ptr<SNotification>(reinterpret_cast<SNotification*>(lparam));
}

} // namespace qlx::win
