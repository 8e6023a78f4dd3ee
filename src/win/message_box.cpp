#include "win/message_box.h"

#include "win/dialog_text.h"

#include "pages/answer_keys.h"
#include "platform/win_text.h"

#include <algorithm>

namespace qlx::win
{

namespace
{

constexpr int kButtonIds[] = {IDYES, IDNO, IDCANCEL};

// The box being asked: its words, until the box is made. The thread's next
// dialog is the box (MessageBoxW makes it before it waits).
thread_local const std::vector<std::string>* t_buttons = nullptr;
thread_local HHOOK t_hook = nullptr;

// Renames the stock buttons and, when a word is longer than a stock button
// is wide, widens every button alike and moves them (and the box, if need
// be) so that they keep the stock spacing, right-aligned as before.
void Reword(HWND box, const std::vector<std::string>& plainWords)
{
    // Each with its access key by place: Alt with the letter answers.
    std::vector<std::string> words;
    for (size_t k = 0; k < plainWords.size() && k < std::size(kButtonIds); ++k)
        words.push_back(pages::WithAnswerKey(plainWords[k], static_cast<int>(k)));
    std::vector<HWND> buttons;
    for (size_t k = 0; k < words.size(); ++k) {
        HWND button = GetDlgItem(box, kButtonIds[k]);
        if (button == nullptr)
            return;
        SetWindowTextW(button, WideFromUtf8(words[k]).c_str());
        buttons.push_back(button);
    }
    if (buttons.empty())
        return;
    HDC dc = GetDC(buttons[0]);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(buttons[0], WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::string& word : words) {
        const std::wstring wide = WideFromUtf8(word);
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(buttons[0], dc);

    std::vector<RECT> places(buttons.size());
    for (size_t k = 0; k < buttons.size(); ++k) {
        GetWindowRect(buttons[k], &places[k]);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&places[k]), 2);
    }
    const int stock = places[0].right - places[0].left;
    const int padding = stock / 4;
    const int width = std::max(stock, widest + 2 * padding);
    if (width == stock)
        return;
    const int count = static_cast<int>(buttons.size());
    const int gap = count > 1 ? places[1].left - places[0].right : 0;
    RECT client{};
    GetClientRect(box, &client);
    const int margin = std::max(0, static_cast<int>(client.right - places.back().right));
    const int total = count * width + (count - 1) * gap;
    const int grow = std::max(0, total + 2 * margin - static_cast<int>(client.right));
    if (grow > 0) {
        RECT frame{};
        GetWindowRect(box, &frame);
        SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top,
                     frame.right - frame.left + grow, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int left = static_cast<int>(client.right) + grow - margin - total;
    for (size_t k = 0; k < buttons.size(); ++k) {
        SetWindowPos(buttons[k], nullptr, left, places[k].top, width,
                     places[k].bottom - places[k].top, SWP_NOZORDER | SWP_NOACTIVATE);
        left += width + gap;
    }
}

// After the box has laid itself out (its WM_INITDIALOG, before it shows):
// the stock words and sizes are set by then, ours replace them.
LRESULT CALLBACK RenameButtons(int code, WPARAM wparam, LPARAM lparam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && t_buttons != nullptr &&
        GetDlgItem(call->hwnd, IDYES) != nullptr) {
        const std::vector<std::string>* words = t_buttons;
        t_buttons = nullptr;
        Reword(call->hwnd, *words);
    }
    return CallNextHookEx(t_hook, code, wparam, lparam);
}

} // namespace

int AskWithButtons(HWND owner, const std::string& text, const std::vector<std::string>& buttons,
                   int defaultIndex, UINT icon)
{
    const bool three = buttons.size() > 2;
    const UINT defaults[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    const UINT defaultButton = defaults[std::clamp(defaultIndex, 0, three ? 2 : 1)];
    t_buttons = &buttons;
    t_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, RenameButtons, nullptr, GetCurrentThreadId());
    const int answer =
        MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(WindowTextUtf8(owner)).c_str(),
                    (three ? MB_YESNOCANCEL : MB_YESNO) | icon | defaultButton);
    if (t_hook != nullptr)
        UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
    t_buttons = nullptr;
    for (size_t k = 0; k < std::size(kButtonIds); ++k) {
        if (answer == kButtonIds[k])
            return static_cast<int>(k);
    }
    return three ? 2 : 1;
}

void ShowMessage(HWND owner, const std::string& text, UINT icon)
{
    MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(WindowTextUtf8(owner)).c_str(),
                MB_OK | icon);
}

} // namespace qlx::win
