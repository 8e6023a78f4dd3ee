// The production page itself: its widgets, what the operator sets up, 开始
// and 停止. Every decision is the model's (ProductionPageModel); the page
// maps its answers onto widgets, message boxes and the worker pool
// (production_page_workers.cpp).
#include "ui/production_page.h"

#include "ui/page_text.h"

#include "pages/production_page_text.h"
#include "ui/access_keys.h"
#include "ui/message_box.h"
#include "ui/production_worker.h"
#include "ui_production_page.h"

#include "diag/log.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpacerItem>
#include <QTimer>

namespace qlx::ui
{
namespace
{

const QString kFolderKey = QStringLiteral("production/folder");
const QString kProfileKey = QStringLiteral("production/profile");

QString chooseWithDialog(QWidget* parent, ProductionPage::EChooser what, const QString& folder)
{
    const EProductionFile file =
        what == ProductionPage::EChooser::kProfile ? EProductionFile::kProfile
        : what == ProductionPage::EChooser::kPlan  ? EProductionFile::kPlan
                                                   : EProductionFile::kExport;
    const SFileChooserText text = ProductionFileChooser(file);
    const QString title = QString::fromUtf8(text.title);
    if (file != EProductionFile::kExport)
        return QFileDialog::getOpenFileName(parent, title, folder, QtFilter(text.filters));
    const QString path =
        QFileDialog::getSaveFileName(parent, title,
                                     QDir(folder).filePath(QString::fromStdString(
                                         ProductionPageModel::ExportFileName(std::time(nullptr)))),
                                     QtFilter(text.filters));
    return QString::fromStdString(ProductionPageModel::ExportPath(path.toStdString()));
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Asks the model's question the way it says: a yes/no question or a
// choice. Returns the index of the button chosen.
int ask(QWidget* parent, const SProductionQuestion& question)
{
    if (question.choice) {
        QStringList buttons;
        for (const std::string& button : question.buttons)
            buttons << fromStd(button);
        return AskChoice(parent, fromStd(question.text), buttons, question.defaultIndex,
                         question.escapeIndex);
    }
    return AskQuestion(parent, fromStd(question.text), fromStd(question.buttons.at(0)),
                       fromStd(question.buttons.at(1)))
               ? 0
               : 1;
}

} // namespace

ProductionPage::ProductionPage(Options options, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ProductionPage>()), m_options(std::move(options))
{
    m_ui->setupUi(this);
    m_chooseFile = &chooseWithDialog;
    makeWorkerPool();

    showDescribedTexts();
    QStringList portHeaders;
    for (const char* header : PortListHeaders())
        portHeaders << QString::fromUtf8(header);
    m_ui->portTable->setHorizontalHeaderLabels(portHeaders);
    m_ui->portTable->verticalHeader()->hide();
    m_ui->portTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_ui->portTable->horizontalHeader()->setStretchLastSection(true);
    m_ui->portTable->setWordWrap(false);
    // Tab leaves the tables for the next control, as everywhere else on the
    // page; the arrow keys move within them. With Tab moving from cell to
    // cell the keyboard could not get past the port list.
    m_ui->portTable->setTabKeyNavigation(false);
    m_ui->resultsTable->setTabKeyNavigation(false);
    const int rowHeight = fontMetrics().height() + 8;
    m_ui->portTable->verticalHeader()->setDefaultSectionSize(rowHeight);
    // On a wide screen the port list keeps the width of its names and
    // states; the profile's paths get the room.
    m_ui->portGroup->setMaximumWidth(kPortListMaxWidthPx);
    // Names for screen readers where no label stands beside the control.
    m_ui->portTable->setAccessibleName(QStringLiteral("端口"));
    m_ui->resultsTable->setAccessibleName(QStringLiteral("结果"));
    m_ui->channelStartSpin->setAccessibleName(QStringLiteral("起始频道"));
    m_ui->planEdit->setAccessibleName(QStringLiteral("计划文件"));
    m_ui->profileButton->setAccessibleDescription(QStringLiteral("选择配置文件"));
    m_ui->planButton->setAccessibleDescription(QStringLiteral("选择计划文件"));
    m_ui->summaryLabel->setAccessibleDescription(QStringLiteral("状态"));

    // 批次 tells the runs apart: the table keeps every run of the session,
    // so that 开始 never throws away results that were not exported.
    QStringList headers;
    for (const char* header : ResultHeaders())
        headers << QString::fromUtf8(header);
    m_ui->resultsTable->setColumnCount(static_cast<int>(headers.size()));
    m_ui->resultsTable->setHorizontalHeaderLabels(headers);
    m_ui->resultsTable->verticalHeader()->hide();
    QHeaderView* header = m_ui->resultsTable->horizontalHeader();
    // The short columns fit their header and their texts; before the first
    // row each is as wide as its header, so every header reads in full.
    for (int column = 0; column < 6; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // What changed and the verify get room for their usual texts (the
    // operator can widen them); why a row is red takes what is left, so that
    // on a wide screen the short columns stay together on the left.
    const QFontMetrics metrics = header->fontMetrics();
    header->setSectionResizeMode(6, QHeaderView::Interactive);
    header->resizeSection(6,
                          metrics.horizontalAdvance(QStringLiteral("频道 12→21、场景声等级 1→2")));
    header->setSectionResizeMode(7, QHeaderView::Interactive);
    header->resizeSection(7, metrics.horizontalAdvance(QStringLiteral("不一致 1 项：频道")));
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(metrics.horizontalAdvance(QStringLiteral("批次")) + 16);
    m_ui->resultsTable->setWordWrap(false);
    m_ui->resultsTable->verticalHeader()->setDefaultSectionSize(rowHeight);

    // The controls keep their places whatever is chosen: the line that says
    // the next channel keeps its room while it says nothing, and the rows sit
    // at the top of the group with the room it has to spare below them, so
    // that a click aimed at a control never lands where it was a moment ago.
    QSizePolicy keep = m_ui->nextChannelLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ui->nextChannelLabel->setSizePolicy(keep);
    // As tall as a row of fields, which its words (a Chinese font's glyphs
    // among the digits) never exceed.
    m_ui->nextChannelLabel->setMinimumHeight(m_ui->skipEdit->sizeHint().height());
    m_ui->profileLayout->addItem(
        new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
        m_ui->profileLayout->rowCount(), 0, 1, m_ui->profileLayout->columnCount());
    m_ui->channelStartSpin->setRange(SettingInfo(ESetting::kChannel).minValue,
                                     ProductionPageModel::kLastChannel);

    // Every edit goes to the model as it happens: 开始 reads no widget.
    m_model.SetChannelStart(m_ui->channelStartSpin->value());
    connect(m_ui->profileEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.SetProfilePath(text.toStdString()); });
    connect(m_ui->planEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.SetPlanPath(text.toStdString()); });
    connect(m_ui->skipEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.SetSkipText(text.toStdString());
        applyState();
    });
    connect(m_ui->channelStartSpin, &QSpinBox::valueChanged, this, [this](int value) {
        m_model.SetChannelStart(value);
        applyState();
    });
    const auto overrideChosen = [this] {
        m_model.SetOverride(m_ui->channelRadio->isChecked() ? EOverride::kChannels
                            : m_ui->planRadio->isChecked()  ? EOverride::kPlan
                                                            : EOverride::kNone);
        applyState();
    };
    for (QRadioButton* radio : {m_ui->noOverrideRadio, m_ui->channelRadio, m_ui->planRadio})
        connect(radio, &QRadioButton::toggled, this, overrideChosen);
    connect(m_ui->portTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            m_model.CheckPort(item->data(Qt::UserRole).toString().toStdString(),
                              item->checkState() == Qt::Checked);
    });
    m_ui->profileEdit->setText(QSettings().value(kProfileKey).toString());

    connect(m_ui->refreshButton, &QPushButton::clicked, this, &ProductionPage::fillPortList);
    connect(m_ui->addPortButton, &QPushButton::clicked, this, &ProductionPage::onAddPort);
    connect(m_ui->portPathEdit, &QLineEdit::returnPressed, this, &ProductionPage::onAddPort);
    connect(m_ui->profileButton, &QPushButton::clicked, this, &ProductionPage::onProfileButton);
    connect(m_ui->planButton, &QPushButton::clicked, this, &ProductionPage::onPlanButton);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &ProductionPage::onExportButton);
    connect(m_ui->startButton, &QPushButton::clicked, this, [this] { start(); });
    connect(m_ui->stopButton, &QPushButton::clicked, this, &ProductionPage::onStopButton);

    fillPortList();
    m_portSettle = new QTimer(this);
    m_portSettle->setSingleShot(true);
    m_portSettle->setInterval(kPortListSettleMs);
    connect(m_portSettle, &QTimer::timeout, this, &ProductionPage::fillPortList);
    if (m_options.watchPorts) {
        m_monitor = std::make_unique<PortMonitor>([this] {
            QMetaObject::invokeMethod(this, &ProductionPage::onPortMonitor, Qt::QueuedConnection);
        });
    }
    applyState();
}

// The page's fixed words, as the page layer describes them; the form holds
// the layout alone.
void ProductionPage::showDescribedTexts()
{
    m_ui->portGroup->setTitle(QtCaption(EPageControl::kPortsGroup));
    m_ui->profileGroup->setTitle(QtCaption(EPageControl::kOverrideGroup));
    const struct {
        QWidget* widget;
        EPageControl control;
    } described[] = {
        {m_ui->portPathEdit, EPageControl::kPortPath},
        {m_ui->addPortButton, EPageControl::kAddPort},
        {m_ui->refreshButton, EPageControl::kRefresh},
        {m_ui->profileLabel, EPageControl::kProfileLabel},
        {m_ui->profileEdit, EPageControl::kProfilePath},
        {m_ui->profileButton, EPageControl::kBrowseProfile},
        {m_ui->noOverrideRadio, EPageControl::kNoOverride},
        {m_ui->channelRadio, EPageControl::kChannelFrom},
        {m_ui->skipLabel, EPageControl::kSkipLabel},
        {m_ui->skipEdit, EPageControl::kSkip},
        {m_ui->nextChannelLabel, EPageControl::kNextChannel},
        {m_ui->planRadio, EPageControl::kPlanRadio},
        {m_ui->planEdit, EPageControl::kPlanPath},
        {m_ui->planButton, EPageControl::kBrowsePlan},
        {m_ui->startButton, EPageControl::kStart},
        {m_ui->stopButton, EPageControl::kStop},
        {m_ui->exportButton, EPageControl::kExport},
    };
    for (const auto& d : described) {
        d.widget->setToolTip(QtTip(d.control));
        const QString caption = QtCaption(d.control);
        if (auto* button = qobject_cast<QAbstractButton*>(d.widget))
            button->setText(caption);
        else if (auto* edit = qobject_cast<QLineEdit*>(d.widget))
            edit->setPlaceholderText(QString::fromStdString(Hint(d.control)));
        else if (auto* label = qobject_cast<QLabel*>(d.widget); label && !caption.isEmpty())
            label->setText(caption); // 下一台 words are the model's, shown as the run goes
    }
}

ProductionPage::~ProductionPage()
{
    m_monitor.reset();
    if (running())
        stopAndWait(kStopWaitMs);
    m_workers.reset();
}

void ProductionPage::applyState()
{
    const bool busy = running();
    const SProductionControls controls = m_model.Controls(busy);
    m_ui->startButton->setEnabled(controls.startEnabled);
    m_ui->stopButton->setEnabled(controls.stopEnabled);
    m_ui->stopButton->setText(
        WithAccessKey(fromStd(controls.stopText), PageControlText(EPageControl::kStop).key));
    m_ui->refreshButton->setEnabled(true);
    m_ui->portTable->setEnabled(true);
    // A port typed in joins the next run, like a check in the list.
    m_ui->portPathEdit->setEnabled(controls.portsCheckable);
    m_ui->addPortButton->setEnabled(controls.portsCheckable);
    const Qt::ItemFlags flags =
        controls.portsCheckable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled;
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        QTableWidgetItem* item = m_ui->portTable->item(row, 0);
        if (item->flags() != flags) {
            const QSignalBlocker block(m_ui->portTable);
            item->setFlags(flags);
        }
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(m_ui->profileEdit), static_cast<QWidget*>(m_ui->profileButton),
          static_cast<QWidget*>(m_ui->noOverrideRadio), static_cast<QWidget*>(m_ui->channelRadio),
          static_cast<QWidget*>(m_ui->planRadio)})
        widget->setEnabled(controls.setupEnabled);
    m_ui->channelStartSpin->setEnabled(controls.channelFields);
    m_ui->skipEdit->setEnabled(controls.channelFields);
    m_ui->skipLabel->setEnabled(controls.channelFields);
    m_ui->planEdit->setEnabled(controls.planFields);
    m_ui->planButton->setEnabled(controls.planFields);
    m_ui->exportButton->setEnabled(controls.exportEnabled);
    if (m_ui->channelStartSpin->value() != m_model.ChannelStart()) {
        const QSignalBlocker block(m_ui->channelStartSpin);
        m_ui->channelStartSpin->setValue(m_model.ChannelStart());
    }
    const QString next = fromStd(controls.nextChannel);
    if (m_ui->nextChannelLabel->text() != next)
        m_ui->nextChannelLabel->setText(next);
    m_ui->nextChannelLabel->setVisible(!next.isEmpty());
}

void ProductionPage::showMessage(const SProductionMessage& message)
{
    ShowMessage(this,
                message.kind == SProductionMessage::kCritical ? QMessageBox::Critical
                                                              : QMessageBox::Warning,
                fromStd(message.text));
    if (message.focusSkip)
        m_ui->skipEdit->setFocus(Qt::OtherFocusReason);
}

bool ProductionPage::start()
{
    if (running())
        return false;
    SStartOrder order = m_model.PrepareStart(
        heldPort().toStdString(), m_options.workerProgram.toStdString(),
        [this](const SProductionQuestion& question) { return ask(this, question); });
    if (order.message)
        showMessage(*order.message);
    if (!order.start)
        return false;
    QSettings().setValue(kProfileKey, QString::fromStdString(m_model.ProfileToRemember()));
    std::vector<std::string> options;
    for (const QString& option : m_options.workerOptions)
        options.push_back(option.toStdString());
    m_workers->Start(std::move(*order.start), order.program, options, LogFolder());
    emit runningChanged(true);
    return true;
}

void ProductionPage::stop()
{
    m_workers->StopNow();
    applyState();
}

void ProductionPage::finishThenStop()
{
    m_workers->FinishThenStop();
    applyState();
}

void ProductionPage::onStopButton()
{
    const std::optional<SProductionQuestion> question = m_model.StopQuestion(running());
    if (!question)
        return;
    switch (m_model.StopAnswered(ask(this, *question))) {
    case EStopAction::kFinishThenStop:
        finishThenStop();
        break;
    case EStopAction::kStopNow:
        stop();
        break;
    case EStopAction::kNone:
        break;
    }
}

QString ProductionPage::chooseInRememberedFolder(EChooser kind)
{
    m_model.SetRememberedFolder(QSettings().value(kFolderKey).toString().toStdString());
    const QString path = m_chooseFile(this, kind, fromStd(m_model.Folder()));
    if (!path.isEmpty())
        QSettings().setValue(kFolderKey, fromStd(m_model.FileChosen(path.toStdString())));
    return path;
}

void ProductionPage::onProfileButton()
{
    const QString path = chooseInRememberedFolder(EChooser::kProfile);
    if (path.isEmpty())
        return;
    m_ui->profileEdit->setText(path);
    if (const std::optional<SProductionMessage> problem = m_model.ProfileChosen(path.toStdString()))
        showMessage(*problem);
}

void ProductionPage::onPlanButton()
{
    const QString path = chooseInRememberedFolder(EChooser::kPlan);
    if (path.isEmpty())
        return;
    m_ui->planEdit->setText(path);
    if (const std::optional<SProductionMessage> problem = m_model.PlanChosen(path.toStdString()))
        showMessage(*problem);
}

} // namespace qlx::ui
