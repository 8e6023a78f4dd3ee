#include "win/dialog_text.h"

#include "platform/win_text.h"

#include <commdlg.h>

namespace qlx::win
{

void SetItemText(HWND dialog, int id, const std::string& text)
{
    SetWindowTextUtf8(GetDlgItem(dialog, id), text);
}

std::string ItemText(HWND dialog, int id)
{
    return WindowTextUtf8(GetDlgItem(dialog, id));
}

void SetWindowTextUtf8(HWND window, const std::string& text)
{
    SetWindowTextW(window, WideFromUtf8(text).c_str());
}

std::string WindowTextUtf8(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return Utf8FromWide(text);
}

void RenderEnabled(HWND control, bool enabled)
{
    if ((IsWindowEnabled(control) != FALSE) != enabled)
        EnableWindow(control, enabled);
}

void RenderText(HWND control, const std::string& text)
{
    if (WindowTextUtf8(control) != text)
        SetWindowTextUtf8(control, text);
}

std::string WindowsPath(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

void FillCombo(HWND combo, const std::vector<std::string>& items)
{
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int ComboSelection(HWND combo)
{
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

std::string ComboItemText(HWND combo, int index)
{
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return Utf8FromWide(text);
}

std::string PaneText(const std::string& text)
{
    std::string pane;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
            pane += "\r\n";
            ++k;
        } else if (text[k] != '\r' && text[k] != '\n') {
            pane += text[k];
        }
    }
    return pane;
}

void AppendToEdit(HWND edit, const std::string& text)
{
    // Replacing the empty selection at the end appends; the caret there
    // scrolls the last line into view.
    const int end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, end, end);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::string ChooseFileName(HWND page, const SFileChoice& choice)
{
    const std::wstring folder = WideFromUtf8(WindowsPath(choice.folder));
    wchar_t file[MAX_PATH] = {};
    choice.fileName.copy(file, MAX_PATH - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetAncestor(page, GA_ROOT);
    dialog.lpstrFilter = choice.filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = choice.title.empty() ? nullptr : choice.title.c_str();
    dialog.lpstrDefExt = choice.suffix.empty() ? nullptr : choice.suffix.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                   (choice.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = choice.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    return chosen ? Utf8FromWide(file) : std::string();
}

void CLogPaneQueue::Add(HWND page, const std::string& text)
{
    const std::string pane = PaneText(text);
    if (pane.empty())
        return;
    if (m_pending.empty())
        SetTimer(page, m_timer, kFlushMs, nullptr);
    m_pending += pane;
}

bool CLogPaneQueue::OnTimer(HWND page, WPARAM timer, HWND pane)
{
    if (timer != m_timer)
        return false;
    KillTimer(page, m_timer);
    AppendToEdit(pane, m_pending);
    m_pending.clear();
    return true;
}

HBRUSH FailedStatusColours(HDC dc, HBRUSH* brush)
{
    constexpr COLORREF kText = RGB(0xa4, 0x00, 0x00);
    constexpr COLORREF kBack = RGB(0xfd, 0xe7, 0xe5);
    if (*brush == nullptr)
        *brush = CreateSolidBrush(kBack);
    SetTextColor(dc, kText);
    SetBkColor(dc, kBack);
    return *brush;
}

} // namespace qlx::win
