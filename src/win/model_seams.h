// The questions the import and production pages of this window will ask
// their page models once they are wired to them (the settings page and the
// close of the window already ask theirs). Each function below stands in for
// one such question; the pages call nothing else for these decisions. What
// each returns now is the least that keeps the window usable: no decision of
// the Qt pages is repeated here.
#pragma once

#include "link/port_discovery.h"
#include "protocol/notify.h"

#include <string>
#include <vector>

namespace qlx::win::seams
{

// ---- Ports (production page) ------------------------------------------------

// The ports a page lists: `fixed` first (the demo station), then those the
// system offers now, none twice. A failed discovery leaves its text in
// *failure and lists what was found before it. Now: just that.
std::vector<SSerInfo> ListedPorts(const std::vector<SSerInfo>& fixed, std::string* failure);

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
