// Takes the pictures of the window program for docs/windows.md: the window
// with the simulated station listed, on each of its three pages (the
// settings page connected to the station, its values read back), and the
// About box, each as a 24-bit BMP file named after it in the folder given
// (scripts/screenshot-windows turns them into PNG files). The import page is
// taken after a replay with one failed pair. The window runs in this process
// with the program's own message loop; the pictures are cut from the screen,
// frame and all, as a user sees them.
// Usage: qlxbs-win-shot.exe FOLDER
//        qlxbs-win-shot.exe --production FOLDER COM... (the production page
//        after a run over those ports, see ShootProductionRun)
#include "win/main_window.h"
#include "win/message_loop.h"
#include "win/resource.h"

#include "diag/data_folder.h"
#include "diag/log.h"
#include "link/timings.h"
#include "platform/win_text.h"
#include "sim/demo_station.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Time for the display to show what was drawn: the window's surface reaches
// the screen on the display driver's own schedule.
constexpr DWORD kSettleMs = 600;

bool SaveBmp(const RECT& area, const std::wstring& path)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD stride = ((width * 3 + 3) / 4) * 4;
    info.biSizeImage = stride * height;
    std::string pixels(info.biSizeImage, '\0');
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (out == nullptr)
        return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    return std::fclose(out) == 0;
}

bool Shoot(HWND window, const std::wstring& path)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(kSettleMs);
    RECT area{};
    GetWindowRect(window, &area);
    const bool ok = SaveBmp(area, path);
    std::fwprintf(stderr, L"%ls%ls\n", path.c_str(), ok ? L"" : L": not written");
    return ok;
}

// The import page as it looks after a replay with one failed pair: a script
// of three pairs, the second of which the station cannot satisfy, written
// where a user keeps such files. True once the replay has ended and its
// texts are in the pane.
bool ImportWithOneFailedPair(HWND importPage)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"基站配置.txt";
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (out == nullptr)
        return false;
    std::fputs("write set 4 20\nread channel to\n"
               "write get 1\nread password is 9999\n"
               "write set 110 3\nread power level\n",
               out);
    std::fclose(out);
    SendMessageW(GetDlgItem(importPage, IDC_SCRIPT_PATH), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(path.c_str()));
    HWND button = GetDlgItem(importPage, IDC_IMPORT);
    for (int k = 0; k < 500 && !IsWindowEnabled(button); ++k)
        Sleep(10);
    PostMessageW(button, BM_CLICK, 0, 0);
    bool ended = false;
    for (int k = 0; k < 3000 && !ended; ++k) {
        Sleep(10);
        wchar_t status[128] = {};
        GetDlgItemTextW(importPage, IDC_STATUS, status, 128);
        ended = wcsncmp(status, L"导入结束", 4) == 0;
    }
    // The settings page reads the station again after a replay: the shot
    // shows the page once the link is free and 导入 can be pressed again.
    for (int k = 0; k < 1000 && ended && !IsWindowEnabled(button); ++k)
        Sleep(10);
    Sleep(2 * qlx::win::CImportPage::kLogFlushMs);
    return ended;
}

// ---- The production page after a run ---------------------------------------
// qlxbs-win-shot.exe --production FOLDER COM... : a production run by
// channels over the COM ports given (simulated stations linked into the
// prefix, scripts/screenshot-windows), its rows shown, as
// windows-production-page.bmp. The workers are the qlxbs-cli.exe beside
// this program.

// Answers every message box of `thread` with its first button until `main`
// is gone: the window asks before it closes a run and unexported rows.
void CloseAnswering(HWND main, DWORD thread)
{
    PostMessageW(main, WM_CLOSE, 0, 0);
    for (int k = 0; k < 3000 && IsWindow(main); ++k) {
        Sleep(10);
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (IsWindowVisible(window) && std::wstring(name) == L"#32770" &&
                    GetDlgItem(window, 0xFFFF) != nullptr && GetDlgItem(window, IDYES) != nullptr)
                    PostMessageW(GetDlgItem(window, IDYES), BM_CLICK, 0, 0);
                return TRUE;
            },
            0);
    }
}

int ShootProductionRun(const std::wstring& folder, const std::vector<std::wstring>& coms)
{
    const std::wstring profile = folder + L"profile.json";
    if (FILE* out = _wfopen(profile.c_str(), L"wb")) {
        std::fputs("{\"sceneLevel\": 2}\n", out);
        std::fclose(out);
    }
    // A log of its own: 开始 asks first when the day's log says channels
    // 31 and 32 were given already (an earlier picture, a test).
    qlx::LogSetFolder(qlx::Utf8FromWide(folder + L"log"));
    std::promise<std::pair<HWND, DWORD>> created;
    std::thread ui([&] {
        qlx::win::CMainWindow::Options options;
        for (const std::wstring& com : coms) {
            qlx::SSerInfo entry;
            entry.path = entry.comName = entry.displayName = qlx::Utf8FromWide(com);
            options.fixedPorts.push_back(entry);
        }
        options.watchPorts = false;
        options.linkTimings = qlx::ShortenedLinkTimings();
        options.workerOptions = {"--fast-link"};
        qlx::win::CMainWindow window(options);
        const HWND main = window.Create();
        created.set_value({main, GetCurrentThreadId()});
        if (main != nullptr)
            qlx::win::RunMessageLoop(window);
    });
    const auto [main, thread] = created.get_future().get();
    if (main == nullptr) {
        ui.join();
        return 1;
    }
    SetForegroundWindow(main);
    HWND tab = GetDlgItem(main, IDC_TAB);
    SendMessageW(tab, TCM_SETCURSEL, 2, 0);
    NMHDR header{tab, static_cast<UINT_PTR>(IDC_TAB), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(main, WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));
    HWND page = GetDlgItem(tab, IDD_PRODUCTION_PAGE);
    SetDlgItemTextW(page, IDC_PROD_PROFILE, profile.c_str());
    SendMessageW(GetDlgItem(page, IDC_PROD_CHANNEL_RADIO), BM_CLICK, 0, 0);
    SetDlgItemTextW(page, IDC_PROD_CHANNEL_START, L"31");
    HWND ports = GetDlgItem(page, IDC_PROD_PORTS);
    for (size_t k = 0; k < coms.size(); ++k) {
        LVITEMW check{};
        check.stateMask = LVIS_STATEIMAGEMASK;
        check.state = INDEXTOSTATEIMAGEMASK(2);
        SendMessageW(ports, LVM_SETITEMSTATE, k, reinterpret_cast<LPARAM>(&check));
    }
    PostMessageW(GetDlgItem(page, IDC_PROD_START), BM_CLICK, 0, 0);
    HWND results = GetDlgItem(page, IDC_PROD_RESULTS);
    bool ran = false;
    for (int k = 0; k < 6000 && !ran; ++k) {
        Sleep(10);
        ran = SendMessageW(results, LVM_GETITEMCOUNT, 0, 0) >= static_cast<LRESULT>(coms.size());
    }
    // The status column catches up with the last row.
    Sleep(500);
    if (!ran)
        std::fprintf(stderr, "the production run showed no row for each port\n");
    const bool ok = ran && Shoot(main, folder + L"windows-production-page.bmp");
    CloseAnswering(main, thread);
    ui.join();
    return ok ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qlxbs-win-shot.exe FOLDER\n");
        return 2;
    }
    if (std::wstring(argv[1]) == L"--production") {
        if (argc < 4) {
            std::fprintf(stderr, "usage: qlxbs-win-shot.exe --production FOLDER COM...\n");
            return 2;
        }
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        return ShootProductionRun(std::wstring(argv[2]) + L"\\",
                                  std::vector<std::wstring>(argv + 3, argv + argc));
    }
    const std::wstring folder = std::wstring(argv[1]) + L"\\";
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    qlx::sim::DemoStation demo(2, "2334");
    if (!demo.Start(nullptr))
        return 1;

    std::promise<HWND> created;
    std::thread ui([&] {
        qlx::win::CMainWindow::Options options;
        options.fixedPorts.push_back(demo.PortEntry());
        options.scriptPath = qlx::FindDataFile("examples/demo-script.txt");
        options.watchPorts = false;
        // A simulated station: its read-back need not take the standard time.
        options.linkTimings = qlx::ShortenedLinkTimings();
        qlx::win::CMainWindow window(options);
        const HWND main = window.Create();
        created.set_value(main);
        if (main != nullptr)
            qlx::win::RunMessageLoop(window);
    });
    const HWND main = created.get_future().get();
    if (main == nullptr) {
        ui.join();
        return 1;
    }
    SetForegroundWindow(main);
    bool ok = true;
    HWND tab = GetDlgItem(main, IDC_TAB);
    // The settings page as a user sees it at work: the station's port
    // opened, logged in, its values read back and the link free again.
    HWND settings = GetDlgItem(tab, IDD_SETTINGS_PAGE);
    PostMessageW(GetDlgItem(settings, IDC_OPEN_PORT), BM_CLICK, 0, 0);
    bool shown = false;
    for (int k = 0; k < 3000 && !shown; ++k) {
        Sleep(10);
        shown = IsWindowEnabled(GetDlgItem(settings, IDC_READ)) &&
                GetWindowTextLengthW(GetDlgItem(settings, IDC_CHANNEL)) > 0;
    }
    ok = shown;
    // The log pane's last lines are in.
    Sleep(2 * qlx::win::CSettingsPage::kLogFlushMs);
    const wchar_t* names[] = {L"windows-settings-page.bmp", L"windows-import-page.bmp",
                              L"windows-production-page.bmp"};
    for (int page = 0; page < 3; ++page) {
        if (page == 1)
            ok = ImportWithOneFailedPair(GetDlgItem(tab, IDD_IMPORT_PAGE)) && ok;
        SendMessageW(tab, TCM_SETCURSEL, page, 0);
        NMHDR header{tab, static_cast<UINT_PTR>(IDC_TAB), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(main, WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));
        ok = Shoot(main, folder + names[page]) && ok;
    }

    // The About box, over the window as it opens from the system menu.
    PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = nullptr;
    for (int k = 0; k < 500 && about == nullptr; ++k) {
        Sleep(10);
        about = FindWindowW(L"#32770", L"关于");
    }
    if (about != nullptr) {
        ok = Shoot(about, folder + L"windows-about.bmp") && ok;
        PostMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    } else {
        ok = false;
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    ui.join();
    return ok ? 0 : 1;
}
