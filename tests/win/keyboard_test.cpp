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

#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace qlx::win::test
{
namespace
{

constexpr int kDialogueWaitMs = 20000;

TEST(KeyboardTest, ReadChangeWriteAndImportTwiceWithKeysAlone)
{
    sim::SimOptions options;
    options.inProcess = true;
    sim::SimStation station(options);
    ASSERT_TRUE(station.Start());
    CMainWindow::Options windowOptions;
    SSerInfo entry;
    entry.path = station.DevicePath();
    entry.comName = entry.path;
    entry.displayName = "模拟基站 (" + entry.path + ")";
    windowOptions.fixedPorts.push_back(entry);
    windowOptions.watchPorts = false;
    windowOptions.linkTimings = ShortenedLinkTimings();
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

} // namespace
} // namespace qlx::win::test
