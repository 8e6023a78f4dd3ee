// The settings page: construction, the port list, opening and closing the
// port, and the Set button.
#include "ui/config_page.h"

#include "ui/config_lists.h"
#include "ui/int_text.h"
#include "ui/log_pane.h"
#include "ui/message_box.h"
#include "ui/open_failure_text.h"
#include "ui_config_page.h"

#include "catalogue/tally_catalogue.h"
#include "diag/log.h"
#include "link/serial.h"
#include "link/worker.h"
#include "protocol/link_state.h"

#include <QTime>
#include <QTimer>

namespace qlx::ui
{

void SelectItem(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

namespace
{

void fillFixedList(QComboBox* combo, const QStringList& items)
{
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

} // namespace

ConfigPage::ConfigPage(Options options, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ConfigPage>()), m_options(std::move(options))
{
    m_ui->setupUi(this);
    if (!m_options.cataloguePath)
        m_options.cataloguePath = [](int family) { return TallyCfgPath(family); };

    // The progress bar keeps its place while hidden, so that the page does not
    // jump when a dialogue starts.
    QSizePolicy keep = m_ui->progressBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ui->progressBar->setSizePolicy(keep);
    m_ui->progressBar->hide();

    connect(m_ui->openButton, &QPushButton::clicked, this, &ConfigPage::onOpenClicked);
    connect(m_ui->refreshButton, &QPushButton::clicked, this,
            [this] { fillPortList(true, false); });
    connect(m_ui->setButton, &QPushButton::clicked, this, &ConfigPage::onSetClicked);
    connect(m_ui->brandCombo, &QComboBox::activated, this, &ConfigPage::onBrandActivated);
    connect(m_ui->modelCombo, &QComboBox::activated, this, &ConfigPage::onModelActivated);

    fillPortList(true, false);

    // Before any station is known the page shows the QLX-BS catalogue.
    m_settings.shownBrand = 0;
    m_settings.shownModel = 0;
    const std::string path = m_options.cataloguePath(kFamilyQlx);
    LoadTallyCfg(path.c_str());
    TallyCopyToDisplay();
    m_ui->brandCombo->clear();
    for (int slot = 0; slot < g_tallyShownCount; ++slot)
        m_ui->brandCombo->addItem(QString::fromStdString(g_tallyShown[slot].name));
    fillModelList(g_tallyShownCount > 0 ? 0 : -1);
    SelectItem(m_ui->modelCombo, 0);
    SelectItem(m_ui->brandCombo, 0);

    m_portOpen = 0;
    fillFixedList(m_ui->sceneCombo, SceneLevelItems());
    fillFixedList(m_ui->bgSuppressCombo, BgSuppressItems());
    fillFixedList(m_ui->echoCombo, EchoItems());
    fillFixedList(m_ui->returnVolumeCombo, ReturnVolumeItems());
    fillFixedList(m_ui->powerCombo, PowerItems());
    fillFixedList(m_ui->gpioCombo, GpioModeItems());
    fillFixedList(m_ui->tallyTypeCombo, InterfaceTypeItems());

    applyPortState();
    loadEdits();

    m_portSettle = new QTimer(this);
    m_portSettle->setSingleShot(true);
    m_portSettle->setInterval(kPortSettleMs);
    connect(m_portSettle, &QTimer::timeout, this, [this] {
        if (!m_portOpen)
            fillPortList(true, true);
    });
    if (m_options.watchPorts) {
        // The monitor calls on its own thread; the page lists on its own.
        m_monitor = std::make_unique<PortMonitor>([this] {
            QMetaObject::invokeMethod(this, &ConfigPage::onPortMonitor, Qt::QueuedConnection);
        });
    }
}

ConfigPage::~ConfigPage()
{
    // The monitor's thread ends before the page goes: no call comes after.
    m_monitor.reset();
}

void ConfigPage::fillPortList(bool logLines, bool keepSelection)
{
    const QString selectedPath =
        keepSelection && m_ui->portCombo->currentIndex() >= 0 &&
                m_ui->portCombo->currentIndex() < static_cast<int>(m_ports.size())
            ? QString::fromStdString(m_ports[m_ui->portCombo->currentIndex()].path)
            : QString();

    std::vector<SSerInfo> found;
    QString failure;
    try {
        ListComPorts(found);
    } catch (const PortDiscoveryError& error) {
        failure = QString::fromUtf8(error.what());
    }

    // The fixed entries come first and are never listed twice.
    m_ports = m_options.fixedPorts;
    for (SSerInfo& port : found) {
        bool fixed = false;
        for (const SSerInfo& entry : m_options.fixedPorts)
            fixed = fixed || entry.path == port.path;
        if (!fixed)
            m_ports.push_back(std::move(port));
    }

    m_ui->portCombo->clear();
    int select = m_ports.empty() ? -1 : 0;
    for (size_t k = 0; k < m_ports.size(); ++k) {
        const SSerInfo& port = m_ports[k];
        m_ui->portCombo->addItem(QString::fromStdString(port.displayName));
        if (logLines)
            LogPrint(kLogDebug, "%s %s", port.comName.c_str(), port.deviceText.c_str());
        if (!selectedPath.isEmpty() && QString::fromStdString(port.path) == selectedPath)
            select = static_cast<int>(k);
    }
    m_ui->portCombo->setCurrentIndex(select);

    if (!failure.isEmpty()) {
        LogPrint(kLogDebug, "%s", failure.toUtf8().constData());
        appendLog(QStringLiteral("串口列表获取失败：%1\r\n").arg(failure));
    }
}

void ConfigPage::onPortMonitor()
{
    // The system tells of a new adapter before its port is ready to open:
    // list again a moment later, once, however many events came.
    if (!m_portOpen)
        m_portSettle->start();
}

void ConfigPage::onOpenClicked()
{
    if (m_portOpen)
        closePort();
    else
        openPort();
}

void ConfigPage::openPort()
{
    // A listed port opens by its device path; a text typed into the box that
    // is not a listed entry is taken as a device name or path of its own.
    const int index = m_ui->portCombo->currentIndex();
    const QString shown = m_ui->portCombo->currentText().trimmed();
    std::string path, comName, deviceText;
    if (index >= 0 && index < static_cast<int>(m_ports.size()) &&
        shown == m_ui->portCombo->itemText(index)) {
        const SSerInfo& port = m_ports[index];
        if (port.path.empty())
            return;
        path = port.path;
        comName = port.comName;
        deviceText = port.deviceText;
    } else if (!shown.isEmpty()) {
        path = shown.toStdString();
        comName = path;
    } else {
        return;
    }

    LogPrint(kLogDebug, "Open %s %s", comName.c_str(), deviceText.c_str());
    if (SerialOpen(path.c_str()) != 0) {
        ShowMessage(this, QMessageBox::NoIcon, OpenFailureText(SerialLastError()));
        return;
    }
    m_portOpen = 1;
    applyPortState();
    emit importEnableChanged(true);
}

void ConfigPage::closePort()
{
    SerialClose();
    fillPortList(false, false);
    m_portOpen = 0;
    applyPortState();
    emit importEnableChanged(false);
}

void ConfigPage::onLinkLost(const QString& why)
{
    if (!m_portOpen)
        return;
    appendLog(QStringLiteral("端口已断开（%1），已关闭端口。\r\n").arg(why));
    closePort();
}

void ConfigPage::applyPortState()
{
    const bool open = m_portOpen != 0;
    m_ui->portCombo->setEnabled(!open);
    m_ui->refreshButton->setEnabled(!open);
    m_ui->openButton->setText(open ? QStringLiteral("关闭端口") : QStringLiteral("打开端口"));
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->channelEdit), static_cast<QWidget*>(m_ui->sceneCombo),
          static_cast<QWidget*>(m_ui->passwordEdit), static_cast<QWidget*>(m_ui->bgSuppressCombo),
          static_cast<QWidget*>(m_ui->powerCombo), static_cast<QWidget*>(m_ui->brandCombo),
          static_cast<QWidget*>(m_ui->modelCombo), static_cast<QWidget*>(m_ui->returnVolumeCombo),
          static_cast<QWidget*>(m_ui->echoCombo), static_cast<QWidget*>(m_ui->tallyTypeCombo),
          static_cast<QWidget*>(m_ui->gpioCombo)})
        control->setEnabled(open);
    updateBusyControls();
}

void ConfigPage::updateBusyControls()
{
    m_ui->setButton->setEnabled(m_portOpen != 0 && !dialogueBusy());
}

void ConfigPage::onSetClicked()
{
    if (!m_portOpen || dialogueBusy())
        return;
    if (!saveExchange())
        return;
    fillRecordFromControls();
    if (StartWorker(&SetAllSettings, &m_settings, 0)) {
        ++m_launchesPending;
        updateBusyControls();
    }
}

bool ConfigPage::saveExchange()
{
    int channel = 0;
    if (!ParseLeadingInt(m_ui->channelEdit->text(), &channel)) {
        refuseField(m_ui->channelEdit, QStringLiteral("请输入一个整数。"));
        return false;
    }
    m_channel = channel;
    int password = 0;
    if (!ParseLeadingInt(m_ui->passwordEdit->text(), &password)) {
        refuseField(m_ui->passwordEdit, QStringLiteral("请输入一个整数。"));
        return false;
    }
    m_password = password;
    const QString range = QStringLiteral("请输入一个 %1 至 %2 之间的整数。");
    if (m_channel < 2 || m_channel > 90) {
        refuseField(m_ui->channelEdit, range.arg(2).arg(90));
        return false;
    }
    if (m_password < 1 || m_password > 999999999) {
        refuseField(m_ui->passwordEdit, range.arg(1).arg(999999999));
        return false;
    }
    return true;
}

void ConfigPage::refuseField(QLineEdit* field, const QString& message)
{
    ShowMessage(this, QMessageBox::Warning, message);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void ConfigPage::fillRecordFromControls()
{
    m_settings.channel = m_channel;
    m_settings.sceneLevel = m_ui->sceneCombo->currentIndex();
    const int suppress = m_ui->bgSuppressCombo->currentIndex();
    m_settings.bgSuppressOn = suppress == 0 ? 0 : 1;
    m_settings.bgSuppressLevel = suppress == 0 ? 0 : suppress;
    m_settings.password = m_password;
    m_settings.echoCancel = m_ui->echoCombo->currentIndex();
    m_settings.returnVolume = m_ui->returnVolumeCombo->currentIndex() * 10;
    m_settings.powerLevel = m_ui->powerCombo->currentIndex();
    m_settings.tallyType = m_ui->tallyTypeCombo->currentIndex();
    m_settings.gpioType = m_ui->gpioCombo->currentIndex();
    m_settings.switcherBrand = m_ui->brandCombo->currentIndex();
    m_settings.switcherModel = m_ui->modelCombo->currentIndex();
}

void ConfigPage::loadEdits()
{
    m_ui->channelEdit->setText(QString::number(m_channel));
    m_ui->passwordEdit->setText(QString::number(m_password));
}

void ConfigPage::appendLog(const QString& text)
{
    // The channel and password fields are left as they are: a line arriving
    // while the operator types must not put the old numbers back before Set.
    AppendToPane(m_ui->logPane, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                                    QLatin1Char(' ') + text);
}

} // namespace qlx::ui
