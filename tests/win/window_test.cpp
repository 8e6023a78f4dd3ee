// The window program's main window under Wine, driven by its messages: the
// tabs and their pages, the About box, Enter and Escape, the port lists, the
// settings page's fixed lists and captions, the notification bridge and the
// close guard.
// QLXBS_TEST_COM names a COM port that scripts/test-windows links to a
// simulated station and lists in SERIALCOMM.
#include "window_driver.h"

#include "win/resource.h"

#include "pages/page_text.h"
#include "platform/win_text.h"
#include "protocol/dialogue.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"
#include "sim/demo_station.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <thread>

namespace qlx::win::test
{
namespace
{

bool Contains(const std::vector<std::string>& items, const std::string& wanted)
{
    return std::find(items.begin(), items.end(), wanted) != items.end();
}

TEST(MainWindowTest, OpensWithThreeTabsAndTheSettingsPageShown)
{
    WindowDriver window;
    ASSERT_TRUE(window.Alive());
    // The project's version and release day, as CMake has them.
    EXPECT_EQ(window.Text(window.Main()), std::string("KB110_KB210_KB330_KB440用户设置工具 v") +
                                              QLXBS_TEST_PROJECT_VERSION + " " +
                                              QLXBS_TEST_RELEASE_DATE);
    EXPECT_EQ(window.TabTitles(), (std::vector<std::string>{"常规设置", "导入配置", "批量配置"}));
    EXPECT_EQ(window.VisiblePage(), IDD_SETTINGS_PAGE);
    EXPECT_EQ(window.Text(window.Control(IDD_SETTINGS_PAGE, IDC_OPEN_PORT)), "打开端口(&O)");
    EXPECT_EQ(window.Text(window.Control(IDD_SETTINGS_PAGE, IDC_STATUS)),
              std::string("端口未打开") + pages::kClosedHint);
    // Values come only from the station connected now: nothing to edit yet.
    for (int id : {IDC_CHANNEL, IDC_PASSWORD, IDC_SCENE, IDC_SET, IDC_READ})
        EXPECT_FALSE(IsWindowEnabled(window.Control(IDD_SETTINGS_PAGE, id))) << id;
    // Import needs an open port on the settings page.
    EXPECT_FALSE(IsWindowEnabled(window.Control(IDD_IMPORT_PAGE, IDC_IMPORT)));
    EXPECT_TRUE(IsWindowEnabled(window.Control(IDD_IMPORT_PAGE, IDC_SCRIPT_PATH)));
}

TEST(MainWindowTest, ChangingTabsShowsThatPageAlone)
{
    WindowDriver window;
    const struct {
        int tab;
        int page;
    } steps[] = {{1, IDD_IMPORT_PAGE},
                 {2, IDD_PRODUCTION_PAGE},
                 {0, IDD_SETTINGS_PAGE},
                 {2, IDD_PRODUCTION_PAGE}};
    for (const auto& step : steps) {
        window.SelectTab(step.tab);
        EXPECT_EQ(window.VisiblePage(), step.page) << "tab " << step.tab;
    }
}

TEST(MainWindowTest, AboutOpensFromTheSystemMenuAndClosesWithOk)
{
    WindowDriver window;
    HMENU menu = GetSystemMenu(window.Main(), FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    wchar_t text[128] = {};
    GetMenuStringW(menu, count - 1, text, 128, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(std::wstring(text), L"关于 QLX-BS(&A)...");
    EXPECT_EQ(Utf8FromWide(text), pages::Caption(pages::EPageControl::kAbout));
    EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));

    window.SystemCommand(IDM_ABOUTBOX);
    HWND about = window.WaitForDialog("关于");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(window.Text(GetDlgItem(about, IDOK)), "确定");
    std::vector<std::string> texts;
    for (HWND child = FindWindowExW(about, nullptr, L"Static", nullptr); child != nullptr;
         child = FindWindowExW(about, child, L"Static", nullptr))
        texts.push_back(window.Text(child));
    EXPECT_TRUE(Contains(texts, std::string("Mrv/Qlx/Tqlx-Bs用户设置工具，") +
                                    QLXBS_TEST_PROJECT_VERSION + "版 " + QLXBS_TEST_RELEASE_DATE));
    window.Answer(about, IDOK);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(about); }));
    EXPECT_TRUE(window.Alive());
}

// The About box also where the operator looks for it: the 帮助 button at the
// end of the tab row, on the tab control's row and inside the window, and
// pressed by Alt+H from any page.
TEST(MainWindowTest, AboutOpensFromTheHelpButtonByKeyAndClick)
{
    WindowDriver window;
    HWND button = GetDlgItem(window.Main(), IDC_HELP_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_EQ(window.Text(button), "帮助(&H)");
    EXPECT_EQ(window.Text(button), pages::Caption(pages::EPageControl::kHelp));
    EXPECT_EQ(window.MainToolTipText(IDC_HELP_BUTTON), "关于本程序");
    RECT place{};
    RECT tab{};
    GetWindowRect(button, &place);
    GetWindowRect(GetDlgItem(window.Main(), IDC_TAB), &tab);
    EXPECT_GE(place.left, tab.left);
    EXPECT_LE(place.right, tab.right);
    EXPECT_GE(place.top, tab.top);
    EXPECT_GT(place.right - place.left, 0);
    for (int page : {0, 2}) {
        window.SelectTab(page);
        window.Press({VK_MENU, 'H'});
        HWND about = window.WaitForDialog("关于");
        ASSERT_NE(about, nullptr) << "tab " << page;
        window.Answer(about, IDOK);
        EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(about); }));
    }
    window.Click(button);
    HWND about = window.WaitForDialog("关于");
    ASSERT_NE(about, nullptr);
    window.Answer(about, IDOK);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(about); }));
    EXPECT_TRUE(window.Alive());
}

TEST(MainWindowTest, EnterDoesNothingAndEscapeClosesWhenIdle)
{
    WindowDriver window;
    window.Key(VK_RETURN);
    window.Barrier();
    EXPECT_TRUE(window.Alive());
    EXPECT_EQ(window.WaitForMessageBox(0), nullptr);
    EXPECT_EQ(window.VisiblePage(), IDD_SETTINGS_PAGE);

    window.Key(VK_ESCAPE);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !window.Alive(); }));
}

TEST(MainWindowTest, ClosingWhileADialogueRunsAsksAndNoKeepsTheWindow)
{
    WindowDriver window;
    {
        // The link is busy: a read-back holds the dialogue lock.
        DialogueGuard busy(window.Link(), kDialogueReadBack);
        window.Close();
        HWND box = window.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_NE(window.MessageBoxText(box).find("确定要停止并关闭吗"), std::string::npos);
        // The question's own buttons, and no is the default.
        EXPECT_EQ(window.Text(GetDlgItem(box, IDYES)), "停止并关闭(&Y)");
        EXPECT_EQ(window.Text(GetDlgItem(box, IDNO)), "继续运行(&N)");
        EXPECT_NE(GetWindowLongW(GetDlgItem(box, IDNO), GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
        // Alt with the second button's key answers as that button does.
        window.PressIn(box, {VK_MENU, 'N'});
        EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(box); }));
        window.Barrier();
        EXPECT_TRUE(window.Alive());
    }
    // Idle again: closing asks nothing.
    window.Close();
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !window.Alive(); }));
    EXPECT_FALSE(DialogueStopRequested(window.Link()));
}

TEST(MainWindowTest, PortListsShowTheSimulatedStationAndTheComPorts)
{
    sim::DemoStation demo(2, "2334");
    ASSERT_TRUE(demo.Start(nullptr));
    CMainWindow::Options options;
    options.fixedPorts.push_back(demo.PortEntry());
    WindowDriver window(options);

    HWND combo = window.Control(IDD_SETTINGS_PAGE, IDC_PORT_LIST);
    const std::vector<std::string> items = window.ComboItems(combo);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], demo.PortEntry().displayName);
    EXPECT_EQ(items[0].rfind("模拟基站 QLX-BS (inproc:", 0), 0u) << items[0];
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    const std::vector<std::string> production =
        window.ListColumn(window.Control(IDD_PRODUCTION_PAGE, IDC_PROD_PORTS), 0);
    EXPECT_EQ(production, items);

    // A COM port of the machine, listed under its name.
    const char* com = std::getenv("QLXBS_TEST_COM");
    if (com == nullptr)
        GTEST_SKIP() << "QLXBS_TEST_COM names no COM port linked to a station";
    EXPECT_TRUE(Contains(items, com)) << com;
}

TEST(MainWindowTest, SettingsPageHoldsTheFixedLists)
{
    WindowDriver window;
    const struct {
        int id;
        size_t count;
        const char* first;
        const char* last;
    } lists[] = {
        {IDC_SCENE, 5, "0----相对安静场合，说话声音比较小",
         "4----噪声震耳欲聋，需更大声吼才能听见"},
        {IDC_BG_SUPPRESS, 6, "0----不使用背景声抑制功能", "5----背景声抑制程度5%"},
        {IDC_ECHO, 2, "----关闭----", "----打开----"},
        {IDC_RETURN_VOLUME, 11, "关闭回声返送功能", "回声返送音量----100%"},
        {IDC_POWER, 5, "等级一", "等级五"},
        {IDC_GPIO, 2, "通断模式", "高低电平模式"},
        {IDC_TALLY_TYPE, 10, "25针并口输入模式", "逻兰串口RS232"},
    };
    for (const auto& list : lists) {
        HWND combo = window.Control(IDD_SETTINGS_PAGE, list.id);
        const std::vector<std::string> items = window.ComboItems(combo);
        ASSERT_EQ(items.size(), list.count) << list.id;
        EXPECT_EQ(items.front(), list.first) << list.id;
        EXPECT_EQ(items.back(), list.last) << list.id;
        // Nothing is selected until a station's values are shown.
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << list.id;
    }
}

// The dialog resources hold the captions of the page layer's description,
// access keys and all: each described control on its page shows its
// caption, and its tooltip and grey hint where the description gives them.
// No access key is used twice on a page.
TEST(MainWindowTest, PagesShowTheCaptionsOfTheirDescription)
{
    using pages::EPageControl;
    WindowDriver window;
    const struct {
        int page;
        EPageControl control;
        int id; // IDC_STATIC: a label, found by its text among the page's
    } described[] = {
        {IDD_SETTINGS_PAGE, EPageControl::kConnectionGroup, IDC_CONNECTION_GROUP},
        {IDD_SETTINGS_PAGE, EPageControl::kPortLabel, IDC_STATIC},
        {IDD_SETTINGS_PAGE, EPageControl::kOpenPort, IDC_OPEN_PORT},
        {IDD_SETTINGS_PAGE, EPageControl::kRefresh, IDC_REFRESH},
        {IDD_SETTINGS_PAGE, EPageControl::kRead, IDC_READ},
        {IDD_SETTINGS_PAGE, EPageControl::kSaveProfile, IDC_SAVE_PROFILE},
        {IDD_SETTINGS_PAGE, EPageControl::kLoadProfile, IDC_LOAD_PROFILE},
        {IDD_SETTINGS_PAGE, EPageControl::kVerify, IDC_VERIFY},
        {IDD_SETTINGS_PAGE, EPageControl::kSet, IDC_SET},
        {IDD_SETTINGS_PAGE, EPageControl::kSettingsGroup, IDC_SETTINGS_GROUP},
        {IDD_IMPORT_PAGE, EPageControl::kScriptGroup, IDC_SCRIPT_GROUP},
        {IDD_IMPORT_PAGE, EPageControl::kScriptLabel, IDC_STATIC},
        {IDD_IMPORT_PAGE, EPageControl::kScriptPath, IDC_SCRIPT_PATH},
        {IDD_IMPORT_PAGE, EPageControl::kBrowseScript, IDC_BROWSE_SCRIPT},
        {IDD_IMPORT_PAGE, EPageControl::kImport, IDC_IMPORT},
        {IDD_PRODUCTION_PAGE, EPageControl::kPortsGroup, IDC_STATIC},
        {IDD_PRODUCTION_PAGE, EPageControl::kPortPath, IDC_PROD_PORT_PATH},
        {IDD_PRODUCTION_PAGE, EPageControl::kAddPort, IDC_PROD_ADD_PORT},
        {IDD_PRODUCTION_PAGE, EPageControl::kRefresh, IDC_PROD_REFRESH},
        {IDD_PRODUCTION_PAGE, EPageControl::kOverrideGroup, IDC_STATIC},
        {IDD_PRODUCTION_PAGE, EPageControl::kProfileLabel, IDC_STATIC},
        {IDD_PRODUCTION_PAGE, EPageControl::kProfilePath, IDC_PROD_PROFILE},
        {IDD_PRODUCTION_PAGE, EPageControl::kBrowseProfile, IDC_PROD_PROFILE_BROWSE},
        {IDD_PRODUCTION_PAGE, EPageControl::kNoOverride, IDC_PROD_NO_OVERRIDE},
        {IDD_PRODUCTION_PAGE, EPageControl::kChannelFrom, IDC_PROD_CHANNEL_RADIO},
        {IDD_PRODUCTION_PAGE, EPageControl::kSkipLabel, IDC_STATIC},
        {IDD_PRODUCTION_PAGE, EPageControl::kSkip, IDC_PROD_SKIP},
        {IDD_PRODUCTION_PAGE, EPageControl::kNextChannel, IDC_PROD_NEXT_CHANNEL},
        {IDD_PRODUCTION_PAGE, EPageControl::kPlanRadio, IDC_PROD_PLAN_RADIO},
        {IDD_PRODUCTION_PAGE, EPageControl::kPlanPath, IDC_PROD_PLAN},
        {IDD_PRODUCTION_PAGE, EPageControl::kBrowsePlan, IDC_PROD_PLAN_BROWSE},
        {IDD_PRODUCTION_PAGE, EPageControl::kStart, IDC_PROD_START},
        {IDD_PRODUCTION_PAGE, EPageControl::kStop, IDC_PROD_STOP},
        {IDD_PRODUCTION_PAGE, EPageControl::kExport, IDC_PROD_EXPORT},
    };
    for (const auto& d : described) {
        const std::string caption = pages::Caption(d.control);
        const std::string tip = pages::PageControlText(d.control).tip;
        SCOPED_TRACE(caption + " " + tip);
        if (d.id == IDC_STATIC) {
            std::vector<std::string> texts;
            for (HWND child = GetWindow(window.Page(d.page), GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT))
                texts.push_back(window.Text(child));
            EXPECT_TRUE(Contains(texts, caption));
            continue;
        }
        if (!caption.empty()) {
            EXPECT_EQ(window.Text(window.Control(d.page, d.id)), caption);
        }
        if (!tip.empty()) {
            EXPECT_EQ(window.ToolTipText(d.page, d.id), tip);
        }
        if (const std::string hint = pages::Hint(d.control); !hint.empty()) {
            wchar_t cue[256] = {};
            SendMessageW(window.Control(d.page, d.id), EM_GETCUEBANNER,
                         reinterpret_cast<WPARAM>(cue), std::size(cue));
            EXPECT_EQ(Utf8FromWide(cue), hint);
        }
    }
    // Alt with a letter reaches one control of the page, whatever the
    // description or the resource says.
    for (int page : {IDD_SETTINGS_PAGE, IDD_IMPORT_PAGE, IDD_PRODUCTION_PAGE}) {
        std::map<char, std::string> keys;
        for (HWND child = GetWindow(window.Page(page), GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // Buttons and labels take their key from the caption; a label
            // that shows words as they stand (SS_NOPREFIX) has none.
            wchar_t kind[32] = {};
            GetClassNameW(child, kind, static_cast<int>(std::size(kind)));
            const bool button = lstrcmpiW(kind, L"Button") == 0;
            const bool label = lstrcmpiW(kind, L"Static") == 0 &&
                               (GetWindowLongW(child, GWL_STYLE) & SS_NOPREFIX) == 0;
            const std::string text = window.Text(child);
            const size_t amp = text.find('&');
            if (!(button || label) || amp == std::string::npos || amp + 1 >= text.size() ||
                text[amp + 1] == '&')
                continue;
            const auto [it, fresh] = keys.emplace(text[amp + 1], text);
            EXPECT_TRUE(fresh) << page << ": " << it->second << ", " << text;
        }
    }
}

TEST(MainWindowTest, NotificationsFromAnyThreadReachTheirPagesInOrder)
{
    WindowDriver window;
    constexpr int kTexts = 200;
    std::string expected;
    for (int k = 0; k < kTexts; ++k)
        expected += std::to_string(k) + ";";
    std::thread worker([&window] {
        for (int k = 0; k < kTexts; ++k)
            NotifyImportLog(window.Link(), std::to_string(k) + ";");
        NotifyLog(window.Link(), "连接成功！\r\n");
    });
    worker.join();
    HWND importLog = window.Control(IDD_IMPORT_PAGE, IDC_LOG_PANE);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return window.Text(importLog) == expected; }))
        << window.Text(importLog);
    HWND settingsLog = window.Control(IDD_SETTINGS_PAGE, IDC_LOG_PANE);
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return window.Text(settingsLog).find(" 连接成功！\r\n") != std::string::npos; }));
    // The import page's texts never reach the settings page.
    EXPECT_EQ(window.Text(settingsLog).find("199;"), std::string::npos);
}

TEST(MainWindowTest, NotificationsPostedWhileTheWindowClosesAreDropped)
{
    // A worker keeps posting while the window closes: nothing reaches a
    // window that is gone, and what was queued is freed. It posts about as
    // fast as a station's lines come, not faster than the window takes
    // them: a queue of a hundred thousand lines would hold the close back.
    std::atomic<bool> stop{false};
    WindowDriver window;
    std::thread worker([&stop, &window] {
        while (!stop) {
            NotifyLog(window.Link(), "日志\r\n");
            Sleep(1);
        }
    });
    window.Close();
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !window.Alive(); }));
    stop = true;
    worker.join();
    NotifyLog(window.Link(), "no sink now\r\n"); // dropped
}

} // namespace
} // namespace qlx::win::test
