// The settings page: what the station's dialogues tell it, the settings shown
// in the controls, verify after write, and the switcher catalogue.
#include "win/settings_page.h"

#include "win/dialog_text.h"
#include "win/resource.h"
#include "win/settings_controls.h"

#include "link/worker.h"
#include "protocol/dialogue.h"

namespace qlx::win
{

namespace
{

// Selects item `index` of `combo`, or no item when the list has no such item.
void SelectItem(HWND combo, int index)
{
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    SendMessageW(combo, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
}

} // namespace

void CSettingsPage::OnNotification(const SNotification& note)
{
    QueueLogText(seams::SettingsLogLine(note));
    m_progress = seams::DialogueProgress(note, m_progress);
    switch (note.code) {
    case WM_CFG_GETRESULT:
        OnReadBackResult(note.flag != 0);
        break;
    case WM_CFG_SETRESULT:
        OnWriteResult(note.flag != 0);
        break;
    case WM_CFG_SHOWSETTINGS:
        // Only values of the station connected now reach the controls.
        if (m_model.ValuesShown())
            ShowSettings();
        break;
    case WM_CFG_CONNECTED:
        m_model.Connected();
        if (m_portOpen)
            StartReadBack();
        break;
    case WM_LINK_BANNER:
        m_model.Banner(note.flag, note.step);
        m_verify = EVerify::kNone;
        ClearValues();
        break;
    case WM_DLG_FAILED:
        m_model.DialogueFailed(note.flag, note.step, note.steps, note.text, note.cause);
        break;
    case WM_CFG_RELOADTALLY:
        ReloadCatalogue(m_link.State().family);
        break;
    case WM_DLG_STARTED:
        m_model.DialogueStarted(note.flag);
        break;
    case WM_DLG_PROGRESS:
        m_model.DialogueProgress(note.flag, note.step, note.steps, note.text);
        break;
    case WM_DLG_ENDED:
        // With no worker left alive nothing started here can still be on
        // its way.
        if (m_model.DialogueEnded(note.flag, note.step, WorkersRunning() == 0)) {
            // A replayed script may have changed anything: the page shows
            // the station's values again only after reading them.
            ClearValues();
            AppendLog("导入已改变基站设置，重新读取…\r\n");
            StartReadBack();
        }
        break;
    case WM_LINK_LOST:
        OnLinkLost(note.text);
        break;
    default:
        break;
    }
    ApplyModel();
}

void CSettingsPage::OnReadBackResult(bool ok)
{
    m_model.ReadBackResult(ok);
    // Through the link: the log file gets them too, and they come after
    // the result in the pane.
    for (const std::string& text : seams::ReadBackResultLines(ok, m_model, m_settings))
        NotifyLog(m_link, text);
    if (ok && m_model.ValuesShown()) {
        // The worker has written its last value before this result.
        m_stationValues = m_settings;
        if (m_verify == EVerify::kAwaitRead)
            FinishVerify();
    } else if (!ok) {
        m_verify = EVerify::kNone;
        ClearValues();
    }
}

void CSettingsPage::OnWriteResult(bool ok)
{
    m_model.WriteResult(ok);
    NotifyLog(m_link, seams::WriteResultLine(ok));
    if (ok)
        m_stationValues = m_settings;
    if (ok && m_verify == EVerify::kAwaitWrite) {
        m_verify = EVerify::kAwaitRead;
        StartReadBack();
    } else {
        m_verify = EVerify::kNone;
    }
}

void CSettingsPage::FinishVerify()
{
    m_verify = EVerify::kNone;
    std::vector<std::string> differing;
    for (const std::string& text :
         seams::VerifyLines(m_written, m_settings, m_model.Family(), m_model.Version(), &differing))
        AppendLog(text);
}

void CSettingsPage::ShowSettings()
{
    ShowRecord(m_settings);
    m_settings.shownBrand = m_settings.switcherBrand;
    m_settings.shownModel = m_settings.switcherModel;
    ApplyModel();
    m_model.StationShown(ControlState());
}

void CSettingsPage::ShowRecord(const SBsSettings& record)
{
    // A value outside what a list offers selects nothing, and so does one the
    // read-back did not read: the operator must pick one before 设置.
    for (const SControlOf& entry : kSettingControls) {
        switch (entry.control) {
        case ui::EControl::kBrand:
        case ui::EControl::kModel:
            break; // the catalogue reload selects them
        case ui::EControl::kChannel:
            SetItemText(Window(), entry.id,
                        ui::ControlKnown(entry.control, record) ? std::to_string(record.channel)
                                                                : "");
            break;
        case ui::EControl::kPassword:
            SetItemText(Window(), entry.id,
                        ui::ControlKnown(entry.control, record) ? std::to_string(record.password)
                                                                : "");
            break;
        default: {
            HWND combo = Item(entry.id);
            const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            SelectItem(combo, ui::ShownIndex(entry.control, record, count));
            break;
        }
        }
    }
}

void CSettingsPage::LoadCatalogue(int family)
{
    // A catalogue that cannot be read lists nothing: the brands of the file
    // read before (another family's, perhaps) must not name this station's
    // numbers. Its values are still shown and written, by number.
    const std::string path = m_options.cataloguePath(family);
    if (LoadTallyCfg(m_catalogue, path.c_str()) != 0)
        FreeTallyCfg(m_catalogue);
    TallyCopyToDisplay(m_catalogue);
}

void CSettingsPage::ReloadCatalogue(int family)
{
    LoadCatalogue(family);
    if (!m_model.ValuesShown()) {
        FillBrandList(-1);
        ClearValues();
        return;
    }
    const bool brandKnown = ui::ControlKnown(ui::EControl::kBrand, m_settings);
    const bool modelKnown = ui::ControlKnown(ui::EControl::kModel, m_settings);
    FillBrandList(brandKnown ? m_settings.shownBrand : -1);
    FillModelList(brandKnown ? m_settings.shownBrand : -1, modelKnown ? m_settings.shownModel : -1);
    SelectItem(Item(IDC_BRAND), brandKnown ? m_settings.shownBrand : -1);
    SelectItem(Item(IDC_MODEL), modelKnown ? m_settings.shownModel : -1);
    ApplyModel();
    m_model.StationShown(ControlState());
}

void CSettingsPage::FillBrandList(int shownBrand)
{
    FillCombo(Item(IDC_BRAND), seams::BrandItems(m_catalogue, shownBrand));
}

void CSettingsPage::FillModelList(int brandSlot, int shownModel)
{
    FillCombo(Item(IDC_MODEL), seams::ModelItems(m_catalogue, brandSlot, shownModel));
}

void CSettingsPage::OnBrandChosen()
{
    const int brand = ComboSelection(Item(IDC_BRAND));
    FillModelList(brand, 0);
    SelectItem(Item(IDC_MODEL), 0);
    int tallyType = 0;
    int gpioType = 0;
    if (seams::ModelDefaults(m_catalogue, brand, -1, &tallyType, &gpioType)) {
        SelectItem(Item(IDC_TALLY_TYPE), tallyType);
        SelectItem(Item(IDC_GPIO), gpioType);
    }
}

void CSettingsPage::OnModelChosen()
{
    int tallyType = 0;
    int gpioType = 0;
    if (seams::ModelDefaults(m_catalogue, ComboSelection(Item(IDC_BRAND)),
                             ComboSelection(Item(IDC_MODEL)), &tallyType, &gpioType)) {
        SelectItem(Item(IDC_TALLY_TYPE), tallyType);
        SelectItem(Item(IDC_GPIO), gpioType);
    }
}

} // namespace qlx::win
