// The import page (导入配置) under Wine, driven by its messages: a script
// replayed against a simulated station in this process, and, when
// scripts/test-windows links one, against the Linux simulated station on a
// pseudo-terminal behind a COM port (QLXBS_TEST_IMPORT_COM). The settings
// page opens the port, as the operator does; the import page replays on its
// link.
#include "window_driver.h"

#include "pages/remembered_values.h"
#include "win/import_page.h"
#include "win/resource.h"

#include "platform/win_text.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qlx::win::test
{
namespace
{

constexpr int kDialogueWaitMs = 20000;

// A pair that passes (the station answers "channel to 20"), one that fails
// (nothing answers "get 1" so), and one more that passes.
constexpr char kScript[] = "write set 4 20\nread channel to\n"
                           "write get 1\nread nothing like it\n"
                           "write set 110 3\nread power level\n";

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A folder of its own under the temporary folder, with a Chinese name: the
// path goes through the field, the file dialog and the replay whole.
class ScriptFolder
{
public:
    ScriptFolder()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"qlxbs-导入脚本-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), nullptr);
    }
    ~ScriptFolder()
    {
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    std::string Folder() const { return Utf8FromWide(m_folder); }
    // Writes the script and returns its path.
    std::string Write(const std::wstring& name, const char* text)
    {
        const std::wstring path = m_folder + L"\\" + name;
        FILE* out = _wfopen(path.c_str(), L"wb");
        EXPECT_NE(out, nullptr);
        if (out != nullptr) {
            std::fputs(text, out);
            std::fclose(out);
        }
        m_files.push_back(path);
        return Utf8FromWide(path);
    }

private:
    std::wstring m_folder;
    std::vector<std::wstring> m_files;
};

// Both pages of the window, and what the import page shows.
class Pages
{
public:
    explicit Pages(WindowDriver& window) : m_window(window) {}
    HWND Settings(int id) const { return m_window.Control(IDD_SETTINGS_PAGE, id); }
    HWND operator()(int id) const { return m_window.Control(IDD_IMPORT_PAGE, id); }
    std::string Text(int id) const { return m_window.Text((*this)(id)); }
    bool Enabled(int id) const { return IsWindowEnabled((*this)(id)) != FALSE; }
    bool WaitForText(int id, const std::string& part, int timeoutMs = 10000) const
    {
        return WindowDriver::WaitFor([&] { return Has(Text(id), part); }, timeoutMs);
    }

    // Connected, read back and the link free: 导入 can be pressed.
    bool WaitForConnected() const
    {
        return WindowDriver::WaitFor(
            [&] {
                return IsWindowEnabled(Settings(IDC_READ)) &&
                       !m_window.Text(Settings(IDC_CHANNEL)).empty() && Enabled(IDC_IMPORT);
            },
            kDialogueWaitMs);
    }

    // The tooltip of the window's thread that knows 导入 of this page (a
    // popup's owner is the top-level window, not the page).
    HWND ToolTipOf(HWND page) const
    {
        struct SFind {
            HWND page;
            HWND found = nullptr;
        } find{page};
        EnumThreadWindows(
            GetWindowThreadProcessId(m_window.Main(), nullptr),
            [](HWND window, LPARAM lparam) -> BOOL {
                auto* f = reinterpret_cast<SFind*>(lparam);
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                TTTOOLINFOW tool{};
                tool.cbSize = sizeof tool;
                tool.hwnd = f->page;
                tool.uId = IDC_IMPORT;
                if (std::wstring(name) == TOOLTIPS_CLASSW &&
                    SendMessageW(window, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
                    f->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        return find.found;
    }

    // The colour the page draws the status line's text in.
    COLORREF StatusColour() const
    {
        HDC dc = CreateCompatibleDC(nullptr);
        SetTextColor(dc, RGB(1, 2, 3));
        SendMessageW(m_window.Page(IDD_IMPORT_PAGE), WM_CTLCOLORSTATIC,
                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>((*this)(IDC_STATUS)));
        const COLORREF colour = GetTextColor(dc);
        DeleteDC(dc);
        return colour;
    }

private:
    WindowDriver& m_window;
};

constexpr COLORREF kFailedColour = RGB(0xa4, 0x00, 0x00);

// The file dialog's file name box: a combo box in the dialogs of Windows
// 2000 and later, an edit in older templates.
HWND FileNameBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, cmb13);
    return box != nullptr ? box : GetDlgItem(dialog, edt1);
}

// The file dialog 打开 opens (a dialog of the window's thread that is no
// message box), nullptr when none shows.
HWND WaitForFileDialog(const WindowDriver& window)
{
    struct SFind {
        HWND main;
        HWND found = nullptr;
    } find{window.Main()};
    const DWORD thread = GetWindowThreadProcessId(window.Main(), nullptr);
    WindowDriver::WaitFor([&] {
        EnumThreadWindows(
            thread,
            [](HWND w, LPARAM lparam) -> BOOL {
                auto* f = reinterpret_cast<SFind*>(lparam);
                wchar_t name[64] = {};
                GetClassNameW(w, name, 64);
                if (w != f->main && IsWindowVisible(w) && std::wstring(name) == L"#32770" &&
                    FileNameBox(w) != nullptr) {
                    f->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        return find.found != nullptr;
    });
    return find.found;
}

std::string FolderShown(HWND fileDialog)
{
    wchar_t folder[MAX_PATH] = {};
    SendMessageW(fileDialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    return Utf8FromWide(folder);
}

std::string Remembered(const char* key)
{
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\qlxbs\\QlxBsUserCfg", WideFromUtf8(key).c_str(),
                     RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return {};
    return Utf8FromWide(value);
}

// Replays the script at `path` and waits for its end; checks what a replay
// with one failed pair of three leaves on the page.
// `watchProgress`: the station answers slowly enough to see the replay run.
void ReplayWithOneFailedPair(WindowDriver& window, const Pages& page, const std::string& path,
                             bool watchProgress = false)
{
    window.SetText(page(IDC_SCRIPT_PATH), path);
    ASSERT_TRUE(WindowDriver::WaitFor([&] { return page.Enabled(IDC_IMPORT); }));
    EXPECT_EQ(window.ToolTipText(IDD_IMPORT_PAGE, IDC_IMPORT), "");
    window.Click(page(IDC_IMPORT));
    if (watchProgress) {
        // The status line names the line being sent; the bar beside it
        // counts the lines.
        EXPECT_TRUE(WindowDriver::WaitFor([&] {
            return page.Text(IDC_STATUS).starts_with("正在导入第 ") &&
                   IsWindowVisible(page(IDC_PROGRESS)) &&
                   SendMessageW(page(IDC_PROGRESS), PBM_GETPOS, 0, 0) >= 1 &&
                   SendMessageW(page(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0) == 3;
        })) << page.Text(IDC_STATUS);
        EXPECT_FALSE(page.Enabled(IDC_IMPORT));
    }
    ASSERT_TRUE(page.WaitForText(IDC_STATUS, "导入结束", kDialogueWaitMs)) << page.Text(IDC_STATUS);
    // The model's summary words, in the failure's colours.
    EXPECT_EQ(page.Text(IDC_STATUS), "导入结束：发送 3 行，1 对失败");
    EXPECT_EQ(page.StatusColour(), kFailedColour);
    EXPECT_FALSE(IsWindowVisible(page(IDC_PROGRESS)));
    // The pane takes the texts a moment after they came: the failed pair
    // under its line, what it expected and what came instead.
    ASSERT_TRUE(WindowDriver::WaitFor([&] {
        return Has(page.Text(IDC_LOG_PANE), "导入结束：发送 3 行，成功 2 对，失败 1 对");
    })) << page.Text(IDC_LOG_PANE);
    const std::string pane = page.Text(IDC_LOG_PANE);
    EXPECT_TRUE(Has(pane, "配置失败----write get 1\r\n    期望“nothing like it”，收到“")) << pane;
    EXPECT_TRUE(Has(pane, "配置成功----write set 4 20\r\n")) << pane;
}

TEST(ImportPageTest, ReplayEndsWithItsSummaryAndTheFailedPair)
{
    sim::SimOptions options;
    options.inProcess = true;
    options.replyDelayMs = 150; // a replay of about a second: long enough to watch
    sim::SimStation station(options);
    ASSERT_TRUE(station.Start());
    const CMainWindow::Options windowOptions = TestWindowOptions(
        {ListedPort(station.DevicePath(), "模拟基站 (" + station.DevicePath() + ")")});
    ScriptFolder folder;
    const std::string script = folder.Write(L"station%d 配置.txt", kScript);

    WindowDriver window(windowOptions);
    Pages page(window);
    window.SelectTab(1);
    // Nothing to replay and no port: 导入 is off and says what is missing.
    EXPECT_FALSE(page.Enabled(IDC_IMPORT));
    EXPECT_TRUE(page.Enabled(IDC_BROWSE_SCRIPT));
    EXPECT_EQ(window.ToolTipText(IDD_IMPORT_PAGE, IDC_IMPORT),
              "请先按“打开”选择配置文件；请先在“常规设置”页打开端口并给基站上电");
    EXPECT_EQ(page.Text(IDC_STATUS), "空闲");

    window.Select(page.Settings(IDC_PORT_LIST), 0);
    window.Click(page.Settings(IDC_OPEN_PORT));
    window.SetText(page(IDC_SCRIPT_PATH), "x");
    ASSERT_TRUE(page.WaitForConnected()) << page.Text(IDC_STATUS);
    // The station's start-up and connection texts reach this pane too.
    EXPECT_TRUE(page.WaitForText(IDC_LOG_PANE, "连接成功！")) << page.Text(IDC_LOG_PANE);

    ReplayWithOneFailedPair(window, page, script, true);
    EXPECT_EQ(station.Values().channel, 20);
    EXPECT_EQ(station.Values().powerLevel, 3);
    // The settings page reads the station again after lines were sent.
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return window.Text(page.Settings(IDC_CHANNEL)) == "20"; }, kDialogueWaitMs));

    // A script that cannot be read is named, and stands out too.
    ASSERT_TRUE(WindowDriver::WaitFor([&] { return page.Enabled(IDC_IMPORT); }, kDialogueWaitMs));
    window.SetText(page(IDC_SCRIPT_PATH), folder.Folder() + "\\no-such.txt");
    window.Click(page(IDC_IMPORT));
    EXPECT_TRUE(page.WaitForText(IDC_STATUS, "文件无法打开：no-such.txt", kDialogueWaitMs))
        << page.Text(IDC_STATUS);
    EXPECT_EQ(page.StatusColour(), kFailedColour);

    // The port closed: 导入 off again, the pane says so, the failure was
    // that station's.
    ASSERT_TRUE(page.WaitForConnected());
    window.Click(page.Settings(IDC_OPEN_PORT));
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !page.Enabled(IDC_IMPORT); }));
    EXPECT_TRUE(WindowDriver::WaitFor([&] {
        return page.Text(IDC_LOG_PANE).ends_with("端口已关闭\r\n");
    })) << page.Text(IDC_LOG_PANE);
    EXPECT_NE(page.StatusColour(), kFailedColour);
    EXPECT_EQ(window.ToolTipText(IDD_IMPORT_PAGE, IDC_IMPORT),
              "请先在“常规设置”页打开端口并给基站上电");
}

TEST(ImportPageTest, OpenChoosesTheScriptAndRemembersItsFolder)
{
    ScriptFolder folder;
    const std::string script = folder.Write(L"基站.txt", kScript);
    {
        WindowDriver window;
        Pages page(window);
        window.SelectTab(1);
        window.SetText(page(IDC_SCRIPT_PATH), "old.txt");
        window.Click(page(IDC_BROWSE_SCRIPT));
        HWND dialog = WaitForFileDialog(window);
        ASSERT_NE(dialog, nullptr);
        window.SetText(FileNameBox(dialog), script);
        window.Answer(dialog, IDOK);
        ASSERT_TRUE(WindowDriver::WaitFor([&] { return page.Text(IDC_SCRIPT_PATH) == script; }))
            << page.Text(IDC_SCRIPT_PATH);
        EXPECT_EQ(Remembered(pages::kScriptFolderKey), folder.Folder());
    }
    // The next run opens the chooser there; cancelled, the field empties.
    WindowDriver window({}, false);
    Pages page(window);
    window.SelectTab(1);
    window.SetText(page(IDC_SCRIPT_PATH), "old.txt");
    window.Click(page(IDC_BROWSE_SCRIPT));
    HWND dialog = WaitForFileDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FolderShown(dialog), folder.Folder());
    window.Answer(dialog, IDCANCEL);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return page.Text(IDC_SCRIPT_PATH).empty(); }))
        << page.Text(IDC_SCRIPT_PATH);
}

// 导入 disabled still explains itself: the page, not the button, takes the
// mouse over a disabled button, and the tooltip shows there.
TEST(ImportPageTest, TheTooltipShowsOverADisabledImport)
{
    WindowDriver window;
    Pages page(window);
    window.SelectTab(1);
    SetForegroundWindow(window.Main());
    RECT button{};
    GetWindowRect(page(IDC_IMPORT), &button);
    const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    HWND tip = page.ToolTipOf(window.Page(IDD_IMPORT_PAGE));
    ASSERT_NE(tip, nullptr);
    SetCursorPos(centre.x, centre.y);
    POINT inPage = centre;
    ScreenToClient(window.Page(IDD_IMPORT_PAGE), &inPage);
    // The mouse comes to rest there: one move, then the tooltip's wait.
    PostMessageW(window.Page(IDD_IMPORT_PAGE), WM_MOUSEMOVE, 0, MAKELPARAM(inPage.x, inPage.y));
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return IsWindowVisible(tip) != FALSE; }, 5000));
    EXPECT_EQ(window.Text(tip), "请先按“打开”选择配置文件；请先在“常规设置”页打开端口并给基站上电");
}

// The Linux simulated station on a pseudo-terminal behind a COM port: the
// port typed into the settings page's box, the script replayed on it.
TEST(ImportPageTest, ReplayOnAComPort)
{
    const char* com = std::getenv("QLXBS_TEST_IMPORT_COM");
    if (com == nullptr)
        GTEST_SKIP() << "QLXBS_TEST_IMPORT_COM names no COM port linked to a station";
    ScriptFolder folder;
    const std::string script = folder.Write(L"com.txt", kScript);
    WindowDriver window(TestWindowOptions({}));
    Pages page(window);
    window.SetText(page.Settings(IDC_PORT_LIST), com);
    window.Focus(page.Settings(IDC_PORT_LIST));
    window.Key(VK_RETURN);
    window.SetText(page(IDC_SCRIPT_PATH), "x");
    ASSERT_TRUE(page.WaitForConnected()) << window.Text(page.Settings(IDC_STATUS));
    window.SelectTab(1);
    ReplayWithOneFailedPair(window, page, script);
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return window.Text(page.Settings(IDC_CHANNEL)) == "20"; }, kDialogueWaitMs));
}

} // namespace
} // namespace qlx::win::test
