// The settings page (常规设置) under Wine, driven by its messages against a
// simulated station: in this process on an in-process line, and, when
// scripts/test-windows links one, the Linux simulated station on a pseudo-
// terminal behind a COM port (QLXBS_TEST_STATION_COM, started with
// channel=61). The link's timings are shortened, as for every simulated
// station.
#include "window_driver.h"

#include "win/dialog_text.h"
#include "win/resource.h"

#include "platform/win_text.h"
#include "protocol/dialogue.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qlx::win::test
{
namespace
{

// A read-back and a write-down with the shortened timings take about a
// second each; Wine's first start of a thing can take several.
constexpr int kDialogueWaitMs = 20000;

// A simulated station on an in-process line, and its port list entry.
struct SStation {
    explicit SStation(sim::SimOptions options)
    {
        options.inProcess = true;
        sim = std::make_unique<sim::SimStation>(options);
        EXPECT_TRUE(sim->Start());
        entry = ListedPort(sim->DevicePath(), "模拟基站 (" + sim->DevicePath() + ")");
    }
    std::unique_ptr<sim::SimStation> sim;
    SSerInfo entry;
};

CMainWindow::Options WindowOn(const std::vector<const SStation*>& stations)
{
    std::vector<SSerInfo> listed;
    for (const SStation* station : stations)
        listed.push_back(station->entry);
    return TestWindowOptions(listed);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The settings page's controls, and waits on what it shows.
class SettingsPage
{
public:
    explicit SettingsPage(WindowDriver& window) : m_window(window) {}
    HWND operator()(int id) const { return m_window.Control(IDD_SETTINGS_PAGE, id); }
    std::string Text(int id) const { return m_window.Text((*this)(id)); }
    bool Enabled(int id) const { return IsWindowEnabled((*this)(id)) != FALSE; }
    bool WaitForText(int id, const std::string& part, int timeoutMs = kDialogueWaitMs) const
    {
        return WindowDriver::WaitFor([&] { return Has(Text(id), part); }, timeoutMs);
    }
    // Connected, read back, and the link free again.
    bool WaitForValues() const
    {
        return WindowDriver::WaitFor(
            [&] {
                return Has(Text(IDC_STATUS), "已连接") && !Text(IDC_CHANNEL).empty() &&
                       Enabled(IDC_SET);
            },
            kDialogueWaitMs);
    }
    void Open(int listIndex)
    {
        m_window.Barrier(); // a close clicked before has been handled
        m_window.Select((*this)(IDC_PORT_LIST), listIndex);
        m_window.Click((*this)(IDC_OPEN_PORT));
    }

private:
    WindowDriver& m_window;
};

int SetLines(const sim::SimStation& station)
{
    int count = 0;
    for (const sim::SimLine& line : station.ReceivedLines())
        count += line.text.rfind("set ", 0) == 0 ? 1 : 0;
    return count;
}

TEST(SettingsPageTest, ReadBackShowsTheStationsValues)
{
    sim::SimOptions options;
    options.values.channel = 77;
    options.values.password = 4321;
    options.values.sceneLevel = 3;
    options.values.bgSuppressOn = 0;
    options.values.echoCancel = 0;
    options.values.returnVolume = 80;
    options.values.powerLevel = 4;
    options.values.switcherBrand = 1;
    options.values.switcherModel = 0;
    SStation station(options);
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    // A script to import: 导入 then follows the port open here.
    window.SetText(window.Control(IDD_IMPORT_PAGE, IDC_SCRIPT_PATH), "station.txt");

    page.Open(0);
    ASSERT_TRUE(page.WaitForValues()) << page.Text(IDC_STATUS);
    EXPECT_EQ(page.Text(IDC_STATUS), "已连接 QLX-BS，固件版本 2.334　|　获取配置成功");
    EXPECT_EQ(page.Text(IDC_CHANNEL), "77");
    EXPECT_EQ(page.Text(IDC_PASSWORD), "4321");
    const struct {
        int id;
        const char* shown;
    } lists[] = {
        {IDC_SCENE, "3----噪声震耳欲聋，需大声吼才能听见"},
        {IDC_BG_SUPPRESS, "0----不使用背景声抑制功能"}, // off, whatever the level
        {IDC_ECHO, "----关闭----"},
        {IDC_RETURN_VOLUME, "回声返送音量----80%"},
        {IDC_POWER, "等级五"},
        {IDC_BRAND, "BMD"}, // from our QLX-BS catalogue
    };
    for (const auto& list : lists)
        EXPECT_EQ(page.Text(list.id), list.shown) << list.id;
    EXPECT_EQ(window.ComboSelection(page(IDC_MODEL)), 0);
    // A switcher brings its own interface and input mode.
    EXPECT_TRUE(page.Enabled(IDC_BRAND));
    EXPECT_FALSE(page.Enabled(IDC_TALLY_TYPE));
    EXPECT_FALSE(page.Enabled(IDC_GPIO));
    EXPECT_TRUE(page.Enabled(IDC_READ));
    EXPECT_FALSE(page.Enabled(IDC_PORT_LIST));
    EXPECT_EQ(page.Text(IDC_OPEN_PORT), "关闭端口(&C)");
    // The import page hears of the read-back's end just after this page.
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return IsWindowEnabled(window.Control(IDD_IMPORT_PAGE, IDC_IMPORT)) != FALSE; }));
    // The pane takes the lines a moment after they came.
    EXPECT_TRUE(page.WaitForText(IDC_LOG_PANE, "获取配置成功！")) << page.Text(IDC_LOG_PANE);
    EXPECT_TRUE(Has(page.Text(IDC_LOG_PANE), "连接成功！"));
    EXPECT_FALSE(IsWindowVisible(page(IDC_PROGRESS)));

    // 读取 reads the station again: what changed on it shows.
    window.Select(page(IDC_BRAND), 0);
    window.Click(page(IDC_READ));
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return page.Text(IDC_BRAND) == "BMD"; }));

    window.Click(page(IDC_OPEN_PORT));
    EXPECT_TRUE(page.WaitForText(IDC_STATUS, "端口未打开"));
    EXPECT_EQ(page.Text(IDC_CHANNEL), "");
    EXPECT_EQ(window.ComboSelection(page(IDC_SCENE)), -1);
    EXPECT_FALSE(page.Enabled(IDC_SET));
    // The import page hears of the close through the link's sink, a moment
    // after this page has drawn it.
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return IsWindowEnabled(window.Control(IDD_IMPORT_PAGE, IDC_IMPORT)) == FALSE; }));
}

// From the keyboard: the port opened with the focus on its button leaves
// the focus somewhere a second press does not close it, and it ends on the
// first setting; Tab goes through the settings from top to bottom and
// reaches 写入后校验 before 设置.
TEST(SettingsPageTest, TheKeyboardPathThroughThePage)
{
    sim::SimOptions options;
    options.values.switcherBrand = 1; // a switcher: the tally lists are off
    SStation station(options);
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    const auto focus = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(window.Main(), nullptr), &info);
        return info.hwndFocus;
    };
    page.Open(0); // a click: the button takes the focus
    ASSERT_TRUE(page.WaitForValues()) << page.Text(IDC_STATUS);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return focus() == page(IDC_CHANNEL); }))
        << "the focus is on control " << GetDlgCtrlID(focus());
    EXPECT_EQ(page.Text(IDC_OPEN_PORT), "关闭端口(&C)");

    std::vector<int> order;
    HWND dialog = window.Page(IDD_SETTINGS_PAGE);
    HWND control = page(IDC_CHANNEL);
    do {
        order.push_back(GetDlgCtrlID(control));
        control = GetNextDlgTabItem(dialog, control, FALSE);
    } while (control != nullptr && control != page(IDC_CHANNEL) && order.size() < 40);
    const std::vector<int> expected = {
        IDC_CHANNEL, IDC_PASSWORD, IDC_SCENE,         IDC_BG_SUPPRESS,
        IDC_BRAND,   IDC_MODEL,    IDC_RETURN_VOLUME, IDC_ECHO,
        IDC_POWER,   IDC_READ,     IDC_SAVE_PROFILE,  IDC_LOAD_PROFILE,
        IDC_VERIFY,  IDC_SET,      IDC_LOG_PANE,      IDC_OPEN_PORT};
    EXPECT_EQ(order, expected);
}

TEST(SettingsPageTest, SetWritesWhatThePageHoldsAndVerifies)
{
    SStation station({});
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    page.Open(0);
    ASSERT_TRUE(page.WaitForValues()) << page.Text(IDC_STATUS);

    window.SetText(page(IDC_CHANNEL), "45");
    window.Select(page(IDC_RETURN_VOLUME), 3);
    window.Select(page(IDC_POWER), 0);
    if (!window.Checked(page(IDC_VERIFY)))
        window.Click(page(IDC_VERIFY));
    window.Click(page(IDC_SET));
    ASSERT_TRUE(page.WaitForText(IDC_LOG_PANE, "校验通过")) << page.Text(IDC_LOG_PANE);
    const sim::SimValues values = station.sim->Values();
    EXPECT_EQ(values.channel, 45);
    EXPECT_EQ(values.returnVolume, 30);
    EXPECT_EQ(values.powerLevel, 0);
    EXPECT_TRUE(Has(page.Text(IDC_LOG_PANE), "配置成功！"));
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return page.Enabled(IDC_SET); }));
    EXPECT_EQ(page.Text(IDC_CHANNEL), "45");
    EXPECT_FALSE(IsWindowVisible(page(IDC_PROGRESS)));
}

TEST(SettingsPageTest, SetRefusesEditsItCannotWriteAndNamesTheField)
{
    SStation station({});
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    page.Open(0);
    ASSERT_TRUE(page.WaitForValues()) << page.Text(IDC_STATUS);
    const struct {
        const char* channel;
        const char* password;
        const char* words;
        int focus;
    } cases[] = {
        {"abc", "123", "请输入一个整数。", IDC_CHANNEL},
        {"12", "", "请输入一个整数。", IDC_PASSWORD},
        {"91", "123", "频道：请输入 2 至 90 之间的整数。", IDC_CHANNEL},
    };
    for (const auto& c : cases) {
        window.SetText(page(IDC_CHANNEL), c.channel);
        window.SetText(page(IDC_PASSWORD), c.password);
        window.Click(page(IDC_SET));
        HWND box = window.WaitForMessageBox();
        ASSERT_NE(box, nullptr) << c.channel;
        EXPECT_EQ(window.MessageBoxText(box), c.words) << c.channel;
        window.Answer(box, IDOK);
        EXPECT_TRUE(WindowDriver::WaitFor([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(window.Main(), nullptr), &info);
            return info.hwndFocus == page(c.focus);
        })) << c.channel;
    }
    EXPECT_EQ(SetLines(*station.sim), 0);
}

// 设置 and the settings it would write say why they cannot be used, in the
// page model's words, over the disabled controls; nothing once they can.
TEST(SettingsPageTest, TooltipsSayWhySetCannotBeUsed)
{
    SStation station({});
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    window.Barrier();
    const std::string closed = "请先打开基站所接的端口，再给基站上电：设置读出后才能修改和写入";
    EXPECT_FALSE(page.Enabled(IDC_SET));
    EXPECT_EQ(window.ToolTipText(IDD_SETTINGS_PAGE, IDC_SET), closed);
    EXPECT_EQ(window.ToolTipText(IDD_SETTINGS_PAGE, IDC_CHANNEL), closed);
    page.Open(0);
    ASSERT_TRUE(page.WaitForValues()) << page.Text(IDC_STATUS);
    EXPECT_EQ(window.ToolTipText(IDD_SETTINGS_PAGE, IDC_SET), "");
    EXPECT_EQ(window.ToolTipText(IDD_SETTINGS_PAGE, IDC_CHANNEL), "");
}

TEST(SettingsPageTest, ValuesAreNeverCarriedToAnotherStation)
{
    SStation first({});
    sim::SimOptions later;
    later.family = 0;
    later.values.channel = 40;
    // Long enough to look at the page before the second station answers.
    later.powerOnDelayMs = 1500;
    SStation second(later);
    WindowDriver window(WindowOn({&first, &second}));
    SettingsPage page(window);

    page.Open(0);
    ASSERT_TRUE(page.WaitForValues());
    EXPECT_EQ(page.Text(IDC_CHANNEL), "12");
    window.Click(page(IDC_OPEN_PORT));
    page.Open(1);
    window.Barrier();
    // Open, nothing read from this station yet: nothing to show or write.
    EXPECT_TRUE(Has(page.Text(IDC_STATUS), "等待基站开机")) << page.Text(IDC_STATUS);
    EXPECT_EQ(page.Text(IDC_CHANNEL), "");
    EXPECT_EQ(window.ComboSelection(page(IDC_SCENE)), -1);
    EXPECT_FALSE(page.Enabled(IDC_SET));
    EXPECT_FALSE(page.Enabled(IDC_CHANNEL));
    ASSERT_TRUE(page.WaitForValues());
    EXPECT_EQ(page.Text(IDC_CHANNEL), "40");
    EXPECT_TRUE(Has(page.Text(IDC_STATUS), "TQLX-BS")) << page.Text(IDC_STATUS);

    // The station restarts: its new banner takes the values away until they
    // have been read again.
    window.SetText(page(IDC_CHANNEL), "55");
    second.sim->Restart();
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return page.Text(IDC_CHANNEL).empty(); }, 5000));
    EXPECT_FALSE(page.Enabled(IDC_SET));
    ASSERT_TRUE(page.WaitForValues());
    EXPECT_EQ(page.Text(IDC_CHANNEL), "40");
    EXPECT_EQ(SetLines(*second.sim), 0);
}

TEST(SettingsPageTest, ClosingDuringAWriteAsksAndNoLetsItFinish)
{
    sim::SimOptions slow;
    slow.replyDelayMs = 120; // a write-down of about two seconds
    SStation station(slow);
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    page.Open(0);
    ASSERT_TRUE(page.WaitForValues());

    window.SetText(page(IDC_CHANNEL), "33");
    window.Click(page(IDC_SET));
    ASSERT_TRUE(WindowDriver::WaitFor([&] { return DialogueRunning(window.Link()); }));
    // The bar beside 设置 shows how far the write-down has come.
    EXPECT_TRUE(WindowDriver::WaitFor([&] {
        return IsWindowVisible(page(IDC_PROGRESS)) &&
               SendMessageW(page(IDC_PROGRESS), PBM_GETPOS, 0, 0) >= 1;
    }));
    EXPECT_FALSE(page.Enabled(IDC_SET));
    EXPECT_FALSE(page.Enabled(IDC_READ));
    window.Close();
    HWND box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "确定要停止并关闭吗"));
    window.Answer(box, IDNO);
    ASSERT_TRUE(page.WaitForText(IDC_LOG_PANE, "配置成功！"));
    EXPECT_EQ(station.sim->Values().channel, 33);
    EXPECT_TRUE(window.Alive());

    // A change the station does not hold asks too.
    ASSERT_TRUE(WindowDriver::WaitFor([&] { return page.Enabled(IDC_SET); }));
    window.SetText(page(IDC_CHANNEL), "34");
    window.Close();
    box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "尚未写入基站的修改"));
    window.Answer(box, IDNO);
    window.Barrier();
    EXPECT_TRUE(window.Alive());

    // Yes stops the write-down between two lines and closes: of six
    // settings changed, some are never sent.
    window.Select(page(IDC_SCENE), 4);
    window.Select(page(IDC_RETURN_VOLUME), 9);
    window.Select(page(IDC_POWER), 4);
    window.Select(page(IDC_ECHO), 0);
    window.SetText(page(IDC_PASSWORD), "999");
    const int setsBefore = SetLines(*station.sim);
    window.Click(page(IDC_SET));
    ASSERT_TRUE(WindowDriver::WaitFor([&] { return SetLines(*station.sim) > setsBefore; }));
    window.Close();
    box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    window.Answer(box, IDYES);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !window.Alive(); }));
    EXPECT_LT(SetLines(*station.sim) - setsBefore, 6);
    EXPECT_FALSE(DialogueStopRequested(window.Link()));
}

TEST(SettingsPageTest, ALostPortClosesThePageOnce)
{
    SStation station({});
    WindowDriver window(WindowOn({&station}));
    SettingsPage page(window);
    page.Open(0);
    ASSERT_TRUE(page.WaitForValues());

    station.sim->Stop(); // the adapter pulled out
    ASSERT_TRUE(page.WaitForText(IDC_STATUS, "已断开")) << page.Text(IDC_STATUS);
    EXPECT_TRUE(Has(page.Text(IDC_STATUS), "端口未打开"));
    EXPECT_EQ(page.Text(IDC_OPEN_PORT), "打开端口(&O)");
    EXPECT_EQ(page.Text(IDC_CHANNEL), "");
    EXPECT_FALSE(page.Enabled(IDC_SET));
    EXPECT_TRUE(page.Enabled(IDC_PORT_LIST));
    ASSERT_TRUE(page.WaitForText(IDC_LOG_PANE, "端口已断开："));
    // In the failure colour, among the steps that went through.
    EXPECT_EQ(window.PaneTextColour(page(IDC_LOG_PANE), "端口已断开："), kFailureTextColour);
    EXPECT_EQ(window.PaneTextColour(page(IDC_LOG_PANE), "连接成功！"), CLR_DEFAULT);
    // Said once: no second line comes while the pane catches up.
    EXPECT_FALSE(WindowDriver::WaitFor(
        [&] {
            const std::string log = page.Text(IDC_LOG_PANE);
            return log.find("端口已断开：", log.find("端口已断开：") + 1) != std::string::npos;
        },
        3 * static_cast<int>(CSettingsPage::kLogFlushMs)))
        << page.Text(IDC_LOG_PANE);
    // The port stays chosen for the next open.
    EXPECT_EQ(window.ComboSelection(page(IDC_PORT_LIST)), 0);
}

TEST(SettingsPageTest, RemembersThePortUsedLastAndVerify)
{
    SStation first({});
    SStation second({});
    for (const bool verify : {true, false}) {
        {
            WindowDriver window(WindowOn({&first, &second}), false);
            SettingsPage page(window);
            if (window.Checked(page(IDC_VERIFY)) != verify)
                window.Click(page(IDC_VERIFY));
            page.Open(1);
            ASSERT_TRUE(page.WaitForValues());
        } // closed with the port open
        WindowDriver window(WindowOn({&first, &second}), false);
        SettingsPage page(window);
        EXPECT_EQ(window.ComboSelection(page(IDC_PORT_LIST)), 1) << verify;
        EXPECT_EQ(window.Checked(page(IDC_VERIFY)), verify);
    }
}

TEST(SettingsPageTest, TypedComPortOpensWithEnterAndWrites)
{
    const char* com = std::getenv("QLXBS_TEST_STATION_COM");
    if (com == nullptr)
        GTEST_SKIP() << "QLXBS_TEST_STATION_COM names no COM port linked to a station";
    WindowDriver window(WindowOn({}));
    SettingsPage page(window);
    window.SetText(page(IDC_PORT_LIST), com);
    window.Focus(page(IDC_PORT_LIST));
    window.Key(VK_RETURN);
    ASSERT_TRUE(page.WaitForValues()) << page.Text(IDC_STATUS) << "\n" << page.Text(IDC_LOG_PANE);
    EXPECT_EQ(page.Text(IDC_CHANNEL), "61"); // as scripts/test-windows started it
    EXPECT_TRUE(Has(page.Text(IDC_STATUS), "QLX-BS"));

    window.SetText(page(IDC_CHANNEL), "62");
    if (!window.Checked(page(IDC_VERIFY)))
        window.Click(page(IDC_VERIFY));
    window.Click(page(IDC_SET));
    ASSERT_TRUE(page.WaitForText(IDC_LOG_PANE, "校验通过")) << page.Text(IDC_LOG_PANE);

    // Closed and opened again: the station's values, read anew.
    window.Click(page(IDC_OPEN_PORT));
    ASSERT_TRUE(page.WaitForText(IDC_STATUS, "端口未打开"));
    EXPECT_EQ(page.Text(IDC_PORT_LIST), com); // the typed port stays in the box
    window.Click(page(IDC_OPEN_PORT));
    ASSERT_TRUE(page.WaitForValues());
    EXPECT_EQ(page.Text(IDC_CHANNEL), "62");
}

} // namespace
} // namespace qlx::win::test
