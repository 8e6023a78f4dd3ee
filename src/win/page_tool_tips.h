// Tooltips over a page's controls, whether the control can be used or not
// (why it cannot, or what it does). A disabled control gets no mouse
// messages, and the system finds no window but the page at its place: so each
// control has two tools with the same words, one over the control itself
// (which the tooltip subclasses while it is enabled) and one of the page's
// (subclassed too) over the control's rectangle, moved along when the page is
// laid out again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qlx::win
{

class CPageToolTips
{
public:
    // Makes the tooltip (which goes with the page's window) and the tools,
    // without words yet, over each of `ids`.
    void Create(HWND page, const std::vector<int>& ids);
    // After the page's controls moved (its WM_SIZE).
    void Place();
    // The words shown over control `id`; "" shows nothing.
    void SetText(int id, const std::string& text);

private:
    HWND m_page = nullptr;
    HWND m_tip = nullptr;
    std::vector<int> m_ids;
};

} // namespace qlx::win
