// The production page's fixed half, described once for both windows, beside
// its controls' words in page_text.h: the tables' columns and a row's cells,
// and the file choosers' titles and filters. Each window renders the description in its
// own way (Qt's filter strings, the common dialog's pairs, column widths
// from its font or in dialog units).
#pragma once

#include "pages/page_text.h"
#include "pages/production_model.h"

#include <span>
#include <string>
#include <vector>

namespace qlx::pages
{

// The port list's headers: the port, and what its worker is doing.
std::span<const char* const> PortListHeaders();

// The results table's headers, in column order; 批次 tells the runs apart
// (the table keeps every run of the session).
std::span<const char* const> ResultHeaders();
// A row's cells, in the same order: a station never seen leaves 版本 empty,
// a station given no channel leaves 频道 empty, 结果 is "成功" or why not.
std::vector<std::string> ResultCells(const SResultRow& row);

enum class EProductionFile { kProfile, kPlan, kExport };
SFileChooserText ProductionFileChooser(EProductionFile file);

} // namespace qlx::pages
