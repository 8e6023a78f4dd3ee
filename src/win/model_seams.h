// The questions the production page of this window will ask its page model
// once it is wired to it (the settings and import pages and the close of the
// window already ask theirs). Each function below stands in for one such
// question; the page calls nothing else for these decisions. What each
// returns now is the least that keeps the window usable: no decision of the
// Qt pages is repeated here.
#pragma once

#include "link/port_discovery.h"

#include <string>
#include <vector>

namespace qlx::win::seams
{

// ---- Ports (production page) ------------------------------------------------

// The ports a page lists: `fixed` first (the demo station), then those the
// system offers now, none twice. A failed discovery leaves its text in
// *failure and lists what was found before it. Now: just that.
std::vector<SSerInfo> ListedPorts(const std::vector<SSerInfo>& fixed, std::string* failure);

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
