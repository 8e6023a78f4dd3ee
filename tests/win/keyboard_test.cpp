// The window worked with the keyboard alone, as an operator without a mouse
// works it: the port chosen by its access key and opened with Enter, a
// setting changed, 设置 pressed by its access key and again by Enter on the
// focused button, the import page reached with Ctrl+Tab, the script's path
// typed after its access key and 导入 pressed, and back with Ctrl+Shift+Tab;
// twice in a row, for after every dialogue the focus is back on a control
// that takes keys. The keys come as the keyboard gives them (SendInput), so
// that they reach the dialog manager as an operator's do.
#include "window_driver.h"

#include "win/resource.h"

#include "diag/log.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace qlx::win::test
{
namespace
{

constexpr int kDialogueWaitMs = 20000;
// A worker's start under Wine takes a second or two, its station as long.
constexpr int kRunWaitMs = 60000;

// An in-process simulated station, and the window's options listing it.
struct SInProcessStation {
    SInProcessStation() : station(InProcess()) {}
    static sim::SimOptions InProcess()
    {
        sim::SimOptions options;
        options.inProcess = true;
        return options;
    }
    CMainWindow::Options Window() const
    {
        return TestWindowOptions(
            {ListedPort(station.DevicePath(), "模拟基站 (" + station.DevicePath() + ")")});
    }
    sim::SimStation station;
};

TEST(KeyboardTest, ReadChangeWriteAndImportTwiceWithKeysAlone)
{
    SInProcessStation simulated;
    sim::SimStation& station = simulated.station;
    ASSERT_TRUE(station.Start());
    CMainWindow::Options windowOptions = simulated.Window();
    // The script the import replays: one setting, its answer checked.
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string script = std::string(folder) + "qlxbs-keyboard-script.txt";
    std::ofstream(script) << "write set 4 20\nread channel to\n";

    WindowDriver window(windowOptions);
    const auto settings = [&](int id) { return window.Control(IDD_SETTINGS_PAGE, id); };
    const auto import = [&](int id) { return window.Control(IDD_IMPORT_PAGE, id); };
    const auto waitFocus = [&](HWND control) {
        return WindowDriver::WaitFor([&] { return window.Focused() == control; });
    };

    // 端口 (Alt+D), the first port (Up), Enter: the port opens and the values
    // are read; the focus ends on 频道.
    window.Press({VK_MENU, 'D'});
    ASSERT_TRUE(waitFocus(GetWindow(settings(IDC_PORT_LIST), GW_CHILD)))
        << "focus on " << GetDlgCtrlID(window.Focused());
    window.Press({VK_UP}); // the first port, the station
    window.Press({VK_RETURN});
    ASSERT_TRUE(WindowDriver::WaitFor(
        [&] {
            return IsWindowEnabled(settings(IDC_SET)) &&
                   !window.Text(settings(IDC_CHANNEL)).empty();
        },
        kDialogueWaitMs))
        << window.Text(settings(IDC_STATUS));
    // F5 reads the station again, as 读取 does.
    const size_t linesBefore = station.ReceivedLines().size();
    window.Press({VK_F5});
    ASSERT_TRUE(WindowDriver::WaitFor(
        [&] {
            return station.ReceivedLines().size() > linesBefore + 3 &&
                   IsWindowEnabled(settings(IDC_SET));
        },
        kDialogueWaitMs));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int channel = 40 + round;
        window.SelectTab(0);
        // 频道, its text selected: typing replaces it.
        window.Focus(settings(IDC_CHANNEL));
        window.Type(std::to_string(channel));
        ASSERT_TRUE(WindowDriver::WaitFor([&] {
            return window.Text(settings(IDC_CHANNEL)) == std::to_string(channel);
        })) << window.Text(settings(IDC_CHANNEL));
        // 设置 by its access key: the write, and the focus back on 设置.
        window.Press({VK_MENU, 'S'});
        ASSERT_TRUE(WindowDriver::WaitFor([&] { return station.Values().channel == channel; },
                                          kDialogueWaitMs));
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] {
                return IsWindowEnabled(settings(IDC_SET)) && window.Focused() == settings(IDC_SET);
            },
            kDialogueWaitMs))
            << "focus on " << GetDlgCtrlID(window.Focused());
        // Enter on the focused 设置 writes again.
        const size_t setsBefore = station.ReceivedLines().size();
        window.Press({VK_RETURN});
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] { return station.ReceivedLines().size() > setsBefore + 3; }, kDialogueWaitMs));
        ASSERT_TRUE(waitFocus(settings(IDC_SET))) << "focus on " << GetDlgCtrlID(window.Focused());
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] { return IsWindowEnabled(settings(IDC_SET)) != FALSE; }, kDialogueWaitMs));

        // Ctrl+Tab to 导入配置; the path by its access key (Alt+P); 导入.
        window.Press({VK_CONTROL, VK_TAB});
        ASSERT_EQ(window.VisiblePage(), IDD_IMPORT_PAGE);
        window.Press({VK_MENU, 'P'});
        ASSERT_TRUE(waitFocus(import(IDC_SCRIPT_PATH)))
            << "focus on " << GetDlgCtrlID(window.Focused());
        window.Type(script);
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] { return IsWindowEnabled(import(IDC_IMPORT)) != FALSE; }, kDialogueWaitMs));
        window.Press({VK_MENU, 'I'});
        ASSERT_TRUE(
            WindowDriver::WaitFor([&] { return station.Values().channel == 20; }, kDialogueWaitMs));
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] {
                HWND focus = window.Focused();
                return IsWindowEnabled(import(IDC_IMPORT)) && focus != nullptr &&
                       IsWindowEnabled(focus) && IsChild(window.Page(IDD_IMPORT_PAGE), focus);
            },
            kDialogueWaitMs))
            << window.Text(import(IDC_STATUS)) << ", focus on " << GetDlgCtrlID(window.Focused());
        // The settings page's read-back after the replay has ended too.
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] { return IsWindowEnabled(settings(IDC_SET)) != FALSE; }, kDialogueWaitMs));
        // Back with Ctrl+Shift+Tab.
        window.Press({VK_CONTROL, VK_SHIFT, VK_TAB});
        ASSERT_EQ(window.VisiblePage(), IDD_SETTINGS_PAGE);
    }
    DeleteFileA(script.c_str());
}

// A production run with the keyboard alone, twice: 批量配置 by Ctrl+Tab, the
// profile's path typed after its access key, the station's port ticked with
// Space after the list's access key, 开始 by its access key, the row of the
// configured station, 停止 and Enter on the question's default (finish, then
// stop); after the run the focus is back on the page, and 开始 goes again.
// The station is a Linux simulated one behind a COM port of the prefix
// (QLXBS_TEST_KEYBOARD_COM, linked by scripts/test-windows), for the
// run's workers are programs of their own.
TEST(KeyboardTest, ProductionRunTwiceWithKeysAlone)
{
    const char* com = std::getenv("QLXBS_TEST_KEYBOARD_COM");
    if (com == nullptr)
        GTEST_SKIP() << "QLXBS_TEST_KEYBOARD_COM names no COM port linked to a station";
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string profile = std::string(folder) + "qlxbs-keyboard-profile.json";
    std::ofstream(profile) << "{\"sceneLevel\": 2}\n";
    // The run's workers write the day's log: into a folder of the test's own.
    LogClose();
    LogSetFolder(std::string(folder) + "qlxbs-keyboard-log");

    CMainWindow::Options options = TestWindowOptions({ListedPort(com)});
    options.workerOptions = {"--fast-link"};
    WindowDriver window(options);
    const auto item = [&](int id) { return window.Control(IDD_PRODUCTION_PAGE, id); };
    const auto focusOn = [&](HWND control) {
        return WindowDriver::WaitFor([&] { return window.Focused() == control; });
    };
    HWND results = item(IDC_PROD_RESULTS);
    const auto rows = [&] {
        return static_cast<int>(SendMessageW(results, LVM_GETITEMCOUNT, 0, 0));
    };

    window.Press({VK_CONTROL, VK_TAB});
    window.Press({VK_CONTROL, VK_TAB});
    ASSERT_EQ(window.VisiblePage(), IDD_PRODUCTION_PAGE);
    window.Press({VK_MENU, 'R'});
    ASSERT_TRUE(focusOn(item(IDC_PROD_PROFILE))) << "focus on " << GetDlgCtrlID(window.Focused());
    window.Type(profile);
    window.Press({VK_MENU, 'L'});
    ASSERT_TRUE(focusOn(item(IDC_PROD_PORTS))) << "focus on " << GetDlgCtrlID(window.Focused());
    window.Press({VK_SPACE});
    ASSERT_EQ(SendMessageW(item(IDC_PROD_PORTS), LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(2))
        << "the port ticked";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        window.Press({VK_MENU, 'S'});
        ASSERT_TRUE(WindowDriver::WaitFor([&] { return rows() == round; }, kRunWaitMs))
            << window.Text(item(IDC_PROD_SUMMARY));
        EXPECT_EQ(window.ListColumn(results, 0)[round - 1], std::to_string(round));
        EXPECT_EQ(window.ListColumn(results, 8)[round - 1], "成功");
        // 停止, and Enter on the question's default: done once the workers
        // waiting for their next station have gone.
        window.Press({VK_MENU, 'T'});
        HWND box = window.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        window.PressIn(box, {VK_RETURN});
        ASSERT_TRUE(WindowDriver::WaitFor(
            [&] {
                return IsWindowEnabled(item(IDC_PROD_START)) &&
                       window.Text(item(IDC_PROD_SUMMARY)).find("批量配置已结束") !=
                           std::string::npos;
            },
            kRunWaitMs))
            << window.Text(item(IDC_PROD_SUMMARY));
        // The focus is back on a control of the page that takes keys.
        ASSERT_TRUE(WindowDriver::WaitFor([&] {
            HWND focus = window.Focused();
            return focus != nullptr && IsWindowEnabled(focus) &&
                   IsChild(window.Page(IDD_PRODUCTION_PAGE), focus);
        })) << "focus on "
            << GetDlgCtrlID(window.Focused());
    }
    DeleteFileA(profile.c_str());
    LogClose();
    LogSetFolder("");
}

// The channel box takes digits alone and no more than a channel has: a
// third digit typed is refused, and so is a letter; the range itself is 设置's
// to check.
TEST(KeyboardTest, ChannelBoxTakesTwoDigitsAlone)
{
    SInProcessStation simulated;
    ASSERT_TRUE(simulated.station.Start());
    WindowDriver window(simulated.Window());
    const HWND channel = window.Control(IDD_SETTINGS_PAGE, IDC_CHANNEL);
    window.Select(window.Control(IDD_SETTINGS_PAGE, IDC_PORT_LIST), 0);
    window.Click(window.Control(IDD_SETTINGS_PAGE, IDC_OPEN_PORT));
    ASSERT_TRUE(WindowDriver::WaitFor(
        [&] { return IsWindowEnabled(channel) && !window.Text(channel).empty(); },
        kDialogueWaitMs));

    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1244", "12"}, {"a5b", "5"}, {"x", ""}, {"9-0", "90"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        window.SetText(channel, "");
        window.Focus(channel);
        window.Type(c.typed);
        window.Barrier();
        EXPECT_EQ(window.Text(channel), c.shown);
    }
}

} // namespace
} // namespace qlx::win::test
