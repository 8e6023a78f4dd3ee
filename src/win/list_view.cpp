/*
 * Fills a report-style list view and reads it back, through window messages. Text goes from UTF-8
 * to UTF-16 on the way in and back again on the way out. A column sized to the remaining width is
 * measured once by SetListColumns, so FillLastColumn has to run again after the list changes its
 * size.
 */
#include "win/list_view.h"

#include "platform/win_text.h"

#include <commctrl.h>

#include <algorithm>

namespace qlx::win
{

void SetListColumns(HWND list, HWND dialog, const std::vector<std::string>& titles,
                    const std::vector<int>& widths)
{
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    RECT client{};
    GetClientRect(list, &client);
    int used = 0;
    for (size_t k = 0; k < titles.size(); ++k) {
        // Dialog units to pixels through the page's own font and scaling.
        RECT width{0, 0, k < widths.size() ? widths[k] : 0, 0};
        MapDialogRect(dialog, &width);
        int pixels = width.right;
        // With 500 pixels of client width, 300 used and a scroll bar of 17, the column gets 183;
        // the floor of 40 keeps it visible when nothing is left. Only the columns before it count
        // as used.
        if (pixels == 0)
            pixels = std::max<int>(
                static_cast<int>(client.right) - used - GetSystemMetrics(SM_CXVSCROLL), 40);
        used += pixels;
        std::wstring title = WideFromUtf8(titles[k]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = pixels;
        column.pszText = title.data();
        column.iSubItem = static_cast<int>(k);
        SendMessageW(list, LVM_INSERTCOLUMNW, k, reinterpret_cast<LPARAM>(&column));
    }
}

void FillLastColumn(HWND list)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    if (count <= 0)
        return;
    int used = 0;
    for (int k = 0; k + 1 < count; ++k)
        used += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, k, 0));
    RECT client{};
    GetClientRect(list, &client);
    const int rest =
        std::max(static_cast<int>(client.right) - used - GetSystemMetrics(SM_CXVSCROLL), 40);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, count - 1, rest);
}

int AppendListRow(HWND list, const std::vector<std::string>& cells)
{
    const int row = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (size_t k = 0; k < cells.size(); ++k) {
        std::wstring text = WideFromUtf8(cells[k]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = static_cast<int>(k);
        item.pszText = text.data();
        // The first cell creates the row and the others fill its subitems, so the order matters.
        // LVM_INSERTITEMW wants a wparam of 0, LVM_SETITEMTEXTW the row.
        SendMessageW(list, k == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, k == 0 ? 0 : row,
                     reinterpret_cast<LPARAM>(&item));
    }
    return row;
}

std::string ListCellText(HWND list, int row, int column)
{
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    // Room for 511 characters and the NUL; a longer text comes back cut.
    item.cchTextMax = static_cast<int>(std::size(buffer));
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return Utf8FromWide(buffer);
}

} // namespace qlx::win
