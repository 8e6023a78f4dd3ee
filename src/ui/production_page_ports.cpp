// The production page's port table: the ports listed (the model merges the
// fixed, the discovered and those serving a run), their checks and their
// status column.
#include "ui/production_page.h"

#include "ui/production_worker.h"
#include "ui_production_page.h"

#include "diag/log.h"

#include <QTimer>

namespace qlx::ui
{

void ProductionPage::setHeldPortQuery(std::function<QString()> query)
{
    m_heldPort = std::move(query);
    updatePortStatus();
}

void ProductionPage::heldPortChanged()
{
    updatePortStatus();
}

QString ProductionPage::heldPort() const
{
    // With no query installed the path is empty, which stands for no held port.
    return m_heldPort ? m_heldPort() : QString();
}

void ProductionPage::onPortMonitor()
{
    // Starting the single-shot timer again restarts its wait, so a burst of adapter changes leads
    // to one refill, kPortListSettleMs after the last of them.
    m_portSettle->start();
}

// Needs the worker pool for ServedPaths, so the constructor makes the pool before its first call
// here.
void ProductionPage::fillPortList()
{
    std::vector<SSerInfo> found;
    // A failed discovery is logged and no more: the fixed ports and those serving a run still go
    // to the model.
    try {
        if (m_options.listSystemPorts)
            ListComPorts(found);
    } catch (const PortDiscoveryError& error) {
        LogPrint(kLogDebug, "%s", error.what());
    }
    m_model.FillPorts(m_options.fixedPorts, found, m_workers->ServedPaths());
    renderPortList();
}

// A port no listing shows (a by-id link, a device the driver does not
// announce) typed in, as on the settings page.
void ProductionPage::onAddPort()
{
    const std::string text = m_ui->portPathEdit->text().toStdString();
    // A refused path stays in the field, selected, so that the operator can correct or overtype
    // it.
    if (const std::optional<SProductionMessage> problem =
            m_model.AddTypedPort(text, PortDevicePresent(text))) {
        showMessage(*problem);
        m_ui->portPathEdit->setFocus();
        m_ui->portPathEdit->selectAll();
        return;
    }
    m_ui->portPathEdit->clear();
    renderPortList();
}

void ProductionPage::renderPortList()
{
    const std::vector<SPortChoice>& ports = m_model.Ports();
    // Setting the cells would emit itemChanged, whose handler writes checks back through CheckPort
    // while this loop still reads the model's list by reference. The block holds to the end of the
    // function.
    const QSignalBlocker block(m_ui->portTable);
    m_ui->portTable->setRowCount(static_cast<int>(ports.size()));
    for (size_t k = 0; k < ports.size(); ++k) {
        const SPortChoice& entry = ports[k];
        const QString path = QString::fromStdString(entry.info.path);
        auto* item = new QTableWidgetItem(QString::fromStdString(
            entry.info.displayName.empty() ? entry.info.path : entry.info.displayName));
        // The path is the row's key for the check handler and the lookups below; the visible text
        // may be a display name instead.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
        m_ui->portTable->setItem(static_cast<int>(k), 0, item);
        // The status cell must exist before updatePortStatus runs, which uses it without a null
        // test.
        m_ui->portTable->setItem(static_cast<int>(k), 1, new QTableWidgetItem);
    }
    updatePortStatus();
    // New items carry Qt's default flags; applyState replaces them with the ones that fit the
    // current run state.
    applyState();
}

bool ProductionPage::choosePort(const QString& path, bool checked)
{
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        QTableWidgetItem* item = m_ui->portTable->item(row, 0);
        if (item->data(Qt::UserRole).toString() == path) {
            // Changing the item, not the model, takes the same path as an operator's click:
            // itemChanged passes the new state to CheckPort.
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

QString ProductionPage::portStatus(const QString& path) const
{
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        if (m_ui->portTable->item(row, 0)->data(Qt::UserRole).toString() == path)
            return m_ui->portTable->item(row, 1)->text();
    }
    return {};
}

// Writes column 1 alone; the itemChanged handler acts on column 0, so refreshing a status never
// alters the model's checks.
void ProductionPage::updatePortStatus()
{
    const std::string held = heldPort().toStdString();
    const auto workerError = [this](const std::string& name) {
        return m_workers->WorkerError(name);
    };
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        const std::string path =
            m_ui->portTable->item(row, 0)->data(Qt::UserRole).toString().toStdString();
        const SPortStatus status = m_model.PortStatus(path, held, workerError);
        QTableWidgetItem* item = m_ui->portTable->item(row, 1);
        const QString text = QString::fromStdString(status.text);
        if (item->text() != text)
            item->setText(text);
        item->setToolTip(QString::fromStdString(status.tip));
    }
}

} // namespace qlx::ui
