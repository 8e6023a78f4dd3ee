// The settings page model: the view the front end renders after each call.
#include "pages/settings_page_model.h"

#include "pages/page_text.h"

namespace qlx::pages
{

SSettingsView SettingsPageModel::View() const
{
    SSettingsView view;
    // Controls hold values only while they are this station's, and can be
    // changed only while no dialogue uses the link.
    const bool editable = SettingsEditable();
    const bool brandZero = m_controls.indices[static_cast<int>(EControl::kBrand)] == 0;
    // What the operator changed by hand is marked as a loaded profile's
    // differences are: both are on the page and not yet on the station.
    const SControlState now = ControlState();
    const bool compare = ValuesShown() && m_station.Shown().has_value();
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        SControlView& c = view.controls[k];
        c.enabled = editable && Offered(control);
        // Only brand 0 (no switcher: the 25-pin input) lets the operator pick
        // the interface and input mode; a switcher brings its own.
        if (control == EControl::kTallyType || control == EControl::kGpio)
            c.enabled = c.enabled && brandZero;
        c.toolTip = CapabilityNote(control);
        if (control == EControl::kBrand)
            c.items = m_switcher.Brands();
        else if (control == EControl::kModel)
            c.items = m_switcher.Models();
        else
            c.items = ControlItems(control);
        c.selected = control == EControl::kChannel || control == EControl::kPassword
                         ? -1
                         : m_controls.indices[k];
        if (control == EControl::kChannel)
            c.text = m_controls.channel;
        else if (control == EControl::kPassword)
            c.text = m_controls.password;
        for (const std::string& member : m_marked)
            c.marked = c.marked || ControlOfMember(member) == control;
        if (compare) {
            if (control == EControl::kChannel)
                c.marked = c.marked || now.channel != m_station.Shown()->channel;
            else if (control == EControl::kPassword)
                c.marked = c.marked || now.password != m_station.Shown()->password;
            else
                c.marked = c.marked || now.indices[k] != m_station.Shown()->indices[k];
        }
        // A setting the connected firmware does not offer shows no value:
        // what the control held came from an earlier station or a profile,
        // and a greyed number would read as this station's.
        if (m_station.Family() >= 0 && !Offered(control)) {
            c.selected = -1;
            c.text.clear();
            c.marked = false;
            c.placeholder = "不支持";
        }
    }
    view.portItems.reserve(m_portBox.Ports().size());
    for (const SSerInfo& port : m_portBox.Ports())
        view.portItems.push_back(port.displayName);
    view.portSelected = m_portBox.Index();
    view.portText = m_portBox.Text();
    view.portOpen = m_station.Port() != EPortState::kClosed;
    view.portChoosable = !view.portOpen;
    view.openButtonText =
        Caption(view.portOpen ? EPageControl::kClosePort : EPageControl::kOpenPort);
    view.setEnabled = SetEnabled();
    view.setToolTip = NotEditableWhy();
    for (SControlView& c : view.controls)
        if (!c.enabled && c.toolTip.empty())
            c.toolTip = view.setToolTip;
    view.readEnabled = ReadEnabled();
    view.saveProfileEnabled = SaveProfileEnabled();
    view.loadProfileEnabled = LoadProfileEnabled();
    view.verifyChecked = m_verify.Wanted();
    view.status = StatusText();
    view.statusFailed = !m_station.LastFailure().empty();
    view.progress = m_progress;
    return view;
}

std::string SettingsPageModel::NotEditableWhy() const
{
    if (SettingsEditable())
        return {};
    switch (m_station.Port()) {
    case EPortState::kClosed:
        return "请先打开基站所接的端口，再给基站上电：设置读出后才能修改和写入";
    case EPortState::kWaiting:
        return "等待基站开机：请给基站上电，设置读出后才能修改和写入";
    case EPortState::kLoggingIn:
        return "正在登录基站，设置读出后才能修改和写入";
    case EPortState::kConnected:
        break;
    }
    if (Busy())
        return "正在与基站通信，请等它结束";
    return "设置未能读出：请按“读取”重新读取";
}

} // namespace qlx::pages
