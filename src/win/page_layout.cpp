/*
 * Records where the dialog template put each direct child of a page, then recomputes positions
 * from those records whenever the page's size changes. Capture has to run first, while the
 * controls still stand at their template places; it also derives the base and minimum sizes. Apply
 * only reads what Capture stored, so repeated resizing never accumulates error.
 */
#include "win/page_layout.h"

#include <algorithm>
#include <string_view>

namespace qlx::win
{

void CPageLayout::Capture(HWND page, std::initializer_list<SFollow> follows, int pane,
                          int paneMinDlu)
{
    m_items.clear();
    // The template's margin, and the pane's least height, in this screen's pixels.
    RECT units{7, 7, 0, paneMinDlu};
    // Horizontal and vertical dialog units scale differently, so left and top become separate
    // margins, while bottom becomes the pane's least height.
    MapDialogRect(page, &units);
    LONG right = 0;
    LONG bottom = 0;
    LONG paneSpare = 0;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        SItem item{child, {}, 0};
        GetWindowRect(child, &item.place);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&item.place), 2);
        const int id = GetDlgCtrlID(child);
        for (const SFollow& f : follows)
            if (f.id == id)
                item.follow = f.follow;
        // A combo box's window is as tall as its open list: its field is what shows.
        RECT shown = item.place;
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (std::wstring_view(name) == L"ComboBox") {
            RECT field{};
            GetClientRect(child, &field);
            shown.bottom = shown.top + field.bottom;
        }
        right = std::max(right, shown.right);
        bottom = std::max(bottom, shown.bottom);
        if (id == pane)
            paneSpare = std::max<LONG>(0, (item.place.bottom - item.place.top) - units.bottom);
        m_items.push_back(item);
    }
    // With a base height of 300, a pane 120 high and a least height of 50, the spare is 70 and the
    // minimum 230.
    m_base = {right + units.left, bottom + units.top};
    m_minimum = {m_base.cx, m_base.cy - paneSpare};
}

void CPageLayout::Apply(int width, int height) const
{
    // The pane gives up height down to its least; what the page gains goes to it.
    const int dx = std::max(width, static_cast<int>(m_minimum.cx)) - m_base.cx;
    // Negative only within the pane's spare: for that example, a height of 200 is raised to 230,
    // giving -70.
    const int dy = std::max(height, static_cast<int>(m_minimum.cy)) - m_base.cy;
    HDWP moves = BeginDeferWindowPos(static_cast<int>(m_items.size()));
    for (const SItem& item : m_items) {
        if (item.follow == 0)
            continue;
        RECT place = item.place;
        if (item.follow & (kWider | kRight))
            place.right += dx;
        if (item.follow & kRight)
            place.left += dx;
        if (item.follow & (kTaller | kDown))
            place.bottom += dy;
        if (item.follow & kDown)
            place.top += dy;
        // A failed DeferWindowPos returns null, which ends the batch: later controls are skipped
        // and EndDeferWindowPos is not called.
        if (moves != nullptr)
            moves = DeferWindowPos(moves, item.control, nullptr, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves != nullptr)
        EndDeferWindowPos(moves);
}

} // namespace qlx::win
