// The settings page: the model's view put onto the controls. Only what
// changed in the view since the last render is set: every notification
// renders, an edit control is slow to set under Wine, and a choice the
// operator has made but whose notice is still queued must not be put back.
// Nothing set here reports back to the model.
#include "win/settings_page.h"

#include "platform/win_text.h"
#include "win/dialog_text.h"
#include "win/resource.h"
#include "win/settings_controls.h"
#include "win/window_messages.h"

#include <commctrl.h>

namespace qlx::win
{

namespace
{

void RenderList(HWND combo, const std::vector<std::string>& items, int selected)
{
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    bool same = count == static_cast<int>(items.size());
    for (int k = 0; same && k < count; ++k)
        same = ComboItemText(combo, k) == items[k];
    if (!same)
        FillCombo(combo, items);
    if (ComboSelection(combo) != selected)
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The import page's buttons follow the port open here.
void PostImportEnable(CStationLink& link, bool enable)
{
    SNotification note;
    note.code = WM_IMP_ENABLE;
    note.flag = enable ? 1 : 0;
    NotifyPost(link, std::move(note));
}

} // namespace

void CSettingsPage::RenderPortBox(const pages::SSettingsView& view)
{
    HWND box = Item(IDC_PORT_LIST);
    const pages::SSettingsView* was = m_shown ? &*m_shown : nullptr;
    if (!was || was->portItems != view.portItems || was->portSelected != view.portSelected ||
        was->portText != view.portText) {
        RenderList(box, view.portItems, view.portSelected);
        // A typed path (no entry chosen) stays in the box's edit.
        RenderText(box, view.portText);
    }
    RenderEnabled(box, view.portChoosable);
    RenderEnabled(Item(IDC_REFRESH), view.portChoosable);
    // Two access keys, so that pressing Alt+O twice never closes the port
    // it has just opened.
    RenderText(Item(IDC_OPEN_PORT), view.openButtonText);
}

void CSettingsPage::Render()
{
    const pages::SSettingsView view = m_model.View();
    HWND focusBefore = GetFocus();
    m_rendering = true;
    RenderPortBox(view);
    for (const SControlOf& entry : kSettingControls) {
        const int k = static_cast<int>(entry.control);
        const pages::SControlView& c = view.controls[k];
        const pages::SControlView* was = m_shown ? &m_shown->controls[k] : nullptr;
        HWND control = Item(entry.id);
        const bool edit = entry.control == pages::EControl::kChannel ||
                          entry.control == pages::EControl::kPassword;
        if (!was || was->text != c.text || was->items != c.items || was->selected != c.selected) {
            if (edit)
                RenderText(control, c.text);
            else
                RenderList(control, c.items, c.selected);
        }
        // "不支持" in place of a value the firmware does not offer: the cue
        // banner the system draws in an empty control.
        if (!was || was->placeholder != c.placeholder) {
            const std::wstring cue = WideFromUtf8(c.placeholder);
            SendMessageW(control, edit ? EM_SETCUEBANNER : CB_SETCUEBANNER, edit ? TRUE : 0,
                         reinterpret_cast<LPARAM>(cue.c_str()));
        }
        RenderEnabled(control, c.enabled);
        if (!was || was->toolTip != c.toolTip)
            m_toolTips.SetText(entry.id, c.toolTip);
        if (was && was->marked != c.marked)
            InvalidateRect(control, nullptr, TRUE); // its colour (WM_CTLCOLOREDIT)
    }
    RenderEnabled(Item(IDC_SET), view.setEnabled);
    if (!m_shown || m_shown->setToolTip != view.setToolTip)
        m_toolTips.SetText(IDC_SET, view.setToolTip);
    RenderEnabled(Item(IDC_READ), view.readEnabled);
    RenderEnabled(Item(IDC_SAVE_PROFILE), view.saveProfileEnabled);
    RenderEnabled(Item(IDC_LOAD_PROFILE), view.loadProfileEnabled);
    if ((IsDlgButtonChecked(Window(), IDC_VERIFY) == BST_CHECKED) != view.verifyChecked)
        CheckDlgButton(Window(), IDC_VERIFY, view.verifyChecked ? BST_CHECKED : BST_UNCHECKED);

    // A bar has no words of its own: steps 0 (the dialogue has not said its
    // length yet) shows an empty bar.
    HWND bar = Item(IDC_PROGRESS);
    if (view.progress.visible) {
        SendMessageW(bar, PBM_SETRANGE32, 0, view.progress.steps > 0 ? view.progress.steps : 1);
        SendMessageW(bar, PBM_SETPOS, view.progress.step, 0);
    }
    if (((GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) != 0) != view.progress.visible)
        ShowWindow(bar, view.progress.visible ? SW_SHOWNA : SW_HIDE);

    RenderText(Item(IDC_STATUS), view.status);
    const bool recolour = !m_shown || m_shown->statusFailed != view.statusFailed;
    m_rendering = false;
    m_shown = view;
    if (recolour)
        InvalidateRect(Item(IDC_STATUS), nullptr, TRUE); // its colours (WM_CTLCOLORSTATIC)
    // After an open, the focus goes on from the log pane to the first
    // setting once it can be edited, unless the operator moved it meanwhile.
    if (m_focusToSettings &&
        (!view.portOpen || view.controls[static_cast<int>(pages::EControl::kChannel)].enabled)) {
        m_focusToSettings = false;
        if (view.portOpen && GetFocus() == Item(IDC_LOG_PANE))
            SendMessageW(GetAncestor(Window(), GA_ROOT), WM_NEXTDLGCTL,
                         reinterpret_cast<WPARAM>(Item(IDC_CHANNEL)), TRUE);
    }

    m_focusKeeper.AfterRender(Window(), focusBefore, m_model.Busy(), Item(IDC_LOG_PANE));

    if (view.portOpen != m_importEnabled) {
        m_importEnabled = view.portOpen;
        PostImportEnable(m_link, view.portOpen);
    }
}

} // namespace qlx::win
