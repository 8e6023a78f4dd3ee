// The production page's results: a row per station served, green or red,
// kept across the runs of the session, the end of a run, and the export as
// CSV.
#include "ui/production_page.h"

#include "pages/production_page_text.h"
#include "ui/message_box.h"
#include "ui_production_page.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFile>
#include <QTableWidgetItem>
#include <QTimer>

namespace qlx::ui
{
namespace
{

const QColor kGreen(0xc8, 0xf0, 0xc8);
const QColor kRed(0xf8, 0xc4, 0xc4);

} // namespace

// The new row goes below the last one, so the table keeps the order of arrival, while
// finished.index only finds the result in the model; at() throws if that index is out of range.
void ProductionPage::showRow(const SFinishedRow& finished)
{
    const SResultRow& row = m_model.Results().at(finished.index);
    const int at = m_ui->resultsTable->rowCount();
    m_ui->resultsTable->insertRow(at);
    const std::vector<std::string> cells = ResultCells(row);
    const QBrush background(row.ok ? kGreen : kRed);
    for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
        auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
        item->setBackground(background);
        // The text colour is fixed because the backgrounds are pale whatever the desktop theme; a
        // dark theme's light text would be unreadable on them.
        item->setForeground(QBrush(Qt::black));
        item->setToolTip(item->text());
        m_ui->resultsTable->setItem(at, column, item);
    }
    m_ui->resultsTable->scrollToBottom();
    applyState();

    // One beep sounds at once even when beeps is 0 or 1. With 3, two more follow at one and two
    // times kBeepSpacingMs, without blocking the window.
    QApplication::beep();
    for (int beep = 1; beep < finished.beeps; ++beep)
        QTimer::singleShot(ProductionPageModel::kBeepSpacingMs * beep, this,
                           [] { QApplication::beep(); });
}

bool ProductionPage::exportCsv(const QString& path)
{
    const std::string csv = m_model.Csv();
    QFile file(path);
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.flush()) {
        ShowMessage(this, QMessageBox::Warning,
                    QString::fromStdString(ProductionPageModel::ExportFailedWords(
                        path.toStdString(), file.errorString().toStdString())));
        return false;
    }
    // Reached only once the whole text is written; after a failure the model still counts the
    // results as not exported.
    m_model.Exported();
    return true;
}

void ProductionPage::onExportButton()
{
    const QString path = chooseInRememberedFolder(EChooser::kExport);
    if (!path.isEmpty())
        exportCsv(path);
}

} // namespace qlx::ui
