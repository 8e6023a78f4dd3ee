/*
 * Shows a modal dialog built from a resource template, with a procedure that only places it and
 * closes it.
 */
#include "win/about_box.h"

#include "win/page_dialog.h"
#include "win/resource.h"
#include "win/window_place.h"

namespace qlx::win
{

namespace
{

INT_PTR CALLBACK AboutProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CentreOnOwner(hwnd);
        return TRUE; // the focus goes to 确定
    case WM_COMMAND:
        // Escape and the title bar's close button arrive as IDCANCEL, so they close the box too.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(hwnd, LOWORD(wparam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void ShowAboutBox(HWND owner)
{
    DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, &AboutProcedure, 0);
}

} // namespace qlx::win
