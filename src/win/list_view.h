// Report-style list views: columns, rows of UTF-8 cells, check boxes.
// User-interface thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qlx::win
{

// Replaces the columns; `widths` in dialog units, one per title (the last
// one takes what is left when 0).
void SetListColumns(HWND list, HWND dialog, const std::vector<std::string>& titles,
                    const std::vector<int>& widths);
// The last column takes what the others leave of the list's width (after
// the list was resized), room for a scroll bar kept.
void FillLastColumn(HWND list);
// Appends a row; returns its index.
int AppendListRow(HWND list, const std::vector<std::string>& cells);
std::string ListCellText(HWND list, int row, int column);

} // namespace qlx::win
