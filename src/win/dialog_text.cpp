/*
 * Moves text between UTF-8 strings and UTF-16 controls, and builds the file dialog on top of that.
 * The item calls find a control by its id and hand over to the window calls, which convert through
 * WideFromUtf8 and Utf8FromWide. The render calls read a control's state first and write only a
 * difference. Nothing is kept here between calls; the failure brush stays with the caller, who
 * passes in its handle.
 */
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
    // One more than the length, since GetWindowTextW counts the closing NUL in the size it is
    // given; the resize drops it again. A text of 5 characters gets a buffer of 6 and comes back
    // as 5.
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
    // An index of -1 gives CB_ERR here, so ComboSelection's answer can be passed on without a
    // check.
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return Utf8FromWide(text);
}

// The common file dialog's filter: pairs of name and pattern, each ending in
// a NUL, the list in a second one. Every file is "*.*" here.
std::wstring FilterPairs(const std::vector<pages::SFileFilter>& filters)
{
    std::wstring list;
    for (const pages::SFileFilter& filter : filters) {
        std::string patterns = filter.patterns == std::string("*") ? "*.*" : filter.patterns;
        std::string shown = patterns;
        // The search resumes two past the match, behind the "; " just put in, or it would find the
        // same semicolon for ever. "*.a;*.b" becomes "*.a; *.b" in the shown name; the pattern
        // itself stays unspaced.
        for (size_t at = shown.find(';'); at != std::string::npos; at = shown.find(';', at + 2))
            shown.replace(at, 1, "; ");
        list += WideFromUtf8(std::string(filter.name) + " (" + shown + ")");
        list += L'\0';
        list += WideFromUtf8(patterns);
        list += L'\0';
    }
    return list + L'\0';
}

std::string ChooseFileName(HWND page, const SFileChoice& choice)
{
    const std::wstring folder = WideFromUtf8(WindowsPath(choice.folder));
    // Carries the offered name in and the chosen path out. The copy stops at MAX_PATH - 1
    // characters and writes no NUL of its own; the zeroed array supplies it.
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

HBRUSH FailedStatusColours(HDC dc, HBRUSH* brush)
{
    constexpr COLORREF kBack = RGB(0xfd, 0xe7, 0xe5);
    if (*brush == nullptr)
        *brush = CreateSolidBrush(kBack);
    SetTextColor(dc, kFailureTextColour);
    SetBkColor(dc, kBack);
    return *brush;
}

} // namespace qlx::win
