// A page or window built from a dialog resource: creates it, keeps the C++
// object beside the window and hands every message to OnMessage.
#pragma once

#include <windows.h>

namespace qlx::win
{

class CDialogWindow
{
public:
    CDialogWindow() = default;
    virtual ~CDialogWindow() = default;
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    HWND Window() const { return m_hwnd; }
    HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }

protected:
    // Creates the modeless dialog `templateId` of the program's resources as
    // a child of `parent` (or a top-level window when parent is nullptr).
    HWND CreateFromResource(int templateId, HWND parent);
    // The dialog procedure's body: TRUE when handled (SetWindowLongPtr
    // DWLP_MSGRESULT for a result), FALSE for the dialog manager's default.
    virtual INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    HWND m_hwnd = nullptr;
};

// The program's module, whose resources the dialogs are built from.
HINSTANCE ProgramInstance();

} // namespace qlx::win
