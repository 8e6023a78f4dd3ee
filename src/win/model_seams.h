// The questions this window will ask the page models once they hold the
// answers. Each function below stands in for one such question; the pages
// call nothing else for these decisions, so that wiring the models in is a
// change of this file and its callers' one line each. What each returns now
// is the least that keeps the window usable: no decision of the Qt pages is
// repeated here.
#pragma once

#include "link/port_discovery.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"

#include <string>
#include <vector>

namespace qlx::ui
{
class SettingsPageModel;
}

namespace qlx::win::seams
{

// ---- Main window ------------------------------------------------------------

// Whether closing now needs the operator's word (a dialogue with the station
// on `link` or a production run is under way), and the question to ask. Now:
// asks while a dialogue runs.
struct SCloseQuestion {
    bool ask = false;
    std::string text;
};
SCloseQuestion CloseQuestion(const CStationLink& link);

// The window's link to its station: attach the pages' sink when the window
// opens; close it, ending what still runs, and remove the sink before the
// pages go (no Post() after that).
void AttachStationLink(CStationLink& link, INotifySink& sink);
void CloseStationLinkForExit(CStationLink& link);

// ---- Ports (both pages) ------------------------------------------------------

// The ports a page lists: `fixed` first (the demo station), then those the
// system offers now, none twice. A failed discovery leaves its text in
// *failure and lists what was found before it. Now: just that.
std::vector<SSerInfo> ListedPorts(const std::vector<SSerInfo>& fixed, std::string* failure);

// ---- Settings page (常规设置) --------------------------------------------------

// Which entry to select after the port list was filled, given the port
// selected before (its path, "" at start-up). Now: that port if still
// listed, else the first.
int PortToSelect(const std::vector<SSerInfo>& ports, const std::string& selectedPath);

// What a press of a settings page button does (打开端口/关闭端口, 设置,
// 读取, 保存配置…, 载入配置…, 写入后校验, a brand or model chosen). Now:
// nothing.
void SettingsCommand(ui::SettingsPageModel& model, int controlId);

// What the settings page does with a core notification beyond the model's
// state, and the line its log pane gets for it ("" for none). Now: the text
// of WM_CFG_APPENDLOG after the time of day.
std::string SettingsLogLine(const SNotification& note);

// How far the running dialogue has come, for the progress bar: step and
// steps, steps 0 when none runs. Now: none runs.
struct SProgress {
    int step = 0;
    int steps = 0;
};
SProgress DialogueProgress(const ui::SettingsPageModel& model);

// ---- Import page (导入配置) -----------------------------------------------------

// What a press of 打开 or 导入 does. Now: nothing.
void ImportCommand(int controlId);
// The import page's status line. Now: empty.
std::string ImportStatusText();
// The text its log pane gets for a notification ("" for none). Now: the
// text of WM_IMP_APPENDLOG as it came.
std::string ImportLogText(const SNotification& note);

// ---- Production page (批量配置) ------------------------------------------------

// The column titles of the port list and of the results table.
std::vector<std::string> ProductionPortColumns();
std::vector<std::string> ProductionResultColumns();
// The status column's words for a port before any run. Now: empty.
std::string ProductionPortStatus(const SSerInfo& port);
// What a press of a production page button does (刷新, 选择…, 开始, 停止,
// 导出 CSV…, an override chosen). Now: nothing.
void ProductionCommand(int controlId);

} // namespace qlx::win::seams
