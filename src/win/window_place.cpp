#include "win/window_place.h"

#include <algorithm>
#include <cstdio>

namespace qlx::win
{

namespace
{

// x, y, width, height of the normal place, and 1 when maximised.
constexpr char kPlaceKey[] = "window/placement";

RECT WorkArea(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    // The primary monitor's work area is also the system's; where the two
    // differ (a shell that told only the system of its taskbar), the
    // smaller one is the room left.
    RECT system{};
    if ((info.dwFlags & MONITORINFOF_PRIMARY) != 0 &&
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &system, 0) != FALSE)
        IntersectRect(&info.rcWork, &info.rcWork, &system);
    return info.rcWork;
}

// `place` moved and cut so that it lies inside `area`.
RECT Inside(RECT place, const RECT& area)
{
    const LONG width = std::min(place.right - place.left, area.right - area.left);
    const LONG height = std::min(place.bottom - place.top, area.bottom - area.top);
    const LONG left = std::clamp(place.left, area.left, area.right - width);
    const LONG top = std::clamp(place.top, area.top, area.bottom - height);
    return {left, top, left + width, top + height};
}

RECT Centred(SIZE size, const RECT& on)
{
    const LONG left = on.left + ((on.right - on.left) - size.cx) / 2;
    const LONG top = on.top + ((on.bottom - on.top) - size.cy) / 2;
    return {left, top, left + size.cx, top + size.cy};
}

} // namespace

bool PlaceMainWindow(HWND window, SIZE size, const pages::IRememberedValues& remembered)
{
    RECT place{};
    int maximised = 0;
    const std::string text = remembered.Get(kPlaceKey);
    HMONITOR monitor = nullptr;
    if (std::sscanf(text.c_str(), "%ld,%ld,%ld,%ld,%d", &place.left, &place.top, &place.right,
                    &place.bottom, &maximised) == 5 &&
        place.right > 0 && place.bottom > 0) {
        place.right += place.left;
        place.bottom += place.top;
        // A monitor unplugged since: the place is forgotten, not shown off-screen.
        monitor = MonitorFromRect(&place, MONITOR_DEFAULTTONULL);
    }
    if (monitor == nullptr) {
        monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
        place = Centred(size, WorkArea(monitor));
        maximised = 0;
    }
    place = Inside(place, WorkArea(monitor));
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return maximised != 0;
}

void RememberMainWindow(HWND window, pages::IRememberedValues& remembered)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    // The normal place is in work-area coordinates for a window without
    // WS_EX_TOOLWINDOW: made screen coordinates as SetWindowPos takes them.
    RECT place = placement.rcNormalPosition;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &info))
        OffsetRect(&place, info.rcWork.left - info.rcMonitor.left,
                   info.rcWork.top - info.rcMonitor.top);
    char text[96] = {};
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld,%d", place.left, place.top,
                  place.right - place.left, place.bottom - place.top,
                  placement.showCmd == SW_SHOWMAXIMIZED || IsZoomed(window) ? 1 : 0);
    remembered.Set(kPlaceKey, text);
}

void CentreOnOwner(HWND box)
{
    HWND owner = GetWindow(box, GW_OWNER);
    RECT on{};
    if (owner == nullptr || !GetWindowRect(owner, &on))
        return;
    RECT mine{};
    GetWindowRect(box, &mine);
    const RECT place = Inside(Centred({mine.right - mine.left, mine.bottom - mine.top}, on),
                              WorkArea(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)));
    SetWindowPos(box, nullptr, place.left, place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace qlx::win
