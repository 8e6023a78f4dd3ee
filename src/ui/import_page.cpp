#include "ui/import_page.h"

#include "ui/log_pane.h"
#include "ui_import_page.h"

#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/script_import.h"
#include "protocol/station_link.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>

#include <string>

namespace qlx::ui
{
namespace
{

const QString kScriptFolderKey = QStringLiteral("import/folder");

QString chooseWithDialog(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QString(), folder, ImportPage::scriptFileFilter());
}

} // namespace

QString ImportPage::scriptFileFilter()
{
    return QStringLiteral("对讲机配置文件 (*.txt);;所有文件 (*.*)");
}

ImportPage::ImportPage(CStationLink* link, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ImportPage>()), m_link(link),
      m_chooseFile(&chooseWithDialog)
{
    m_ui->setupUi(this);
    // Progress and the last word of the replay, as on the settings page.
    m_status = new QLabel(QStringLiteral("空闲"), this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setFormat(QStringLiteral("导入 %v/%m"));
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->hide();
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_progress);
    m_ui->pageLayout->insertLayout(1, statusRow);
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
        if (note.flag == kDialogueImport) {
            m_status->setText(QStringLiteral("正在导入…"));
            m_progress->setRange(0, 0);
            m_progress->show();
        }
        updateButtons();
        break;
    case WM_DLG_PROGRESS:
        if (note.flag == kDialogueImport) {
            m_status->setText(
                QStringLiteral("正在") +
                QString::fromStdString(StepWords(note.flag, note.step, note.steps, note.text)));
            m_progress->setRange(0, note.steps > 0 ? note.steps : 1);
            m_progress->setValue(note.step);
            m_progress->show();
        }
        break;
    case WM_DLG_FAILED:
        if (note.flag == kDialogueImport)
            m_status->setText(QString::fromStdString(
                FailureWords(note.flag, note.step, note.steps, note.text, note.cause)));
        break;
    case WM_DLG_ENDED:
        if (m_dialoguesRunning > 0)
            --m_dialoguesRunning;
        if (note.flag == kDialogueImport) {
            m_progress->hide();
            if (m_status->text().startsWith(QStringLiteral("正在")))
                m_status->setText(QStringLiteral("导入结束：共发送 %1 行").arg(note.step));
        }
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

QString ImportPage::statusText() const
{
    return m_status->text();
}

void ImportPage::updateButtons()
{
    // Choosing a script needs no station; replaying it does.
    m_ui->browseButton->setEnabled(true);
    m_ui->importButton->setEnabled(m_enabled && m_dialoguesRunning == 0);
}

void ImportPage::onBrowseClicked()
{
    QString folder = QSettings().value(kScriptFolderKey).toString();
    const QString path = m_chooseFile ? m_chooseFile(this, folder) : QString();
    m_ui->pathEdit->setText(path);
    if (!path.isEmpty())
        QSettings().setValue(kScriptFolderKey, QFileInfo(path).absolutePath());
}

void ImportPage::onImportClicked()
{
    if (m_link == nullptr)
        return;
    // The replay owns its copy of the path: a second press cannot change the
    // path of a replay that is still waiting for the link.
    CStationLink* link = m_link;
    StartWorker(
        [link, path = m_ui->pathEdit->text().toStdString()] { ImportScript(*link, path.c_str()); });
}

} // namespace qlx::ui
