/*
 * Registers a pair of tooltip tools for each listed control, keeps the page-owned one aligned with
 * the control and gives both the same text. Create must run once the controls exist; until it has
 * made the tooltip window, Place and SetText return at once. Later calls find a tool again by its
 * page handle and uId, so the two helpers must build the same identity every time.
 */
#include "win/page_tool_tips.h"

#include "win/page_dialog.h"

#include "platform/win_text.h"

#include <commctrl.h>

namespace qlx::win
{

namespace
{

// The page's tool over the rectangle of control `id`.
TTTOOLINFOW Tool(HWND page, int id)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = page;
    tool.uId = static_cast<UINT_PTR>(id);
    return tool;
}

// The tool that is control `id` itself.
TTTOOLINFOW ControlTool(HWND page, int id)
{
    // No rectangle is set: with TTF_IDISHWND, uId is a window handle and the tooltip uses that
    // window's own area.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    tool.hwnd = page;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, id));
    return tool;
}

} // namespace

void CPageToolTips::Create(HWND page, const std::vector<int>& ids)
{
    m_page = page;
    m_tip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, ProgramInstance(), nullptr);
    if (m_tip == nullptr)
        return;
    m_ids = ids;
    for (int id : m_ids) {
        for (TTTOOLINFOW tool : {Tool(m_page, id), ControlTool(m_page, id)}) {
            tool.lpszText = const_cast<wchar_t*>(L"");
            SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    // The reasons can be long: they wrap rather than run off the screen.
    SendMessageW(m_tip, TTM_SETMAXTIPWIDTH, 0, 400);
    // The page's tools were added with an empty rectangle and would catch no mouse position until
    // this sets it.
    Place();
}

void CPageToolTips::Place()
{
    if (m_tip == nullptr)
        return;
    for (int id : m_ids) {
        TTTOOLINFOW tool = Tool(m_page, id);
        GetWindowRect(GetDlgItem(m_page, id), &tool.rect);
        // Tool rectangles are in the page's client coordinates, whereas GetWindowRect gives screen
        // ones.
        MapWindowPoints(nullptr, m_page, reinterpret_cast<POINT*>(&tool.rect), 2);
        SendMessageW(m_tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void CPageToolTips::SetText(int id, const std::string& text)
{
    if (m_tip == nullptr)
        return;
    std::wstring words = WideFromUtf8(text);
    for (TTTOOLINFOW tool : {Tool(m_page, id), ControlTool(m_page, id)}) {
        tool.lpszText = words.data();
        SendMessageW(m_tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

} // namespace qlx::win
