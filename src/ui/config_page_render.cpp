// The settings page: the model's view put onto the widgets. Only what
// changed is set (every notification renders), and nothing set here reports
// back to the model.
#include "ui/config_page.h"

#include "ui_config_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

namespace qlx::ui
{
namespace
{

bool sameItems(const QComboBox* combo, const std::vector<std::string>& items)
{
    if (combo->count() != static_cast<int>(items.size()))
        return false;
    for (int k = 0; k < combo->count(); ++k)
        if (combo->itemText(k) != QString::fromStdString(items[k]))
            return false;
    return true;
}

void renderList(QComboBox* combo, const std::vector<std::string>& items, int selected)
{
    const QSignalBlocker quiet(combo);
    if (!sameItems(combo, items)) {
        combo->clear();
        for (const std::string& item : items)
            combo->addItem(QString::fromStdString(item));
    }
    if (combo->currentIndex() != selected)
        combo->setCurrentIndex(selected);
}

// A control that differs from the station is drawn so that it stands out
// among the others; the property lets the tests and style sheets find it.
void setDiffers(QWidget* widget, bool differs)
{
    if (widget->property("differs").toBool() == differs)
        return;
    widget->setProperty("differs", differs);
    widget->setStyleSheet(differs ? QStringLiteral("background-color: #ffe7a3;") : QString());
}

void setEnabledAndTip(QWidget* widget, bool enabled, const QString& tip)
{
    widget->setEnabled(enabled);
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

} // namespace

QWidget* ConfigPage::controlWidget(EControl control) const
{
    switch (control) {
    case EControl::kChannel:
        return m_ui->channelEdit;
    case EControl::kPassword:
        return m_ui->passwordEdit;
    case EControl::kScene:
        return m_ui->sceneCombo;
    case EControl::kBgSuppress:
        return m_ui->bgSuppressCombo;
    case EControl::kEcho:
        return m_ui->echoCombo;
    case EControl::kReturnVolume:
        return m_ui->returnVolumeCombo;
    case EControl::kPower:
        return m_ui->powerCombo;
    case EControl::kTallyType:
        return m_ui->tallyTypeCombo;
    case EControl::kGpio:
        return m_ui->gpioCombo;
    case EControl::kBrand:
        return m_ui->brandCombo;
    case EControl::kModel:
        return m_ui->modelCombo;
    }
    return nullptr;
}

void ConfigPage::renderPortBox(const SSettingsView& view)
{
    QComboBox* box = m_ui->portCombo;
    const QSignalBlocker quiet(box);
    renderList(box, view.portItems, view.portSelected);
    const QString text = QString::fromStdString(view.portText);
    if (box->currentText() != text)
        box->setEditText(text);
    box->setEnabled(view.portChoosable);
    m_ui->refreshButton->setEnabled(view.portChoosable);
    m_ui->openButton->setText(QString::fromStdString(view.openButtonText));
}

void ConfigPage::moveFocusAfterOpen(const SSettingsView& view, bool justOpened)
{
    QWidget* focused = window()->focusWidget();
    const bool inConnectionRow = focused == nullptr || m_ui->connectionGroup->isAncestorOf(focused);
    if (justOpened && inConnectionRow) {
        // The port box is disabled now, and the focus would pass on to the
        // button that now reads 关闭端口: one more Space or Enter would close
        // the port. Until the settings have been read, the log pane holds
        // the focus (it tells how the read-back goes).
        m_focusAfterOpen = true;
        m_ui->logPane->setFocus(Qt::OtherFocusReason);
    }
    if (!view.portOpen) {
        m_focusAfterOpen = false;
        return;
    }
    if (!m_focusAfterOpen)
        return;
    // Once the settings can be changed, the first one that can takes the
    // focus, unless the operator has put it somewhere else meanwhile.
    QWidget* first = nullptr;
    for (int k = 0; k < kControlCount && first == nullptr; ++k)
        if (view.controls[k].enabled)
            first = controlWidget(static_cast<EControl>(k));
    if (first == nullptr)
        return;
    m_focusAfterOpen = false;
    if (window()->focusWidget() == m_ui->logPane) {
        first->setFocus(Qt::OtherFocusReason);
        // Selected, so that what the operator types replaces the channel the
        // station gave ("12" and "44" typed after it must not make "1244").
        if (auto* edit = qobject_cast<QLineEdit*>(first))
            edit->selectAll();
    }
}

void ConfigPage::render()
{
    const SSettingsView view = m_model.View();
    const bool justOpened = view.portOpen && !m_importEnabled;
    m_rendering = true;
    renderPortBox(view);
    for (int k = 0; k < kControlCount; ++k) {
        const SControlView& c = view.controls[k];
        QWidget* widget = controlWidget(static_cast<EControl>(k));
        const QString placeholder = QString::fromStdString(c.placeholder);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            renderList(combo, c.items, c.selected);
            if (combo->placeholderText() != placeholder)
                combo->setPlaceholderText(placeholder);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const QString text = QString::fromStdString(c.text);
            if (edit->text() != text)
                edit->setText(text);
            if (edit->placeholderText() != placeholder)
                edit->setPlaceholderText(placeholder);
        }
        setEnabledAndTip(widget, c.enabled, QString::fromStdString(c.toolTip));
        setDiffers(widget, c.marked);
    }
    setEnabledAndTip(m_ui->setButton, view.setEnabled, QString::fromStdString(view.setToolTip));
    m_readButton->setEnabled(view.readEnabled);
    m_saveProfileButton->setEnabled(view.saveProfileEnabled);
    m_loadProfileButton->setEnabled(view.loadProfileEnabled);
    if (m_verifyCheck->isChecked() != view.verifyChecked)
        m_verifyCheck->setChecked(view.verifyChecked);

    // A steps count of 0 is a busy bar: the dialogue has not said its length.
    QProgressBar* bar = m_ui->progressBar;
    if (view.progress.visible) {
        bar->setFormat(QString::fromStdString(view.progress.title) + QStringLiteral(" %v/%m"));
        bar->setRange(0, view.progress.steps);
        bar->setValue(view.progress.step);
    }
    bar->setVisible(view.progress.visible);

    // Every notification comes here: only a changed text lays the page out.
    // A label's accessible name is its text: Qt tells screen readers of the
    // change, as long as the status line is given no fixed name.
    const QString status = QString::fromStdString(view.status);
    if (m_status->text() != status)
        m_status->setText(status);
    // A failure held on the status line is drawn as one, so that it is seen
    // among the log pane's lines; the property lets tests find it.
    if (m_status->property("failed").toBool() != view.statusFailed) {
        m_status->setProperty("failed", view.statusFailed);
        m_status->setStyleSheet(view.statusFailed
                                    ? QStringLiteral("color: #a40000; background-color: #fde7e5;")
                                    : QString());
    }
    m_rendering = false;
    moveFocusAfterOpen(view, justOpened);

    if (view.portOpen != m_importEnabled) {
        m_importEnabled = view.portOpen;
        emit importEnableChanged(view.portOpen);
    }
}

QStringList ConfigPage::markedControls() const
{
    QStringList names;
    for (int k = 0; k < kControlCount; ++k) {
        QWidget* widget = controlWidget(static_cast<EControl>(k));
        if (widget->property("differs").toBool())
            names << widget->objectName();
    }
    return names;
}

} // namespace qlx::ui
