// The window on the operator's screen: inside the work area (the screen less
// the taskbar) at its first start, at the smallest size its frame allows and
// maximised, with every control of every page inside its page and every page
// inside the tab control; centred on its first start and back where it was
// left on the next; the About box centred on it. scripts/test-windows runs
// it at 1366×768 at 96 DPI and 1920×1080 at 144 DPI (150 %) besides its
// usual screen; a taskbar 40 px tall at 96 DPI (scaled with the DPI) is
// taken off the bottom where the desktop shows none.
#include "window_driver.h"

#include "win/resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qlx::win::test
{
namespace
{

std::string Show(const RECT& r)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld) %ldx%ld", r.left, r.top, r.right,
                  r.bottom, r.right - r.left, r.bottom - r.top);
    return text;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The work area, with a laptop's taskbar along the bottom when the desktop
// has none.
RECT WorkAreaWithTaskbar()
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (EqualRect(&work, &screen)) {
        HDC dc = GetDC(nullptr);
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        work.bottom -= MulDiv(40, dpi, 96);
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0);
    }
    return work;
}

RECT ScreenRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Every page inside the tab's display area, every control inside its page.
void ExpectEveryControlInside(const WindowDriver& window, const char* when)
{
    RECT area{};
    GetClientRect(window.Tab(), &area);
    SendMessageW(window.Tab(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    MapWindowPoints(window.Tab(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    for (int pageId : {IDD_SETTINGS_PAGE, IDD_IMPORT_PAGE, IDD_PRODUCTION_PAGE}) {
        HWND page = window.Page(pageId);
        const RECT pageRect = ScreenRect(page);
        EXPECT_TRUE(Inside(pageRect, area))
            << when << ": page " << pageId << " " << Show(pageRect) << " in " << Show(area);
        for (HWND control = GetWindow(page, GW_CHILD); control != nullptr;
             control = GetWindow(control, GW_HWNDNEXT)) {
            RECT shown = ScreenRect(control);
            wchar_t name[32] = {};
            GetClassNameW(control, name, 32);
            if (std::wstring(name) == L"ComboBox") { // its field, not its closed list
                RECT field{};
                GetClientRect(control, &field);
                shown.bottom = shown.top + field.bottom;
            }
            EXPECT_TRUE(Inside(shown, pageRect))
                << when << ": page " << pageId << " control " << GetDlgCtrlID(control) << " \""
                << window.Text(control) << "\" " << Show(shown) << " in " << Show(pageRect);
        }
    }
}

TEST(WindowFitTest, FitsTheWorkAreaAtEverySizeItTakes)
{
    const RECT work = WorkAreaWithTaskbar();
    std::printf("work area %s, screen %dx%d\n", Show(work).c_str(), GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN));
    WindowDriver window;
    const RECT first = ScreenRect(window.Main());
    std::printf("first start %s\n", Show(first).c_str());
    EXPECT_TRUE(Inside(first, work)) << Show(first) << " in " << Show(work);
    // Centred in the work area, to a pixel.
    EXPECT_LE(std::abs((first.left - work.left) - (work.right - first.right)), 1) << Show(first);
    EXPECT_LE(std::abs((first.top - work.top) - (work.bottom - first.bottom)), 1) << Show(first);
    ExpectEveryControlInside(window, "first start");

    // Dragged as small as the frame lets it be.
    MINMAXINFO limits{};
    SendMessageW(window.Main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    std::printf("smallest %ldx%ld\n", limits.ptMinTrackSize.x, limits.ptMinTrackSize.y);
    EXPECT_LE(limits.ptMinTrackSize.x, work.right - work.left);
    EXPECT_LE(limits.ptMinTrackSize.y, work.bottom - work.top);
    SetWindowPos(window.Main(), nullptr, work.left, work.top, 100, 100, SWP_NOZORDER);
    window.Barrier();
    const RECT smallest = ScreenRect(window.Main());
    EXPECT_EQ(smallest.right - smallest.left, limits.ptMinTrackSize.x);
    EXPECT_EQ(smallest.bottom - smallest.top, limits.ptMinTrackSize.y);
    ExpectEveryControlInside(window, "smallest");

    // Maximised: the panes take the room.
    const int paneHeight = [&] {
        const RECT pane = ScreenRect(window.Control(IDD_SETTINGS_PAGE, IDC_LOG_PANE));
        return static_cast<int>(pane.bottom - pane.top);
    }();
    ShowWindow(window.Main(), SW_MAXIMIZE);
    window.Barrier();
    EXPECT_TRUE(IsZoomed(window.Main()));
    ExpectEveryControlInside(window, "maximised");
    const RECT pane = ScreenRect(window.Control(IDD_SETTINGS_PAGE, IDC_LOG_PANE));
    EXPECT_GT(pane.bottom - pane.top, paneHeight);
    // The results' last column (a red row's cause) takes the width the list
    // gained.
    HWND results = window.Control(IDD_PRODUCTION_PAGE, IDC_PROD_RESULTS);
    HWND header = reinterpret_cast<HWND>(SendMessageW(results, LVM_GETHEADER, 0, 0));
    int columns = 0;
    for (int k = 0, count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
         k < count; ++k)
        columns += static_cast<int>(SendMessageW(results, LVM_GETCOLUMNWIDTH, k, 0));
    RECT list{};
    GetClientRect(results, &list);
    EXPECT_GE(columns + GetSystemMetrics(SM_CXVSCROLL), list.right);
}

TEST(WindowFitTest, OpensWhereItWasLeftAndTheAboutBoxOnIt)
{
    const RECT work = WorkAreaWithTaskbar();
    RECT left{};
    {
        WindowDriver window;
        MINMAXINFO limits{};
        SendMessageW(window.Main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        SetWindowPos(window.Main(), nullptr, work.left + 3, work.top + 5,
                     limits.ptMinTrackSize.x + 20, limits.ptMinTrackSize.y + 10, SWP_NOZORDER);
        window.Barrier();
        left = ScreenRect(window.Main());

        // The About box, centred on the window.
        window.SystemCommand(IDM_ABOUTBOX);
        HWND about = window.WaitForDialog("关于");
        ASSERT_NE(about, nullptr);
        const RECT box = ScreenRect(about);
        EXPECT_LE(std::abs((box.left + box.right) - (left.left + left.right)), 2) << Show(box);
        EXPECT_LE(std::abs((box.top + box.bottom) - (left.top + left.bottom)), 2) << Show(box);
        window.Answer(about, IDOK);
        EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(about); }));
    }
    WindowDriver again({}, false);
    const RECT back = ScreenRect(again.Main());
    EXPECT_TRUE(EqualRect(&left, &back)) << Show(back) << " left at " << Show(left);
}

} // namespace
} // namespace qlx::win::test
