// The settings page: what the station's dialogues tell it, the settings shown
// in the controls, and the switcher catalogue.
#include "ui/config_page.h"

#include "ui_config_page.h"

#include "catalogue/tally_catalogue.h"
#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/station_link.h"

#include <algorithm>

namespace qlx::ui
{

void ConfigPage::handleNotification(const SNotification& note)
{
    switch (note.code) {
    case WM_CFG_APPENDLOG:
        appendLog(QString::fromStdString(note.text));
        break;
    case WM_CFG_GETRESULT:
        m_model.ReadBackResult(note.flag != 0);
        NotifyLog(m_link, note.flag ? "获取配置成功！\r\n" : "获取配置失败！\r\n");
        if (note.flag && m_model.ValuesShown()) {
            // The worker has written its last value before this result.
            m_stationValues = m_settings;
            // Posted, so that they come after the result line: the pane's
            // last words say what the page could not fill, and that a
            // failure is still there to be looked into.
            if (const std::string unknown =
                    UnknownControlWords(m_settings, m_model.Family(), m_model.Version());
                !unknown.empty())
                NotifyLog(m_link, "以下设置未能从基站读出，页面上留空，请选择后再按“设置”：" +
                                      unknown + "\r\n");
            if (!m_model.LastFailure().empty())
                NotifyLog(m_link, "注意：" + m_model.LastFailure() +
                                      "。页面上是其后重新读出的设置，请核对。\r\n");
            if (m_verify == EVerify::kAwaitRead)
                finishVerify();
            else
                markDiffering({});
        } else if (!note.flag) {
            m_verify = EVerify::kNone;
            clearValues();
        }
        applyModel();
        break;
    case WM_CFG_SETRESULT:
        m_model.WriteResult(note.flag != 0);
        NotifyLog(m_link, note.flag ? "配置成功！\r\n" : "配置失败！\r\n");
        if (note.flag) {
            m_stationValues = m_settings;
            markDiffering({});
        }
        if (note.flag && m_verify == EVerify::kAwaitWrite) {
            m_verify = EVerify::kAwaitRead;
            startReadBack();
        } else {
            m_verify = EVerify::kNone;
        }
        applyModel();
        break;
    case WM_CFG_SHOWSETTINGS:
        // Only values of the station connected now reach the controls.
        if (m_model.ValuesShown())
            showSettings();
        break;
    case WM_CFG_CONNECTED:
        m_model.Connected();
        applyModel();
        if (m_portOpen)
            startReadBack();
        break;
    case WM_LINK_BANNER:
        m_model.Banner(note.flag, note.step);
        m_verify = EVerify::kNone;
        clearValues();
        applyModel();
        break;
    case WM_DLG_FAILED:
        onDialogueFailed(note);
        break;
    case WM_CFG_RELOADTALLY:
        reloadCatalogue(m_link.State().family);
        break;
    case WM_DLG_STARTED:
        onDialogueStarted(note.flag);
        break;
    case WM_DLG_PROGRESS:
        onDialogueProgress(note.flag, note.step, note.steps, note.text);
        break;
    case WM_DLG_ENDED:
        onDialogueEnded(note.flag, note.step);
        break;
    case WM_LINK_LOST:
        onLinkLost(QString::fromStdString(note.text));
        break;
    default:
        break;
    }
}

void ConfigPage::startReadBack()
{
    if (StartWorker([this] { GetAllSettings(m_link, m_settings); })) {
        m_model.LaunchRequested();
        applyModel();
    }
}

void ConfigPage::showSettings()
{
    showRecord(m_settings);
    m_settings.shownBrand = m_settings.switcherBrand;
    m_settings.shownModel = m_settings.switcherModel;
    applyModel();
    m_model.StationShown(controlState());
}

void ConfigPage::showRecord(const SBsSettings& record)
{
    // A value outside what a list offers selects nothing, and so does one the
    // read-back did not read (the record may still hold another station's):
    // the operator must pick one before Set writes anything.
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (control == EControl::kBrand || control == EControl::kModel)
            continue; // the catalogue reload selects them
        if (auto* combo = qobject_cast<QComboBox*>(controlWidget(control)))
            combo->setCurrentIndex(ShownIndex(control, record, combo->count()));
    }
    m_channel = record.channel;
    m_password = record.password;
    loadEdits();
    if (!ControlKnown(EControl::kChannel, record))
        m_ui->channelEdit->clear();
    if (!ControlKnown(EControl::kPassword, record))
        m_ui->passwordEdit->clear();
}

void ConfigPage::loadCatalogue(int family)
{
    // A catalogue that cannot be read lists nothing: the brands of the file
    // read before (another family's, perhaps) must not name this station's
    // numbers. Its values are still shown and written, by number.
    const std::string path = m_options.cataloguePath(family);
    if (LoadTallyCfg(m_catalogue, path.c_str()) != 0)
        FreeTallyCfg(m_catalogue);
    TallyCopyToDisplay(m_catalogue);
}

void ConfigPage::reloadCatalogue(int family)
{
    loadCatalogue(family);
    if (!m_model.ValuesShown()) {
        fillBrandList(-1);
        clearValues();
        applyModel();
        return;
    }
    const bool brandKnown = ControlKnown(EControl::kBrand, m_settings);
    const bool modelKnown = ControlKnown(EControl::kModel, m_settings);
    fillBrandList(brandKnown ? m_settings.shownBrand : -1);
    fillModelList(brandKnown ? m_settings.shownBrand : -1, modelKnown ? m_settings.shownModel : -1);
    SelectItem(m_ui->brandCombo, brandKnown ? m_settings.shownBrand : -1);
    SelectItem(m_ui->modelCombo, modelKnown ? m_settings.shownModel : -1);
    applyModel();
    m_model.StationShown(controlState());
}

namespace
{

// An entry for a number the catalogue does not list: the station's value
// stays selectable, and the item's index stays the number written.
QString numberItem(int number)
{
    return QStringLiteral("编号 %1").arg(number);
}

// Numbers beyond what the station can be set to are not padded: such a
// value selects nothing, as any value outside its list does.
int paddedUpTo(int32_t SBsSettings::*member, int shown)
{
    const SSettingInfo* setting = FindSetting(member);
    return setting != nullptr && shown <= setting->maxValue ? shown : -1;
}

} // namespace

void ConfigPage::fillBrandList(int shownBrand)
{
    m_ui->brandCombo->clear();
    for (int slot = 0; slot < m_catalogue.ShownCount(); ++slot)
        m_ui->brandCombo->addItem(QString::fromStdString(m_catalogue.Shown(slot).name));
    const int last = paddedUpTo(&SBsSettings::switcherBrand, shownBrand);
    for (int number = m_ui->brandCombo->count(); number <= last; ++number)
        m_ui->brandCombo->addItem(numberItem(number));
}

void ConfigPage::fillModelList(int brandSlot, int shownModel)
{
    m_ui->modelCombo->clear();
    if (brandSlot < 0)
        return;
    if (brandSlot < m_catalogue.ShownCount())
        for (const STallyModel* model = m_catalogue.Shown(brandSlot).models; model;
             model = model->next)
            m_ui->modelCombo->addItem(QString::fromStdString(model->name));
    // A brand the catalogue lists without models, or does not list at all,
    // still has model 0 to write.
    const int last = std::max(paddedUpTo(&SBsSettings::switcherModel, shownModel), 0);
    for (int number = m_ui->modelCombo->count(); number <= last; ++number)
        m_ui->modelCombo->addItem(numberItem(number));
}

void ConfigPage::onBrandActivated(int brand)
{
    fillModelList(brand, 0);
    SelectItem(m_ui->modelCombo, 0);
    if (brand >= 0 && brand < m_catalogue.ShownCount() && m_catalogue.Shown(brand).models) {
        const STallyModel* first = m_catalogue.Shown(brand).models;
        SelectItem(m_ui->tallyTypeCombo, first->defTallyType);
        SelectItem(m_ui->gpioCombo, first->defGpioType);
    }
    applyModel();
}

void ConfigPage::onModelActivated(int model)
{
    // The catalogue's own numbers decide, not the positions in the lists.
    const int brand = m_ui->brandCombo->currentIndex();
    for (int slot = 0; slot < m_catalogue.BrandCount(); ++slot) {
        if (m_catalogue.Brand(slot).index != brand)
            continue;
        for (const STallyModel* entry = m_catalogue.Brand(slot).models; entry;
             entry = entry->next) {
            if (entry->index == model) {
                SelectItem(m_ui->tallyTypeCombo, entry->defTallyType);
                SelectItem(m_ui->gpioCombo, entry->defGpioType);
                return;
            }
        }
        return;
    }
}

void ConfigPage::onDialogueStarted(int kind)
{
    m_model.DialogueStarted(kind);
    if (kind == kDialogueReadBack || kind == kDialogueWriteDown || kind == kDialogueImport) {
        m_ui->progressBar->setFormat(QString::fromUtf8(DialogueWords(kind)) +
                                     QStringLiteral(" %v/%m"));
        m_ui->progressBar->setRange(0, 0);
        m_ui->progressBar->show();
    }
    applyModel();
}

void ConfigPage::onDialogueProgress(int kind, int step, int steps, const std::string& what)
{
    m_model.DialogueProgress(kind, step, steps, what);
    m_ui->progressBar->setRange(0, steps > 0 ? steps : 1);
    m_ui->progressBar->setValue(step);
    m_ui->progressBar->show();
    m_status->setText(statusText());
}

void ConfigPage::onDialogueFailed(const SNotification& note)
{
    m_model.DialogueFailed(note.flag, note.step, note.steps, note.text, note.cause);
    // The step and cause go to the pane as well: the status line shows only
    // the last one.
    appendLog(QString::fromStdString(
                  FailureWords(note.flag, note.step, note.steps, note.text, note.cause)) +
              QStringLiteral("\r\n"));
    applyModel();
}

void ConfigPage::onDialogueEnded(int kind, int linesSent)
{
    m_ui->progressBar->hide();
    // With no worker left alive nothing started here can still be on its way.
    const bool readAgain = m_model.DialogueEnded(kind, linesSent, WorkersRunning() == 0);
    if (readAgain) {
        // A replayed script may have changed anything: the page shows the
        // station's values again only after reading them.
        clearValues();
        appendLog(QStringLiteral("导入已改变基站设置，重新读取…\r\n"));
        startReadBack();
    }
    applyModel();
}

} // namespace qlx::ui
