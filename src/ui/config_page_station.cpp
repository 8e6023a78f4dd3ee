// The settings page: what the station's dialogues tell it, the settings shown
// in the controls, and the switcher catalogue.
#include "ui/config_page.h"

#include "ui_config_page.h"

#include "catalogue/tally_catalogue.h"
#include "link/worker.h"
#include "protocol/link_state.h"

namespace qlx::ui
{

void ConfigPage::handleNotification(const SNotification& note)
{
    switch (note.code) {
    case WM_CFG_APPENDLOG:
        appendLog(QString::fromStdString(note.text));
        break;
    case WM_CFG_GETRESULT:
        onResultOutsideDialogue();
        NotifyLog(note.flag ? "获取配置成功！\r\n" : "获取配置失败！\r\n");
        break;
    case WM_CFG_SETRESULT:
        onResultOutsideDialogue();
        NotifyLog(note.flag ? "配置成功！\r\n" : "配置失败！\r\n");
        break;
    case WM_CFG_SHOWSETTINGS:
        showSettings();
        break;
    case WM_CFG_CONNECTED:
        startReadBack();
        break;
    case WM_CFG_RELOADTALLY:
        reloadCatalogue(g_linkState.family.load());
        break;
    case WM_DLG_STARTED:
        onDialogueStarted(note.flag);
        break;
    case WM_DLG_PROGRESS:
        onDialogueProgress(note.flag, note.step, note.steps);
        break;
    case WM_DLG_ENDED:
        onDialogueEnded(note.flag);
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
    if (StartWorker(&GetAllSettings, &m_settings, 0)) {
        ++m_launchesPending;
        updateBusyControls();
    }
}

void ConfigPage::showSettings()
{
    SelectItem(m_ui->bgSuppressCombo,
               m_settings.bgSuppressOn == 0 ? 0 : m_settings.bgSuppressLevel);
    m_channel = m_settings.channel;
    SelectItem(m_ui->sceneCombo, m_settings.sceneLevel);
    m_password = m_settings.password;
    SelectItem(m_ui->echoCombo, m_settings.echoCancel);
    SelectItem(m_ui->returnVolumeCombo, m_settings.returnVolume / 10);
    SelectItem(m_ui->powerCombo, m_settings.powerLevel);
    SelectItem(m_ui->tallyTypeCombo, m_settings.tallyType);
    SelectItem(m_ui->gpioCombo, m_settings.gpioType);
    m_settings.shownBrand = m_settings.switcherBrand;
    m_settings.shownModel = m_settings.switcherModel;

    // What the station's firmware does not offer stays greyed; a closed page
    // keeps every settings control disabled.
    const bool open = m_portOpen != 0;
    m_ui->returnVolumeCombo->setEnabled(open && HasReturnVolume());
    m_ui->echoCombo->setEnabled(open && HasEchoCancel());
    loadEdits();
}

void ConfigPage::reloadCatalogue(int family)
{
    const std::string path = m_options.cataloguePath(family);
    LoadTallyCfg(path.c_str());
    TallyCopyToDisplay();

    m_ui->brandCombo->clear();
    for (int slot = 0; slot < g_tallyShownCount; ++slot)
        m_ui->brandCombo->addItem(QString::fromStdString(g_tallyShown[slot].name));
    fillModelList(m_settings.shownBrand);
    SelectItem(m_ui->brandCombo, m_settings.shownBrand);
    SelectItem(m_ui->modelCombo, m_settings.shownModel);
    setTallyListsEnabled(m_settings.shownBrand == 0);
}

void ConfigPage::fillModelList(int brandSlot)
{
    m_ui->modelCombo->clear();
    if (brandSlot < 0 || brandSlot >= g_tallyShownCount)
        return;
    for (const STallyModel* model = g_tallyShown[brandSlot].models; model; model = model->next)
        m_ui->modelCombo->addItem(QString::fromStdString(model->name));
}

void ConfigPage::onBrandActivated(int brand)
{
    fillModelList(brand);
    SelectItem(m_ui->modelCombo, 0);
    if (brand >= 0 && brand < g_tallyShownCount && g_tallyShown[brand].models) {
        const STallyModel* first = g_tallyShown[brand].models;
        SelectItem(m_ui->tallyTypeCombo, first->defTallyType);
        SelectItem(m_ui->gpioCombo, first->defGpioType);
    }
    setTallyListsEnabled(brand == 0);
}

void ConfigPage::onModelActivated(int model)
{
    // The catalogue's own numbers decide, not the positions in the lists.
    const int brand = m_ui->brandCombo->currentIndex();
    for (int slot = 0; slot < g_tallyBrandCount; ++slot) {
        if (g_tallyBrands[slot].index != brand)
            continue;
        for (const STallyModel* entry = g_tallyBrands[slot].models; entry; entry = entry->next) {
            if (entry->index == model) {
                SelectItem(m_ui->tallyTypeCombo, entry->defTallyType);
                SelectItem(m_ui->gpioCombo, entry->defGpioType);
                return;
            }
        }
        return;
    }
}

void ConfigPage::setTallyListsEnabled(bool enable)
{
    // Only brand 0 (no switcher: the 25-pin input) lets the operator pick the
    // interface and input mode; a switcher brings its own.
    const bool open = m_portOpen != 0;
    m_ui->tallyTypeCombo->setEnabled(open && enable);
    m_ui->gpioCombo->setEnabled(open && enable);
}

void ConfigPage::onDialogueStarted(int kind)
{
    ++m_dialoguesRunning;
    if ((kind == kDialogueReadBack || kind == kDialogueWriteDown) && m_launchesPending > 0)
        --m_launchesPending;
    if (kind == kDialogueReadBack || kind == kDialogueWriteDown) {
        m_ui->progressBar->setFormat(kind == kDialogueReadBack ? QStringLiteral("读取 %v/%m")
                                                               : QStringLiteral("写入 %v/%m"));
        m_ui->progressBar->setRange(0, 0);
        m_ui->progressBar->show();
    }
    updateBusyControls();
}

void ConfigPage::onDialogueProgress(int kind, int step, int steps)
{
    if (kind != kDialogueReadBack && kind != kDialogueWriteDown)
        return;
    m_ui->progressBar->setRange(0, steps > 0 ? steps : 1);
    m_ui->progressBar->setValue(step);
    m_ui->progressBar->show();
}

void ConfigPage::onDialogueEnded(int kind)
{
    if (m_dialoguesRunning > 0)
        --m_dialoguesRunning;
    if (kind == kDialogueReadBack || kind == kDialogueWriteDown)
        m_ui->progressBar->hide();
    // With no worker left alive nothing started here can still be on its way.
    if (m_dialoguesRunning == 0 && WorkersRunning() == 0)
        m_launchesPending = 0;
    updateBusyControls();
}

void ConfigPage::onResultOutsideDialogue()
{
    // A read-back or write-down that finds no station logged in answers at
    // once, without ever taking the link: its launch is over.
    if (m_dialoguesRunning == 0 && m_launchesPending > 0) {
        --m_launchesPending;
        updateBusyControls();
    }
}

} // namespace qlx::ui
