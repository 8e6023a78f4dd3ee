#include "ui/import_page.h"

#include "ui/log_pane.h"
#include "ui_import_page.h"

#include "link/worker.h"
#include "protocol/script_import.h"

#include <QFileDialog>

#include <string>

namespace qlx::ui
{
namespace
{

QString chooseWithDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        ImportPage::scriptFileFilter());
}

} // namespace

QString ImportPage::scriptFileFilter()
{
    return QStringLiteral("对讲机配置文件 (*.txt);;所有文件 (*.*)");
}

ImportPage::ImportPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ImportPage>()), m_chooseFile(&chooseWithDialog)
{
    m_ui->setupUi(this);
    connect(m_ui->browseButton, &QPushButton::clicked, this, &ImportPage::onBrowseClicked);
    connect(m_ui->importButton, &QPushButton::clicked, this, &ImportPage::onImportClicked);
    updateButtons();
}

ImportPage::~ImportPage() = default;

void ImportPage::handleNotification(const SNotification& note)
{
    switch (note.code) {
    case WM_IMP_APPENDLOG:
        AppendToPane(m_ui->logPane, QString::fromStdString(note.text));
        break;
    case WM_IMP_ENABLE:
        setImportEnabled(note.flag != 0);
        break;
    case WM_DLG_STARTED:
        ++m_dialoguesRunning;
        updateButtons();
        break;
    case WM_DLG_ENDED:
        if (m_dialoguesRunning > 0)
            --m_dialoguesRunning;
        updateButtons();
        break;
    default:
        break;
    }
}

void ImportPage::setImportEnabled(bool enable)
{
    m_enabled = enable;
    updateButtons();
}

void ImportPage::setScriptPath(const QString& path)
{
    m_ui->pathEdit->setText(path);
}

QString ImportPage::scriptPath() const
{
    return m_ui->pathEdit->text();
}

void ImportPage::updateButtons()
{
    const bool usable = m_enabled && m_dialoguesRunning == 0;
    m_ui->browseButton->setEnabled(usable);
    m_ui->importButton->setEnabled(usable);
}

void ImportPage::onBrowseClicked()
{
    m_ui->pathEdit->setText(m_chooseFile ? m_chooseFile(this) : QString());
}

void ImportPage::onImportClicked()
{
    // The replay owns its copy of the path: a second press cannot change the
    // path of a replay that is still waiting for the link.
    auto* path = new std::string(m_ui->pathEdit->text().toStdString());
    if (!StartWorker(&ImportScriptOwned, path, 0))
        delete path;
}

} // namespace qlx::ui
