#include "win/page_dialog.h"

namespace qlx::win
{

HINSTANCE ProgramInstance()
{
    return GetModuleHandleW(nullptr);
}

HWND CDialogWindow::CreateFromResource(int templateId, HWND parent)
{
    return CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(templateId), parent, &Procedure,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<CDialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialogWindow*>(lparam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
        self->m_hwnd = hwnd;
    }
    if (self == nullptr)
        return FALSE; // messages before WM_INITDIALOG (WM_SETFONT)
    // A multi-line edit that is handed Escape closes its parent, here a page.
    // The log panes leave Escape to the dialog manager (their
    // WM_GETDLGCODE), so none should; should any control of a page still
    // close it, that is the window's Escape, as anywhere else on the page,
    // and never a page gone from its window.
    if (message == WM_CLOSE && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) != 0) {
        PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    const INT_PTR result = self->OnMessage(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->m_hwnd = nullptr;
    }
    return result;
}

} // namespace qlx::win
