/*
 * Lets the operator choose a script file, has it replayed into the station, and shows the progress
 * and outcome. Clicks, edits and notifications go to m_model; most of them return a reaction that
 * apply() carries out: log text, the folder to remember, a question, or work on the link. render()
 * then copies the model's view onto the widgets, so the state to show lives in the model and not
 * in the widgets. The link pointer may be null, in which case the page still logs and renders but
 * sends nothing.
 */
#include "ui/import_page.h"

#include "pages/remembered_values.h"
#include "ui/log_pane.h"
#include "ui/message_box.h"
#include "ui/page_layer.h"
#include "ui/page_text.h"
#include "ui_import_page.h"

#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/script_import.h"
#include "protocol/station_link.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>

#include <string>

namespace qlx::ui
{
namespace
{

QString chooseWithDialog(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QString(), folder, ImportPage::scriptFileFilter());
}

} // namespace

QString ImportPage::scriptFileFilter()
{
    return QtFilter(ScriptFileChooser().filters);
}

ImportPage::ImportPage(CStationLink* link, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ImportPage>()), m_link(link),
      m_chooseFile(&chooseWithDialog)
{
    m_ui->setupUi(this);
    // The fixed words, from the page layer's description.
    m_ui->importGroup->setTitle(QtCaption(EPageControl::kScriptGroup));
    m_ui->pathLabel->setText(QtCaption(EPageControl::kScriptLabel));
    m_ui->pathEdit->setToolTip(QtTip(EPageControl::kScriptPath));
    m_ui->browseButton->setText(QtCaption(EPageControl::kBrowseScript));
    m_ui->importButton->setText(QtCaption(EPageControl::kImport));
    // Progress and the last word of the replay, as on the settings page.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setAccessibleDescription(QStringLiteral("状态"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setFormat(QStringLiteral("导入 %v/%m"));
    QSizePolicy keep = m_progress->sizePolicy();
    // The hidden bar keeps its place, so the status line does not change width when a replay
    // starts or ends.
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->hide();
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_progress);
    m_ui->pageLayout->insertLayout(1, statusRow);
    connect(m_ui->browseButton, &QPushButton::clicked, this, &ImportPage::onBrowseClicked);
    connect(m_ui->importButton, &QPushButton::clicked, this, &ImportPage::onImportClicked);
    // Typing and setText() both end up here. render() may call setText() in turn, but it compares
    // first, which stops the loop once field and view agree.
    connect(m_ui->pathEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.EditPath(text.toStdString());
        render();
    });
    render();
}

ImportPage::~ImportPage() = default;

void ImportPage::handleNotification(const SNotification& note)
{
    apply(m_model.OnNotification(note));
}

void ImportPage::setImportEnabled(bool enable)
{
    // Only the port's state is handed on; whether the import button is enabled is read from the
    // model's view.
    apply(m_model.SetPortOpen(enable));
}

void ImportPage::setScriptPath(const QString& path)
{
    m_model.EditPath(path.toStdString());
    render();
}

QString ImportPage::scriptPath() const
{
    return QString::fromStdString(m_model.View().path);
}

QString ImportPage::statusText() const
{
    return QString::fromStdString(m_model.View().status);
}

// Carries out one reaction in a fixed order: log texts, folder, then either the question or the
// link work. Each path ends in render().
void ImportPage::apply(const SImportReaction& reaction)
{
    for (const std::string& text : reaction.logTexts)
        AppendToPane(m_ui->logPane, QString::fromStdString(text));
    if (reaction.rememberFolder)
        QSettings().setValue(QString::fromLatin1(kScriptFolderKey),
                             QString::fromStdString(*reaction.rememberFolder));
    if (reaction.ask) {
        const SImportQuestion& question = *reaction.ask;
        // A yes yields a new reaction, which the nested call carries out in full, its own render()
        // included. A no only redraws the page.
        if (AskQuestion(this, QString::fromStdString(question.text),
                        QString::fromStdString(question.yes), QString::fromStdString(question.no)))
            apply(m_model.ImportConfirmed());
        else
            render();
        // A reaction that asks does not reach the link itself; only the one that follows a yes
        // can.
        return;
    }
    if (m_link != nullptr)
        pages::CarryOutOnLink(reaction, *m_link);
    render();
}

void ImportPage::render()
{
    const SImportView& view = m_model.View();
    m_ui->browseButton->setEnabled(view.browseEnabled);
    m_ui->importButton->setEnabled(view.importEnabled);
    const QString why = QString::fromStdString(view.importToolTip);
    if (m_ui->importButton->toolTip() != why)
        m_ui->importButton->setToolTip(why);
    const QString path = QString::fromStdString(view.path);
    // Setting an equal text is avoided, since setText() would also move the operator's cursor to
    // the end.
    if (m_ui->pathEdit->text() != path)
        m_ui->pathEdit->setText(path);
    const QString status = QString::fromStdString(view.status);
    if (m_status->text() != status)
        m_status->setText(status);
    // A replay that did not go through is drawn as the settings page draws
    // its failures; the property lets tests find it.
    if (m_status->property("failed").toBool() != view.statusFailed) {
        m_status->setProperty("failed", view.statusFailed);
        m_status->setStyleSheet(view.statusFailed
                                    ? QStringLiteral("color: #a40000; background-color: #fde7e5;")
                                    : QString());
    }
    if (view.progressVisible) {
        // The range comes before the value, because QProgressBar ignores a value outside its
        // range: going from 3 steps to 12, a value of 5 set first would be lost. With 0 steps the
        // range is 0 to 0, which Qt draws as a busy bar.
        m_progress->setRange(0, view.steps);
        m_progress->setValue(view.step);
    }
    m_progress->setVisible(view.progressVisible);
}

void ImportPage::onBrowseClicked()
{
    // The stored folder must reach the model before BrowseFolder() is asked where the dialog
    // should open.
    m_model.SetRememberedFolder(
        QSettings().value(QString::fromLatin1(kScriptFolderKey)).toString().toStdString());
    const QString folder = QString::fromStdString(m_model.BrowseFolder());
    const QString path = m_chooseFile ? m_chooseFile(this, folder) : QString();
    // A cancelled dialog also gets here, with an empty path, and the model decides what follows.
    apply(m_model.FileChosen(path.toStdString()));
}

void ImportPage::onImportClicked()
{
    // The callback is asked at each click, so the answer is current. A page without one counts as
    // having no unwritten changes.
    apply(m_model.ImportPressed(m_link != nullptr, m_unwrittenChanges && m_unwrittenChanges()));
}

} // namespace qlx::ui
