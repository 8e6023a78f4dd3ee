// The production page (批量配置) under Wine with real qlxbs-cli.exe workers,
// one per port, against Linux simulated stations on pseudo-terminals linked
// into the prefix as COM ports (scripts/test-windows): two stations that end
// green with consecutive channels, one that reports a power level it cannot
// be set to and ends red, the summary, the close question while the run
// goes and for rows not exported, the three-button stop, the CSV export
// through the system's save dialog, the channels the green stations now
// hold, read back on the settings page, and a second run going on past the
// first's channels, stopped after the stations being written. QLXBS_TEST_PRODUCTION_COMS names the
// three ports, the red one last ("COM9,COM10,COM11"); it starts later than the others, so that the
// green ones take the first two channels. Also: the workers' command line read back by the system's
// own rules.
#include "window_driver.h"

#include "win/production_worker.h"
#include "win/resource.h"

#include "diag/log.h"
#include "link/timings.h"
#include "platform/platform.h"
#include "platform/win_text.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qlx::win::test
{
namespace
{

// A worker's start under Wine takes a second or two; a station at the
// shortened timings about as long; the red one powers on after five.
constexpr int kRunWaitMs = 60000;
constexpr int kChannelFrom = 31;

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + separator.size();
    }
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A temporary folder of this test's own.
std::string TempFolder()
{
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    // Wine reuses its small process numbers: the clock tells runs apart.
    const std::wstring folder = std::wstring(base) + L"qlxbs-production-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(GetTickCount64());
    CreateDirectoryW(folder.c_str(), nullptr);
    return Utf8FromWide(folder) + "\\";
}

bool WriteFileUtf8(const std::string& path, const std::string& bytes)
{
    std::ofstream out(PathFromUtf8(path), std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

// A worker's arguments reach its argv as they were: the system's own reading
// of a command line takes back what CommandLine wrote.
TEST(ProductionPageTest, WorkerCommandLineKeepsEveryArgumentWhole)
{
    const std::vector<std::string> arguments = {
        "write",
        "C:\\配置 文件\\profile.json", // a space and Chinese
        "C:\\log folder\\",            // a trailing backslash inside quotes
        "say \"hi\"",                  // quotes
        "a\\\\\"b",                    // backslashes before a quote
        "",                            // an empty one
        "\\\\server\\share",           // backslashes not before a quote
    };
    const std::wstring line = CommandLine(L"C:\\Program Files\\qlxbs\\qlxbs-cli.exe", arguments);
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1) << Utf8FromWide(line);
    EXPECT_EQ(Utf8FromWide(argv[0]), "C:\\Program Files\\qlxbs\\qlxbs-cli.exe");
    for (size_t k = 0; k < arguments.size(); ++k)
        EXPECT_EQ(Utf8FromWide(argv[k + 1]), arguments[k]) << Utf8FromWide(line);
    LocalFree(argv);
}

// What 开始, 停止 and the run's fields do, over them, as in the Qt window:
// over 停止 too while it cannot be used.
TEST(ProductionPageTest, TooltipsSayWhatTheRunDoes)
{
    CMainWindow::Options options;
    options.watchPorts = false;
    WindowDriver window(options);
    window.SelectTab(2);
    window.Barrier();
    EXPECT_EQ(window.ToolTipText(IDD_PRODUCTION_PAGE, IDC_PROD_START),
              "每个勾选的端口等待基站开机，写入配置后校验，然后等待下一台");
    EXPECT_TRUE(Has(window.ToolTipText(IDD_PRODUCTION_PAGE, IDC_PROD_STOP), "立即停止"));
    EXPECT_TRUE(Has(window.ToolTipText(IDD_PRODUCTION_PAGE, IDC_PROD_SKIP), "例：5,7,20-25"));
    EXPECT_TRUE(Has(window.ToolTipText(IDD_PRODUCTION_PAGE, IDC_PROD_PLAN), "频道,密码"));
}

// A port typed under the list: a name the system does not know is refused
// at once with its words; a known one (COM5, linked into the prefix by
// scripts/test-windows) is listed ticked, by 添加 or by Enter, and the
// field empties.
TEST(ProductionPageTest, APortTypedUnderTheListJoinsIt)
{
    CMainWindow::Options options;
    options.watchPorts = false;
    WindowDriver window(options);
    const auto item = [&](int id) { return window.Control(IDD_PRODUCTION_PAGE, id); };
    window.SelectTab(2);

    window.SetText(item(IDC_PROD_PORT_PATH), "COM98");
    window.Click(item(IDC_PROD_ADD_PORT));
    HWND box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "没有这个设备：COM98"))
        << window.MessageBoxText(box);
    window.Answer(box, IDOK);
    window.Barrier();
    EXPECT_EQ(window.Text(item(IDC_PROD_PORT_PATH)), "COM98") << "kept for correcting";

    const char* com = std::getenv("QLXBS_TEST_COM");
    if (com == nullptr)
        return;
    window.SetText(item(IDC_PROD_PORT_PATH), com);
    window.Focus(item(IDC_PROD_PORT_PATH));
    window.Key(VK_RETURN);
    window.Barrier();
    EXPECT_TRUE(
        WindowDriver::WaitFor([&] { return window.Text(item(IDC_PROD_PORT_PATH)).empty(); }));
    HWND list = item(IDC_PROD_PORTS);
    const std::vector<std::string> listed = window.ListColumn(list, 0);
    int rows = 0;
    for (size_t k = 0; k < listed.size(); ++k) {
        if (!Has(listed[k], com))
            continue;
        ++rows;
        const LRESULT state = SendMessageW(list, LVM_GETITEMSTATE, k, LVIS_STATEIMAGEMASK);
        EXPECT_EQ(state & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2)) << listed[k];
    }
    EXPECT_EQ(rows, 1) << "listed once, ticked";
}

TEST(ProductionPageTest, RunOverThreePortsGreenRedStopAndExport)
{
    const char* coms = std::getenv("QLXBS_TEST_PRODUCTION_COMS");
    if (coms == nullptr)
        GTEST_SKIP() << "QLXBS_TEST_PRODUCTION_COMS names no COM ports linked to stations";
    const std::vector<std::string> ports = Split(coms, ",");
    ASSERT_EQ(ports.size(), 3u) << coms;

    const std::string folder = TempFolder();
    ASSERT_TRUE(WriteFileUtf8(folder + "profile.json", "{\"sceneLevel\": 2}\n"));
    // A log of its own: 开始 looks in the day's log for the channels given
    // today, and the run's workers write there too.
    LogClose();
    LogSetFolder(folder + "log");
    std::vector<SSerInfo> stations;
    for (const std::string& com : ports)
        stations.push_back(ListedPort(com));
    CMainWindow::Options options = TestWindowOptions(stations);
    options.workerOptions = {"--fast-link"};
    WindowDriver window(options);
    const auto item = [&](int id) { return window.Control(IDD_PRODUCTION_PAGE, id); };
    window.SelectTab(2);

    // The results table shows its columns before its first row.
    HWND results = item(IDC_PROD_RESULTS);
    HWND header = reinterpret_cast<HWND>(SendMessageW(results, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 9);
    EXPECT_FALSE(IsWindowEnabled(item(IDC_PROD_EXPORT)));
    EXPECT_FALSE(IsWindowEnabled(item(IDC_PROD_STOP)));

    window.SetText(item(IDC_PROD_PROFILE), folder + "profile.json");
    window.Click(item(IDC_PROD_CHANNEL_RADIO));
    window.Barrier();
    EXPECT_TRUE(IsWindowEnabled(item(IDC_PROD_CHANNEL_START)));
    window.SetText(item(IDC_PROD_CHANNEL_START), std::to_string(kChannelFrom));
    HWND portList = item(IDC_PROD_PORTS);
    const std::vector<std::string> listed = window.ListColumn(portList, 0);
    for (const std::string& com : ports) {
        const auto at = std::find(listed.begin(), listed.end(), com);
        ASSERT_NE(at, listed.end()) << com;
        LVITEMW check{};
        check.stateMask = LVIS_STATEIMAGEMASK;
        check.state = INDEXTOSTATEIMAGEMASK(2);
        SendMessageW(portList, LVM_SETITEMSTATE, at - listed.begin(),
                     reinterpret_cast<LPARAM>(&check));
    }
    window.Click(item(IDC_PROD_START));
    window.Barrier();
    EXPECT_TRUE(IsWindowEnabled(item(IDC_PROD_STOP)));
    EXPECT_FALSE(IsWindowEnabled(item(IDC_PROD_START)));
    EXPECT_FALSE(IsWindowEnabled(item(IDC_PROD_PROFILE)));

    ASSERT_TRUE(WindowDriver::WaitFor(
        [&] { return SendMessageW(results, LVM_GETITEMCOUNT, 0, 0) >= 3; }, kRunWaitMs))
        << window.Text(item(IDC_PROD_SUMMARY)) << " / "
        << (window.WaitForMessageBox(0) ? window.MessageBoxText(window.WaitForMessageBox(0)) : "")
        << " / " << ::testing::PrintToString(window.ListColumn(portList, 1));
    const std::vector<std::string> portColumn = window.ListColumn(results, 2);
    const std::vector<std::string> channelColumn = window.ListColumn(results, 5);
    const std::vector<std::string> resultColumn = window.ListColumn(results, 8);
    std::set<int> greenChannels;
    std::map<std::string, int> channelOf;
    for (size_t row = 0; row < portColumn.size(); ++row) {
        SCOPED_TRACE(portColumn[row]);
        EXPECT_EQ(window.ListColumn(results, 0)[row], "1"); // the first run
        EXPECT_EQ(window.ListColumn(results, 3)[row], "QLX-BS");
        if (portColumn[row] == ports[2]) {
            EXPECT_TRUE(Has(resultColumn[row], "功率调节")) << resultColumn[row];
            continue;
        }
        EXPECT_EQ(resultColumn[row], "成功");
        EXPECT_EQ(window.ListColumn(results, 7)[row], "通过");
        EXPECT_TRUE(Has(window.ListColumn(results, 6)[row], "场景声等级 1→2"));
        greenChannels.insert(std::atoi(channelColumn[row].c_str()));
        channelOf[portColumn[row]] = std::atoi(channelColumn[row].c_str());
    }
    EXPECT_EQ(greenChannels, (std::set<int>{kChannelFrom, kChannelFrom + 1}));
    // A run by channels counts stations, not plan rows; the red station's
    // channel is given back and is the next one to go.
    EXPECT_EQ(window.Text(item(IDC_PROD_SUMMARY)), "已完成 3 台：成功 2 台，失败 1 台");
    EXPECT_EQ(window.Text(item(IDC_PROD_NEXT_CHANNEL)),
              "下一个频道：" + std::to_string(kChannelFrom + 2));
    EXPECT_TRUE(IsWindowEnabled(item(IDC_PROD_EXPORT)));

    // Closing while the run goes asks first; its default keeps the run.
    window.Close();
    HWND box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "批量配置正在运行")) << window.MessageBoxText(box);
    // Each button carries its access key by place.
    EXPECT_EQ(window.Text(GetDlgItem(box, IDNO)), "继续运行(&N)");
    window.Answer(box, IDNO);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(box); }));
    window.Barrier();
    ASSERT_TRUE(window.Alive());

    // 停止 asks how, in three buttons of its own words; 立即停止 ends the
    // workers waiting for their next station without a row.
    window.Click(item(IDC_PROD_STOP));
    box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "要停止批量配置吗？"));
    EXPECT_EQ(window.Text(GetDlgItem(box, IDYES)), "完成正在写入的基站后停止(&Y)");
    EXPECT_EQ(window.Text(GetDlgItem(box, IDNO)), "立即停止(&N)");
    EXPECT_EQ(window.Text(GetDlgItem(box, IDCANCEL)), "继续运行(&C)");
    // Widened to their words, side by side, inside the box.
    RECT boxArea{};
    GetWindowRect(box, &boxArea);
    LONG lastRight = boxArea.left;
    for (int id : {IDYES, IDNO, IDCANCEL}) {
        HWND button = GetDlgItem(box, id);
        RECT area{};
        GetWindowRect(button, &area);
        HDC dc = GetDC(button);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
        const std::wstring words = WideFromUtf8(window.Text(button));
        SIZE size{};
        GetTextExtentPoint32W(dc, words.c_str(), static_cast<int>(words.size()), &size);
        ReleaseDC(button, dc);
        EXPECT_GT(area.right - area.left, size.cx) << id;
        EXPECT_GE(area.left, lastRight) << id;
        EXPECT_LE(area.right, boxArea.right) << id;
        lastRight = area.right;
    }
    window.Answer(box, IDNO);
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return Has(window.Text(item(IDC_PROD_SUMMARY)), "批量配置已结束"); }, kRunWaitMs))
        << window.Text(item(IDC_PROD_SUMMARY));
    EXPECT_EQ(SendMessageW(results, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(IsWindowEnabled(item(IDC_PROD_START)));
    EXPECT_FALSE(IsWindowEnabled(item(IDC_PROD_STOP)));
    // The channel field moved on past the channels given.
    EXPECT_EQ(window.Text(item(IDC_PROD_CHANNEL_START)), std::to_string(kChannelFrom + 2));

    // Rows not exported: closing asks, and 返回 keeps the window.
    window.Close();
    box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "有 3 行还没有导出")) << window.MessageBoxText(box);
    EXPECT_EQ(window.Text(GetDlgItem(box, IDNO)), "返回(&N)");
    window.Answer(box, IDNO);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(box); }));
    window.Barrier();
    ASSERT_TRUE(window.Alive());

    // 导出 CSV… through the system's save dialog: a name typed bare gets
    // ".csv"; the file holds the model's bytes, as the Qt window writes them.
    window.Click(item(IDC_PROD_EXPORT));
    HWND save = window.WaitForDialog("导出结果");
    ASSERT_NE(save, nullptr);
    HWND name = GetDlgItem(save, cmb13);
    if (name == nullptr)
        name = GetDlgItem(save, edt1);
    ASSERT_NE(name, nullptr);
    const std::string csvPath = folder + "结果";
    window.SetText(name, csvPath);
    window.Answer(save, IDOK);
    ASSERT_TRUE(WindowDriver::WaitFor([&] { return !IsWindow(save); }));
    window.Barrier();
    std::ifstream in(PathFromUtf8(csvPath + ".csv"), std::ios::binary);
    ASSERT_TRUE(in) << csvPath << ".csv";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = Split(bytes, "\r\n");
    ASSERT_EQ(lines.size(), 5u) << bytes; // header, three rows, "" after the last CR LF
    EXPECT_EQ(lines[0],
              "\xEF\xBB\xBF批次,时间,端口,型号,固件版本,频道,修改内容,校验,结果,失败原因");
    for (size_t row = 1; row <= 3; ++row) {
        const std::string& line = lines[row];
        if (Has(line, "," + ports[2] + ",")) {
            EXPECT_TRUE(Has(line, ",失败,")) << line;
            continue;
        }
        EXPECT_TRUE(line.rfind("1,", 0) == 0) << line;
        EXPECT_TRUE(Has(line, ",QLX-BS,2334,")) << line;
        const std::string end = ",通过,成功,";
        EXPECT_TRUE(line.size() > end.size() && line.substr(line.size() - end.size()) == end)
            << line;
    }
    EXPECT_EQ(lines[4], "");
    EXPECT_FALSE(in.bad());

    // The green stations hold the channels their rows say: read back on
    // the settings page.
    window.SelectTab(0);
    HWND box0 = window.Control(IDD_SETTINGS_PAGE, IDC_PORT_LIST);
    const std::vector<std::string> settingsPorts = window.ComboItems(box0);
    for (const auto& [port, channel] : channelOf) {
        SCOPED_TRACE(port);
        const auto at = std::find(settingsPorts.begin(), settingsPorts.end(), port);
        ASSERT_NE(at, settingsPorts.end());
        window.Select(box0, static_cast<int>(at - settingsPorts.begin()));
        window.Click(window.Control(IDD_SETTINGS_PAGE, IDC_OPEN_PORT));
        HWND channelEdit = window.Control(IDD_SETTINGS_PAGE, IDC_CHANNEL);
        EXPECT_TRUE(WindowDriver::WaitFor(
            [&] {
                return !window.Text(channelEdit).empty() &&
                       IsWindowEnabled(window.Control(IDD_SETTINGS_PAGE, IDC_READ));
            },
            kRunWaitMs));
        EXPECT_EQ(window.Text(channelEdit), std::to_string(channel));
        window.Click(window.Control(IDD_SETTINGS_PAGE, IDC_OPEN_PORT));
        EXPECT_TRUE(WindowDriver::WaitFor([&] { return window.Text(channelEdit).empty(); }));
        window.Barrier();
    }

    // A second run goes on past the channels of the first, its rows below
    // those of the first; 完成正在写入的基站后停止 sends the workers
    // "finish", and those waiting for a station stop at once.
    window.SelectTab(2);
    window.Click(item(IDC_PROD_START));
    ASSERT_TRUE(WindowDriver::WaitFor(
        [&] { return SendMessageW(results, LVM_GETITEMCOUNT, 0, 0) >= 6; }, kRunWaitMs))
        << window.Text(item(IDC_PROD_SUMMARY));
    std::set<int> secondChannels;
    for (int row = 3; row < 6; ++row) {
        EXPECT_EQ(window.ListColumn(results, 0)[row], "2");
        if (window.ListColumn(results, 8)[row] == "成功")
            secondChannels.insert(std::atoi(window.ListColumn(results, 5)[row].c_str()));
    }
    EXPECT_EQ(secondChannels, (std::set<int>{kChannelFrom + 2, kChannelFrom + 3}));
    window.Click(item(IDC_PROD_STOP));
    box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    window.Answer(box, IDYES);
    EXPECT_TRUE(WindowDriver::WaitFor(
        [&] { return Has(window.Text(item(IDC_PROD_SUMMARY)), "批量配置已结束"); }, kRunWaitMs))
        << window.Text(item(IDC_PROD_SUMMARY));
    EXPECT_EQ(SendMessageW(results, LVM_GETITEMCOUNT, 0, 0), 6);

    // The second run's rows are not exported: 关闭 closes all the same.
    window.Close();
    box = window.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Has(window.MessageBoxText(box), "有 3 行还没有导出")) << window.MessageBoxText(box);
    window.Answer(box, IDYES);
    EXPECT_TRUE(WindowDriver::WaitFor([&] { return !window.Alive(); }, kRunWaitMs));
    LogClose();
    LogSetFolder("");
}

} // namespace qlx::win::test
