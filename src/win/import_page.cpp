#include "win/import_page.h"

#include "win/dialog_text.h"
#include "win/message_box.h"
#include "win/resource.h"
#include "win/window_messages.h"
#include "win/window_sink.h"

#include "link/worker.h"
#include "platform/win_text.h"
#include "protocol/script_import.h"

#include <commctrl.h>
#include <commdlg.h>

namespace qlx::win
{

CImportPage::~CImportPage()
{
    if (m_failedBrush != nullptr)
        DeleteObject(m_failedBrush);
}

HWND CImportPage::Create(HWND tab)
{
    LoadLogPaneClass();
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
        OnCommand(LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case kWmNotification:
        Apply(m_model.OnNotification(*WindowSink::Take(lparam)));
        return TRUE;
    case WM_TIMER:
        if (m_logQueue.OnTimer(Window(), wparam, Item(IDC_LOG_PANE)))
            return TRUE;
        break;
    case WM_SIZE:
        // The dialog manager lays the page out again on a change of scaling.
        m_toolTips.Place();
        return FALSE;
    case WM_CTLCOLORSTATIC:
        // A status line that tells of a replay that did not go through.
        if (reinterpret_cast<HWND>(lparam) == Item(IDC_STATUS) && m_shown && m_shown->statusFailed)
            return reinterpret_cast<INT_PTR>(
                FailedStatusColours(reinterpret_cast<HDC>(wparam), &m_failedBrush));
        return FALSE;
    default:
        break;
    }
    return FALSE;
}

void CImportPage::OnInit()
{
    PrepareLogPane(Item(IDC_LOG_PANE));
    ShowWindow(Item(IDC_PROGRESS), SW_HIDE);
    // Why 导入 cannot be used, from the model as it renders; what the path
    // field takes, from the page layer's description.
    m_toolTips.Create(Window(), {IDC_IMPORT, IDC_SCRIPT_PATH});
    m_toolTips.SetText(IDC_SCRIPT_PATH,
                       pages::PageControlText(pages::EPageControl::kScriptPath).tip);
    m_model.EditPath(WindowsPath(m_scriptPath));
    Render();
}

void CImportPage::OnCommand(int id, int code)
{
    if (m_rendering)
        return;
    if (id == IDC_SCRIPT_PATH && code == EN_CHANGE) {
        m_model.EditPath(ItemText(Window(), IDC_SCRIPT_PATH));
        Render();
        return;
    }
    if (code != BN_CLICKED)
        return;
    if (id == IDC_BROWSE_SCRIPT) {
        m_model.SetRememberedFolder(m_remembered.Get(pages::kScriptFolderKey));
        Apply(m_model.FileChosen(ChooseScript()));
    } else if (id == IDC_IMPORT) {
        Apply(m_model.ImportPressed(true, m_unwrittenChanges && m_unwrittenChanges()));
    }
}

void CImportPage::Apply(const pages::SImportReaction& reaction)
{
    for (const std::string& text : reaction.logTexts)
        QueueLogText(text);
    if (reaction.rememberFolder)
        m_remembered.Set(pages::kScriptFolderKey, *reaction.rememberFolder);
    if (reaction.ask) {
        const pages::SImportQuestion& question = *reaction.ask;
        if (AskWithButtons(GetAncestor(Window(), GA_ROOT), question.text,
                           {question.yes, question.no}, 1, MB_ICONWARNING) == 0)
            Apply(m_model.ImportConfirmed());
        else
            Render();
        return;
    }
    pages::CarryOutOnLink(reaction, m_link);
    Render();
}

std::string CImportPage::ChooseScript()
{
    SFileChoice file;
    const pages::SFileChooserText text = pages::ScriptFileChooser();
    file.title = WideFromUtf8(text.title);
    file.filter = FilterPairs(text.filters);
    file.folder = m_model.BrowseFolder();
    // Cancelled: "" empties the path field, as 打开 always did.
    return ChooseFileName(Window(), file);
}

void CImportPage::QueueLogText(const std::string& text)
{
    m_logQueue.Add(Window(), text);
}

void CImportPage::Render()
{
    const pages::SImportView& view = m_model.View();
    const pages::SImportView* was = m_shown ? &*m_shown : nullptr;
    HWND focusBefore = GetFocus();
    m_rendering = true;
    // The path field follows the model only where the model changed it (a
    // file chosen, demo mode's script): text the operator is typing is the
    // model's already.
    if (!was || was->path != view.path)
        RenderText(Item(IDC_SCRIPT_PATH), view.path);
    RenderEnabled(Item(IDC_BROWSE_SCRIPT), view.browseEnabled);
    RenderEnabled(Item(IDC_IMPORT), view.importEnabled);
    if (!was || was->importToolTip != view.importToolTip)
        m_toolTips.SetText(IDC_IMPORT, view.importToolTip);

    // A bar has no words of its own; steps 0 (the count of lines not known
    // yet) shows an empty bar.
    HWND bar = Item(IDC_PROGRESS);
    if (view.progressVisible) {
        SendMessageW(bar, PBM_SETRANGE32, 0, view.steps > 0 ? view.steps : 1);
        SendMessageW(bar, PBM_SETPOS, view.step, 0);
    }
    if (((GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) != 0) != view.progressVisible)
        ShowWindow(bar, view.progressVisible ? SW_SHOWNA : SW_HIDE);

    RenderText(Item(IDC_STATUS), view.status);
    const bool recolour = was && was->statusFailed != view.statusFailed;
    m_shown = view;
    if (recolour)
        InvalidateRect(Item(IDC_STATUS), nullptr, TRUE); // its colours (WM_CTLCOLORSTATIC)
    m_rendering = false;
    m_focusKeeper.AfterRender(Window(), focusBefore, view.progressVisible, Item(IDC_LOG_PANE));
}

} // namespace qlx::win
