#include "ui/production_page.h"

#include "ui/message_box.h"
#include "ui/production_worker.h"
#include "ui_production_page.h"

#include "diag/log.h"
#include "station_profile/channels.h"
#include "station_profile/profile.h"
#include "ui/model/problem_words.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidgetItem>
#include <QTime>
#include <QTimer>

namespace qlx::ui
{
namespace
{

const QColor kGreen(0xc8, 0xf0, 0xc8);
const QColor kRed(0xf8, 0xc4, 0xc4);
const QString kFolderKey = QStringLiteral("production/folder");

QString chooseWithDialog(QWidget* parent, ProductionPage::EChooser what, const QString& folder)
{
    switch (what) {
    case ProductionPage::EChooser::kProfile:
        return QFileDialog::getOpenFileName(parent, QStringLiteral("选择配置文件"), folder,
                                            QStringLiteral("基站配置 (*.json);;所有文件 (*)"));
    case ProductionPage::EChooser::kPlan:
        return QFileDialog::getOpenFileName(parent, QStringLiteral("选择计划文件"), folder,
                                            QStringLiteral("计划 (*.csv *.txt);;所有文件 (*)"));
    case ProductionPage::EChooser::kExport: {
        QString path = QFileDialog::getSaveFileName(
            parent, QStringLiteral("导出结果"),
            QDir(folder).filePath(
                QStringLiteral("批量配置-%1.csv")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")))),
            QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".csv");
        return path;
    }
    }
    return {};
}

// The same device however it is named: a bare name, a path, a link to it.
QString devicePath(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString path = name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                                 name.contains(QLatin1Char(':'))
                             ? name
                             : QStringLiteral("/dev/") + name;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

ProductionPage::ProductionPage(Options options, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ProductionPage>()), m_options(std::move(options))
{
    m_ui->setupUi(this);
    m_chooseFile = &chooseWithDialog;

    m_ui->portTable->setHorizontalHeaderLabels({QStringLiteral("端口"), QStringLiteral("状态")});
    m_ui->portTable->verticalHeader()->hide();
    m_ui->portTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_ui->portTable->horizontalHeader()->setStretchLastSection(true);
    m_ui->portTable->setWordWrap(false);
    const int rowHeight = fontMetrics().height() + 8;
    m_ui->portTable->verticalHeader()->setDefaultSectionSize(rowHeight);

    // 批次 tells the runs apart: the table keeps every run of the session,
    // so that 开始 never throws away results that were not exported.
    m_ui->resultsTable->setHorizontalHeaderLabels(
        {QStringLiteral("批次"), QStringLiteral("时间"), QStringLiteral("端口"),
         QStringLiteral("型号"), QStringLiteral("版本"), QStringLiteral("频道"),
         QStringLiteral("修改内容"), QStringLiteral("校验"), QStringLiteral("结果")});
    m_ui->resultsTable->verticalHeader()->hide();
    QHeaderView* header = m_ui->resultsTable->horizontalHeader();
    for (int column = 0; column < 6; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // What changed and why a row is red share the room that is left.
    header->setSectionResizeMode(6, QHeaderView::Stretch);
    header->setSectionResizeMode(7, QHeaderView::Interactive);
    header->resizeSection(7, 110);
    header->setSectionResizeMode(8, QHeaderView::Stretch);
    m_ui->resultsTable->setWordWrap(false);
    m_ui->resultsTable->verticalHeader()->setDefaultSectionSize(rowHeight);

    m_ui->skipEdit->setToolTip(
        QStringLiteral("这些频道不分配给任何基站；逗号分隔，可写范围，例：5,7,20-25"));
    m_ui->planEdit->setToolTip(
        QStringLiteral("每台基站一行“频道,密码”，按顺序分配；第一行可为标题 channel,password；"
                       "任一项可留空（保持配置文件的值）"));
    m_ui->startButton->setToolTip(
        QStringLiteral("每个勾选的端口等待基站开机，写入配置后校验，然后等待下一台"));
    m_ui->stopButton->setToolTip(
        QStringLiteral("可选择完成正在写入的基站后停止，或立即停止（正在写入的基站只写入一部分）"));

    const QSettings settings;
    m_ui->profileEdit->setText(settings.value(QStringLiteral("production/profile")).toString());

    connect(m_ui->refreshButton, &QPushButton::clicked, this, &ProductionPage::fillPortList);
    connect(m_ui->profileButton, &QPushButton::clicked, this, &ProductionPage::onProfileButton);
    connect(m_ui->planButton, &QPushButton::clicked, this, &ProductionPage::onPlanButton);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &ProductionPage::onExportButton);
    connect(m_ui->startButton, &QPushButton::clicked, this, [this] { start(); });
    connect(m_ui->stopButton, &QPushButton::clicked, this, &ProductionPage::onStopButton);
    connect(m_ui->channelStartSpin, &QSpinBox::valueChanged, this,
            &ProductionPage::updateNextChannel);
    connect(m_ui->skipEdit, &QLineEdit::textChanged, this, &ProductionPage::updateNextChannel);
    connect(m_ui->portTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0)
            return;
        const int row = item->row();
        if (row >= 0 && row < static_cast<int>(m_ports.size()))
            m_ports[row].checked = item->checkState() == Qt::Checked;
    });
    for (QRadioButton* radio : {m_ui->noOverrideRadio, m_ui->channelRadio, m_ui->planRadio})
        connect(radio, &QRadioButton::toggled, this, &ProductionPage::applyState);

    m_killTimer = new QTimer(this);
    m_killTimer->setSingleShot(true);
    connect(m_killTimer, &QTimer::timeout, this, [this] {
        // Asked to stop and still running after the wait: only killing is
        // left. Each killed worker leaves a red row for its station.
        for (auto& [name, worker] : m_workers) {
            if (worker->running()) {
                LogPrint(kLogWarning,
                         "Production run: the worker of %s did not stop in time; killed.",
                         name.c_str());
                worker->kill();
            }
        }
    });

    fillPortList();
    m_portSettle = new QTimer(this);
    m_portSettle->setSingleShot(true);
    m_portSettle->setInterval(500);
    connect(m_portSettle, &QTimer::timeout, this, &ProductionPage::fillPortList);
    if (m_options.watchPorts) {
        m_monitor = std::make_unique<PortMonitor>([this] {
            QMetaObject::invokeMethod(this, &ProductionPage::onPortMonitor, Qt::QueuedConnection);
        });
    }
    applyState();
}

ProductionPage::~ProductionPage()
{
    m_monitor.reset();
    if (running())
        stopAndWait(kStopWaitMs);
    for (auto& [name, worker] : m_workers)
        delete worker;
    m_workers.clear();
}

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
    return m_heldPort ? devicePath(m_heldPort()) : QString();
}

bool ProductionPage::running() const
{
    for (const auto& [name, worker] : m_workers) {
        if (worker->running())
            return true;
    }
    return m_startsPending > 0 || !m_startQueue.empty();
}

void ProductionPage::onPortMonitor()
{
    m_portSettle->start();
}

void ProductionPage::fillPortList()
{
    std::vector<SSerInfo> found;
    try {
        if (m_options.listSystemPorts)
            ListComPorts(found);
    } catch (const PortDiscoveryError& error) {
        LogPrint(kLogDebug, "%s", error.what());
    }
    // A port serving a run is held by its worker and so is not found: it
    // stays listed, as does every fixed entry.
    std::vector<SPortEntry> entries;
    const auto add = [&](const SSerInfo& info) {
        for (const SPortEntry& entry : entries) {
            if (entry.info.path == info.path)
                return;
        }
        SPortEntry entry;
        entry.info = info;
        for (const SPortEntry& old : m_ports) {
            if (old.info.path == info.path)
                entry.checked = old.checked;
        }
        entries.push_back(entry);
    };
    for (const SSerInfo& info : m_options.fixedPorts)
        add(info);
    for (const SSerInfo& info : found)
        add(info);
    for (const SPortEntry& old : m_ports) {
        for (const auto& [name, path] : m_paths) {
            const auto worker = m_workers.find(name);
            if (path == fromStd(old.info.path) && worker != m_workers.end() &&
                worker->second->running())
                add(old.info);
        }
    }
    m_ports = std::move(entries);

    const QSignalBlocker block(m_ui->portTable);
    m_ui->portTable->setRowCount(static_cast<int>(m_ports.size()));
    for (size_t k = 0; k < m_ports.size(); ++k) {
        const SPortEntry& entry = m_ports[k];
        auto* item = new QTableWidgetItem(
            fromStd(entry.info.displayName.empty() ? entry.info.path : entry.info.displayName));
        item->setData(Qt::UserRole, fromStd(entry.info.path));
        item->setToolTip(fromStd(entry.info.path));
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
        m_ui->portTable->setItem(static_cast<int>(k), 0, item);
        m_ui->portTable->setItem(static_cast<int>(k), 1, new QTableWidgetItem);
    }
    updatePortStatus();
    applyState();
}

bool ProductionPage::choosePort(const QString& path, bool checked)
{
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        QTableWidgetItem* item = m_ui->portTable->item(row, 0);
        if (item->data(Qt::UserRole).toString() == path) {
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

qint64 ProductionPage::workerProcessId(const QString& path) const
{
    for (const auto& [name, worker] : m_workers) {
        if (m_paths.at(name) == path && worker->running())
            return worker->processId();
    }
    return 0;
}

void ProductionPage::updatePortStatus()
{
    const QString held = heldPort();
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        const QString path = m_ui->portTable->item(row, 0)->data(Qt::UserRole).toString();
        QString status;
        QString tip;
        bool inRun = false;
        if (m_run) {
            for (const auto& [name, runPath] : m_paths) {
                if (runPath != path)
                    continue;
                inRun = true;
                const SPortRun& port = m_run->Port(name);
                status = fromStd(port.status);
                if (!port.lastResult.empty() && port.lastResult != port.status)
                    tip = fromStd(port.lastResult);
                const auto worker = m_workers.find(name);
                if (worker != m_workers.end() && !worker->second->lastErrorText().isEmpty() &&
                    (port.state == EPortRun::kGaveUp || port.state == EPortRun::kEnded ||
                     port.state == EPortRun::kCrashed))
                    tip = worker->second->lastErrorText();
            }
        }
        if (!inRun && !held.isEmpty() && devicePath(path) == held)
            status = QStringLiteral("已在“常规设置”页打开，不能用于批量配置");
        QTableWidgetItem* item = m_ui->portTable->item(row, 1);
        if (item->text() != status)
            item->setText(status);
        item->setToolTip(tip.isEmpty() ? status : status + QLatin1Char('\n') + tip);
    }
}

void ProductionPage::applyState()
{
    const bool busy = running();
    m_ui->startButton->setEnabled(!busy);
    m_ui->stopButton->setEnabled(busy && !m_stopping);
    // While the stations being written are finished, the button offers the
    // other way out.
    m_ui->stopButton->setText(m_stopping && busy    ? QStringLiteral("正在停止…")
                              : m_finishing && busy ? QStringLiteral("立即停止")
                                                    : QStringLiteral("停止"));
    m_ui->refreshButton->setEnabled(true);
    m_ui->portTable->setEnabled(true);
    for (int row = 0; row < m_ui->portTable->rowCount(); ++row) {
        QTableWidgetItem* item = m_ui->portTable->item(row, 0);
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (!busy)
            flags |= Qt::ItemIsUserCheckable;
        if (item->flags() != flags) {
            const QSignalBlocker block(m_ui->portTable);
            item->setFlags(flags);
        }
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(m_ui->profileEdit), static_cast<QWidget*>(m_ui->profileButton),
          static_cast<QWidget*>(m_ui->noOverrideRadio), static_cast<QWidget*>(m_ui->channelRadio),
          static_cast<QWidget*>(m_ui->planRadio)})
        widget->setEnabled(!busy);
    const bool channel = m_ui->channelRadio->isChecked();
    const bool plan = m_ui->planRadio->isChecked();
    m_ui->channelStartSpin->setEnabled(!busy && channel);
    m_ui->skipEdit->setEnabled(!busy && channel);
    m_ui->skipLabel->setEnabled(!busy && channel);
    m_ui->planEdit->setEnabled(!busy && plan);
    m_ui->planButton->setEnabled(!busy && plan);
    m_ui->exportButton->setEnabled(m_ui->resultsTable->rowCount() > 0);
    updateNextChannel();
}

void ProductionPage::updateNextChannel()
{
    // The technician writes the channel on the station's label: which one
    // comes next must be plain to see, before and during a run by channels.
    QString text;
    if (m_run && running() && m_runByChannels) {
        const profile::CPlanAllocator& plan = m_run->Plan();
        if (const std::optional<profile::SPlanRow> next = plan.NextFree(); next && next->channel)
            text = QStringLiteral("下一个频道：%1").arg(*next->channel);
        else if (plan.UsedUp())
            text = QStringLiteral("频道已分配完");
        else
            text = QStringLiteral("下一个频道：等待其他端口退回");
    } else if (!running() && m_ui->channelRadio->isChecked()) {
        std::set<int> skip;
        if (ReadSkipField(m_ui->skipEdit->text().toStdString(), &skip).empty()) {
            const std::optional<int> next =
                profile::NextChannel(m_ui->channelStartSpin->value(), skip);
            text = next ? QStringLiteral("下一个频道：%1").arg(*next)
                        : QStringLiteral("从 %1 起没有可分配的频道")
                              .arg(m_ui->channelStartSpin->value());
        }
    }
    m_ui->nextChannelLabel->setText(text);
    m_ui->nextChannelLabel->setVisible(!text.isEmpty());
}

QString ProductionPage::WorkerProgram()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList names = {QStringLiteral("qlxbs-cli.exe"), QStringLiteral("qlxbs-cli")};
    // Beside the window program (installed, the portable zip, the build's
    // bin/), then the build tree's bin/ seen from a program built elsewhere
    // in it (tests, benchmarks).
    const QStringList folders = {dir, dir + QStringLiteral("/../bin"),
                                 dir + QStringLiteral("/../../bin"),
                                 dir + QStringLiteral("/../../../bin")};
    for (const QString& folder : folders) {
        for (const QString& name : names) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            if (candidate.isFile() && candidate.isExecutable())
                return candidate.canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(QStringLiteral("qlxbs-cli"));
}

bool ProductionPage::buildPlan(profile::CPlanAllocator* plan)
{
    if (m_ui->channelRadio->isChecked()) {
        std::set<int> skip;
        const std::string problem = ReadSkipField(m_ui->skipEdit->text().toStdString(), &skip);
        if (!problem.empty()) {
            ShowMessage(this, QMessageBox::Warning, fromStd(problem) + QStringLiteral("。"));
            m_ui->skipEdit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        std::vector<profile::SPlanRow> rows =
            profile::ChannelRows(m_ui->channelStartSpin->value(), skip);
        if (rows.empty()) {
            ShowMessage(this, QMessageBox::Warning,
                        QStringLiteral("从频道 %1 起没有可分配的频道（都在跳过列表中）。")
                            .arg(m_ui->channelStartSpin->value()));
            return false;
        }
        *plan = profile::CPlanAllocator(std::move(rows));
        return true;
    }
    if (m_ui->planRadio->isChecked()) {
        const QString path = m_ui->planEdit->text().trimmed();
        if (path.isEmpty()) {
            ShowMessage(this, QMessageBox::Warning, QStringLiteral("请先选择计划文件。"));
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessage(this, QMessageBox::Warning,
                        QStringLiteral("计划文件 %1 无法读取：%2").arg(path, file.errorString()));
            return false;
        }
        // Far more than 89 stations' rows: a bigger file is not a plan.
        const QByteArray text = file.read(1 << 20);
        std::vector<profile::SPlanRow> rows;
        const profile::SProblem problem = profile::ParsePlanText(text.toStdString(), &rows);
        if (!problem.Ok()) {
            ShowMessage(this, QMessageBox::Warning,
                        QStringLiteral("计划文件 %1 有错误，未开始：\n\n%2")
                            .arg(QFileInfo(path).fileName(), fromStd(PlanProblemWords(problem))));
            return false;
        }
        *plan = profile::CPlanAllocator(std::move(rows));
        return true;
    }
    *plan = profile::CPlanAllocator();
    return true;
}

bool ProductionPage::start()
{
    if (running())
        return false;
    const QString profilePath = m_ui->profileEdit->text().trimmed();
    if (profilePath.isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("请先选择配置文件。"));
        return false;
    }
    profile::SProfile loaded;
    const profile::SProblem problem =
        profile::LoadProfile(QFile::encodeName(profilePath).toStdString(), &loaded);
    if (!problem.Ok()) {
        ShowMessage(
            this, QMessageBox::Warning,
            QStringLiteral("配置文件 %1 不能使用，未开始。\n\n%2")
                .arg(QFileInfo(profilePath).fileName(), fromStd(ProfileProblemWords(problem))));
        return false;
    }

    std::vector<const SPortEntry*> chosen;
    const QString held = heldPort();
    for (const SPortEntry& entry : m_ports) {
        if (!entry.checked)
            continue;
        if (!held.isEmpty() && devicePath(fromStd(entry.info.path)) == held) {
            ShowMessage(this, QMessageBox::Warning,
                        QStringLiteral("端口 %1 正在“常规设置”页打开，不能用于批量配置。\n"
                                       "请先在“常规设置”页关闭端口，或取消勾选它。")
                            .arg(fromStd(entry.info.displayName)));
            return false;
        }
        chosen.push_back(&entry);
    }
    if (chosen.empty()) {
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("请至少勾选一个端口。"));
        return false;
    }

    profile::CPlanAllocator plan;
    if (!buildPlan(&plan))
        return false;
    if (!confirmChannelsGivenToday(plan))
        return false;

    m_workerProgram = m_options.workerProgram.isEmpty() ? WorkerProgram() : m_options.workerProgram;
    if (m_workerProgram.isEmpty()) {
        ShowMessage(this, QMessageBox::Critical,
                    QStringLiteral("找不到 qlxbs-cli 程序，无法开始。\n"
                                   "批量配置需要 qlxbs-cli 与本程序放在同一文件夹。"));
        return false;
    }

    m_profilePath = QFileInfo(profilePath).absoluteFilePath();
    QSettings().setValue(QStringLiteral("production/profile"), profilePath);

    // The model names a port by its short name, unless two share one.
    std::vector<std::string> names;
    std::map<std::string, QString> paths;
    for (const SPortEntry* entry : chosen) {
        std::string name = entry->info.comName.empty() ? entry->info.path : entry->info.comName;
        if (paths.count(name))
            name = entry->info.path;
        names.push_back(name);
        paths[name] = fromStd(entry->info.path);
    }
    for (auto& [name, worker] : m_workers)
        worker->deleteLater();
    m_workers.clear();
    m_paths = paths;
    m_run = std::make_unique<ProductionRun>(names, std::move(plan), ++m_runNumber);
    m_stopping = false;
    m_finishing = false;
    m_runByChannels = m_ui->channelRadio->isChecked();
    m_runSkip.clear();
    if (m_runByChannels)
        ReadSkipField(m_ui->skipEdit->text().toStdString(), &m_runSkip); // checked above

    QStringList shownNames;
    for (const std::string& name : names)
        shownNames << fromStd(name);
    const QString overrides = m_ui->channelRadio->isChecked()
                                  ? QStringLiteral("频道从 %1 起，跳过 %2")
                                        .arg(m_ui->channelStartSpin->value())
                                        .arg(m_ui->skipEdit->text().trimmed().isEmpty()
                                                 ? QStringLiteral("无")
                                                 : m_ui->skipEdit->text().trimmed())
                              : m_ui->planRadio->isChecked()
                                  ? QStringLiteral("计划文件 %1")
                                        .arg(QFileInfo(m_ui->planEdit->text().trimmed()).fileName())
                                  : QStringLiteral("不覆盖");
    LogPrint(kLogInfo, "%s",
             QStringLiteral("批量配置开始（第 %1 批）：配置 %2，端口 %3，%4")
                 .arg(QString::number(m_runNumber), QFileInfo(profilePath).fileName(),
                      shownNames.join(QStringLiteral("、")), overrides)
                 .toUtf8()
                 .constData());

    // One process start per turn of the event loop, each queued after the
    // last has run: starting eight at once would hold the window up for the
    // time of eight process starts.
    m_startQueue.assign(names.begin(), names.end());
    for (const std::string& name : names)
        m_run->WorkerStarted(name);
    QTimer::singleShot(0, this, &ProductionPage::startNextQueued);
    m_ui->summaryLabel->setText(fromStd(m_run->Summary()));
    updatePortStatus();
    applyState();
    emit runningChanged(true);
    return true;
}

void ProductionPage::startNextQueued()
{
    if (m_startQueue.empty())
        return;
    const std::string name = m_startQueue.front();
    m_startQueue.pop_front();
    if (m_run && !ending())
        startWorker(name);
    if (!m_startQueue.empty())
        QTimer::singleShot(0, this, &ProductionPage::startNextQueued);
    updatePortStatus();
    finishRunIfDone();
}

void ProductionPage::startWorker(const std::string& name)
{
    const QString path = m_paths.at(name);
    QStringList arguments;
    const std::string logFolder = LogFolder();
    if (!logFolder.empty())
        arguments << QStringLiteral("--log-dir") << fromStd(logFolder);
    arguments << m_options.workerOptions;
    arguments << QStringLiteral("write") << QStringLiteral("--port") << path
              << QStringLiteral("--profile") << m_profilePath << QStringLiteral("--verify")
              << QStringLiteral("--events") << QStringLiteral("--repeat")
              << QStringLiteral("--plan") << QStringLiteral("-");

    const auto old = m_workers.find(name);
    if (old != m_workers.end()) {
        old->second->deleteLater();
        m_workers.erase(old);
    }
    auto* worker = new ProductionWorker(fromStd(name), m_workerProgram, arguments, this);
    connect(worker, &ProductionWorker::lineReceived, this, &ProductionPage::onLine);
    connect(worker, &ProductionWorker::ended, this, &ProductionPage::onWorkerEnded);
    m_workers[name] = worker;
    m_run->WorkerStarted(name);
    worker->start();
}

void ProductionPage::onLine(const QString& port, const QByteArray& line)
{
    if (!m_run)
        return;
    apply(m_run->OnLine(port.toStdString(), std::string_view(line.constData(), line.size())));
    updatePortStatus();
    updateNextChannel();
}

void ProductionPage::onWorkerEnded(const QString& port, int exitCode, bool failedToStart)
{
    if (!m_run)
        return;
    const std::string name = port.toStdString();
    const auto worker = m_workers.find(name);
    const bool asked = m_stopping || (worker != m_workers.end() && worker->second->inputClosed());
    const std::string time =
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
    if (failedToStart) {
        m_run->WorkerCouldNotStart(name, "无法启动 qlxbs-cli：" +
                                             (worker != m_workers.end()
                                                  ? worker->second->lastErrorText().toStdString()
                                                  : std::string()));
    } else {
        const bool sawEnd = m_run->Port(name).sawEnd;
        apply(m_run->OnWorkerEnded(name, asked, time));
        if (!sawEnd)
            LogPrint(kLogWarning,
                     "Production run: the worker of %s ended without its end event (exit %d).",
                     name.c_str(), exitCode);
    }
    if (m_run->ShouldRestart(name) && !ending()) {
        ++m_startsPending;
        QTimer::singleShot(m_options.restartPauseMs, this, [this, name] {
            if (m_startsPending == 0)
                return; // the run was ended while it waited
            --m_startsPending;
            if (m_run && !ending() && m_run->ShouldRestart(name))
                startWorker(name);
            updatePortStatus();
            finishRunIfDone();
        });
    }
    updatePortStatus();
    finishRunIfDone();
}

void ProductionPage::apply(const SReaction& reaction)
{
    for (const SWorkerCommand& command : reaction.commands) {
        const auto worker = m_workers.find(command.port);
        if (worker == m_workers.end())
            continue;
        if (command.kind == SWorkerCommand::kSendLine)
            worker->second->sendLine(command.line);
        else
            worker->second->closeInput();
    }
    if (reaction.finishedRow)
        showRow(*reaction.finishedRow);
    if (!reaction.problem.empty()) {
        LogPrint(kLogWarning, "%s", reaction.problem.c_str());
        m_ui->summaryLabel->setText(fromStd(reaction.problem));
    }
}

void ProductionPage::showRow(size_t index)
{
    const SResultRow& row = m_run->Rows().at(index);
    m_results.push_back(row);
    const int at = m_ui->resultsTable->rowCount();
    m_ui->resultsTable->insertRow(at);
    const QString cells[] = {
        QString::number(row.run),
        fromStd(row.time),
        fromStd(row.port),
        fromStd(row.family),
        row.version > 0 ? QString::number(row.version) : QString(),
        row.channel ? QString::number(*row.channel) : QString(),
        fromStd(row.changes),
        fromStd(row.verify),
        row.ok ? QStringLiteral("成功") : fromStd(row.failure),
    };
    const QBrush background(row.ok ? kGreen : kRed);
    for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setBackground(background);
        item->setForeground(QBrush(Qt::black));
        item->setToolTip(cells[column]);
        m_ui->resultsTable->setItem(at, column, item);
    }
    m_ui->resultsTable->scrollToBottom();
    m_ui->summaryLabel->setText(fromStd(m_run->Summary()));
    applyState();

    // The technician looks at the stations, not at the screen: one beep says
    // "done, swap", two say "look at this one".
    QApplication::beep();
    if (!row.ok)
        QTimer::singleShot(kSecondBeepMs, this, [] { QApplication::beep(); });

    // The next 开始 looks for the green stations' channels in these lines.
    LogPrint(row.ok ? kLogInfo : kLogWarning, "%s", ResultLogLine(row).c_str());
}

void ProductionPage::finishRunIfDone()
{
    if (!m_run || running())
        return;
    const bool wasStopping = m_stopping || m_finishing;
    m_stopping = false;
    m_finishing = false;
    m_killTimer->stop();
    moveChannelFieldOn();
    const QString summary = fromStd(m_run->Summary());
    m_ui->summaryLabel->setText(summary + QStringLiteral("。批量配置已结束。"));
    LogPrint(kLogInfo, "%s",
             QStringLiteral("批量配置结束%1：%2")
                 .arg(wasStopping ? QStringLiteral("（已停止）") : QString(), summary)
                 .toUtf8()
                 .constData());
    applyState();
    emit runningChanged(false);
}

void ProductionPage::askWorkersToStop()
{
    // A closed stdin is the one stop request a worker gets on every platform;
    // it ends at a step boundary and reports the station it was serving.
    m_stopping = true;
    m_startQueue.clear();
    for (auto& [name, worker] : m_workers)
        worker->closeInput();
}

void ProductionPage::stop()
{
    if (!running())
        return;
    askWorkersToStop();
    m_killTimer->start(kStopWaitMs);
    finishRunIfDone();
    applyState();
}

void ProductionPage::finishThenStop()
{
    if (!running() || ending())
        return;
    // No kill timer here: a station being written takes its write-down and
    // verify to the end (half a minute at the station's pace, each step
    // bounded by its own wait); 立即停止 is the way out of a longer wait.
    m_finishing = true;
    m_startQueue.clear();
    if (m_run)
        apply(m_run->FinishThenStop());
    LogPrint(kLogInfo, "%s", "批量配置：停止，正在写入的基站完成后结束");
    updatePortStatus();
    finishRunIfDone();
    applyState();
}

void ProductionPage::onStopButton()
{
    if (!running() || m_stopping)
        return;
    if (m_finishing) {
        if (AskQuestion(this,
                        QStringLiteral("正在等待写入中的基站完成。立即停止会在当前步骤完成后"
                                       "停止，这些基站可能只写入了部分设置（结果表中会标红）。"
                                       "\n\n要立即停止吗？"),
                        QStringLiteral("立即停止"), QStringLiteral("继续等待")))
            stop();
        return;
    }
    // One click must not turn every station being written into a partly
    // written one: the default lets them finish; Escape keeps the run going.
    const int choice = AskChoice(
        this,
        QStringLiteral("要停止批量配置吗？\n\n"
                       "完成后停止：正在写入的基站写完并校验后停止，其余端口立即停止。\n"
                       "立即停止：正在写入的基站在当前步骤完成后停止，可能只写入了部分设置，"
                       "需要重新配置。"),
        {QStringLiteral("完成正在写入的基站后停止"), QStringLiteral("立即停止"),
         QStringLiteral("继续运行")},
        0, 2);
    if (choice == 0)
        finishThenStop();
    else if (choice == 1)
        stop();
}

bool ProductionPage::confirmChannelsGivenToday(const profile::CPlanAllocator& plan)
{
    const std::set<int> channels = plan.Channels();
    const QString path = fromStd(LogFilePath());
    if (channels.empty() || path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // no log, nothing known: the tool works without one
    const std::set<int> given = ChannelsGivenInLog(file.readAll().toStdString());
    std::set<int> again;
    for (int channel : channels) {
        if (given.count(channel))
            again.insert(channel);
    }
    if (again.empty())
        return true;
    // Two stations on one channel talk over each other at the event; the
    // default does not start.
    return AskQuestion(
        this,
        QStringLiteral("今天已有基站成功写入了这些频道：%1（见日志文件）。本次批量配置"
                       "可能再次分配它们，两台基站会用同一频道。\n\n"
                       "可把它们填入“跳过”，或改变起始频道。仍要开始吗？")
            .arg(fromStd(ChannelListText(again))),
        QStringLiteral("仍然开始"), QStringLiteral("不开始"));
}

void ProductionPage::moveChannelFieldOn()
{
    if (!m_run || !m_runByChannels)
        return;
    const std::optional<int> highest = m_run->HighestGreenChannel();
    if (!highest)
        return;
    // Past the highest channel given, not to the lowest one left: a channel
    // given back below it stays unused rather than risk a channel twice.
    const std::optional<int> next = profile::NextChannel(*highest + 1, m_runSkip);
    const QSignalBlocker block(m_ui->channelStartSpin);
    m_ui->channelStartSpin->setValue(next ? *next : m_ui->channelStartSpin->maximum());
    updateNextChannel();
}

void ProductionPage::stopAndWait(int timeoutMs)
{
    if (!running())
        return;
    askWorkersToStop();
    const QDeadlineTimer deadline(timeoutMs);
    // Copied: ending workers report into the page while we wait.
    std::vector<ProductionWorker*> workers;
    for (auto& [name, worker] : m_workers)
        workers.push_back(worker);
    for (ProductionWorker* worker : workers)
        worker->waitForEnd(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    for (ProductionWorker* worker : workers) {
        if (worker->running()) {
            LogPrint(kLogWarning, "Production run: the worker of %s did not stop in time; killed.",
                     worker->port().toUtf8().constData());
            worker->kill();
            worker->waitForEnd(2000);
        }
    }
    m_startsPending = 0;
    finishRunIfDone();
}

bool ProductionPage::exportCsv(const QString& path)
{
    const std::string csv = ResultsCsv(m_results);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.flush()) {
        ShowMessage(this, QMessageBox::Warning,
                    QStringLiteral("结果无法导出到 %1：%2").arg(path, file.errorString()));
        return false;
    }
    m_exportedRows = static_cast<int>(m_results.size());
    return true;
}

QString ProductionPage::chooseInRememberedFolder(EChooser kind)
{
    // The profile, the plan and the exported results usually sit together in
    // the job's folder, so the three choosers share the folder last used.
    const QString path = m_chooseFile(this, kind, QSettings().value(kFolderKey).toString());
    if (!path.isEmpty())
        QSettings().setValue(kFolderKey, QFileInfo(path).absolutePath());
    return path;
}

void ProductionPage::onProfileButton()
{
    const QString path = chooseInRememberedFolder(EChooser::kProfile);
    if (path.isEmpty())
        return;
    m_ui->profileEdit->setText(path);
    // Checked at once, so that a bad file is known before the stations are.
    profile::SProfile loaded;
    const profile::SProblem problem =
        profile::LoadProfile(QFile::encodeName(path).toStdString(), &loaded);
    if (!problem.Ok())
        ShowMessage(this, QMessageBox::Warning,
                    QStringLiteral("配置文件 %1 不能使用：\n\n%2")
                        .arg(QFileInfo(path).fileName(), fromStd(ProfileProblemWords(problem))));
}

void ProductionPage::onPlanButton()
{
    const QString path = chooseInRememberedFolder(EChooser::kPlan);
    if (path.isEmpty())
        return;
    m_ui->planEdit->setText(path);
}

void ProductionPage::onExportButton()
{
    const QString path = chooseInRememberedFolder(EChooser::kExport);
    if (path.isEmpty())
        return;
    exportCsv(path);
}

} // namespace qlx::ui
