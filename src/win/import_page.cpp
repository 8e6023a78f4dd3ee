#include "win/import_page.h"

#include "win/dialog_text.h"
#include "win/model_seams.h"
#include "win/resource.h"
#include "win/window_messages.h"
#include "win/window_sink.h"

namespace qlx::win
{

HWND CImportPage::Create(HWND tab)
{
    return CreateFromResource(IDD_IMPORT_PAGE, tab);
}

bool CImportPage::Takes(int code)
{
    return code == WM_IMP_APPENDLOG || code == WM_IMP_ENABLE || code == WM_DLG_STARTED ||
           code == WM_DLG_ENDED || code == WM_DLG_PROGRESS || code == WM_DLG_FAILED;
}

INT_PTR CImportPage::OnMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit();
        return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wparam) == IDC_BROWSE_SCRIPT || LOWORD(wparam) == IDC_IMPORT) &&
            HIWORD(wparam) == BN_CLICKED) {
            seams::ImportCommand(LOWORD(wparam));
            ApplyState();
        }
        return TRUE;
    case kWmNotification:
        OnNotification(*WindowSink::Take(lparam));
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

void CImportPage::OnInit()
{
    SendDlgItemMessageW(Window(), IDC_LOG_PANE, EM_SETLIMITTEXT, 0, 0);
    SetItemText(Window(), IDC_SCRIPT_PATH, WindowsPath(m_scriptPath));
    ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
    ApplyState();
}

void CImportPage::OnNotification(const SNotification& note)
{
    if (note.code == WM_IMP_ENABLE)
        m_importEnabled = note.flag != 0;
    const std::string text = seams::ImportLogText(note);
    if (!text.empty())
        AppendToEdit(Item(IDC_LOG_PANE), text);
    ApplyState();
}

void CImportPage::ApplyState()
{
    // The path can be typed at any time; the buttons follow the settings
    // page's port.
    EnableWindow(Item(IDC_BROWSE_SCRIPT), m_importEnabled);
    EnableWindow(Item(IDC_IMPORT), m_importEnabled);
    const std::string status = seams::ImportStatusText();
    if (ItemText(Window(), IDC_STATUS) != status)
        SetItemText(Window(), IDC_STATUS, status);
}

} // namespace qlx::win
