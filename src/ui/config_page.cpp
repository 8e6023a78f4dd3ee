// The settings page: construction, the port list, opening and closing the
// port, and the Set button.
#include "ui/config_page.h"

#include "ui/int_text.h"
#include "ui/log_pane.h"
#include "ui/message_box.h"
#include "ui/open_failure_text.h"
#include "ui_config_page.h"

#include "catalogue/tally_catalogue.h"
#include "diag/log.h"
#include "link/port_failure.h"
#include "link/serial.h"
#include "link/worker.h"
#include "protocol/link_state.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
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

void fillFixedList(QComboBox* combo, const std::vector<std::string>& items)
{
    combo->clear();
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(-1);
}

QString chooseProfileWithDialog(QWidget* parent, bool save, const QString& folder)
{
    const QString filter = QStringLiteral("基站配置 (*.json);;所有文件 (*)");
    if (save) {
        QString path =
            QFileDialog::getSaveFileName(parent, QStringLiteral("保存配置"), folder, filter);
        if (!path.isEmpty() && !path.contains(QLatin1Char('.')))
            path += QStringLiteral(".json");
        return path;
    }
    return QFileDialog::getOpenFileName(parent, QStringLiteral("载入配置"), folder, filter);
}

QPushButton* addButton(QHBoxLayout* row, const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    row->addWidget(button);
    return button;
}

} // namespace

ConfigPage::ConfigPage(Options options, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ConfigPage>()), m_options(std::move(options))
{
    m_ui->setupUi(this);
    SerialSetTimings(m_link.Channel(), m_options.linkTimings);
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

    // The status line says at all times where the port, the station and the
    // dialogue stand, and why the last step failed.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setWordWrap(true);
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ui->pageLayout->insertWidget(1, m_status);

    // Read again, profiles and verify beside Set.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    m_readButton = addButton(actions, "readButton", QStringLiteral("读取"), this);
    m_readButton->setToolTip(QStringLiteral("从基站重新读取全部设置"));
    m_saveProfileButton =
        addButton(actions, "saveProfileButton", QStringLiteral("保存配置…"), this);
    m_saveProfileButton->setToolTip(QStringLiteral("把页面上的设置保存为配置文件（JSON）"));
    m_loadProfileButton =
        addButton(actions, "loadProfileButton", QStringLiteral("载入配置…"), this);
    m_loadProfileButton->setToolTip(
        QStringLiteral("把配置文件的设置填入页面；按“设置”后才写入基站"));
    m_verifyCheck = new QCheckBox(QStringLiteral("写入后校验"), this);
    m_verifyCheck->setObjectName(QStringLiteral("verifyCheck"));
    m_verifyCheck->setToolTip(QStringLiteral("设置完成后重新读取，列出与写入不同的设置"));
    m_verifyCheck->setChecked(
        QSettings().value(QStringLiteral("settings/verifyAfterWrite"), false).toBool());
    actions->addWidget(m_verifyCheck);
    actions->addStretch(1);
    m_ui->settingsLayout->addLayout(actions, 7, 0, 1, 4);
    m_chooseProfile = &chooseProfileWithDialog;
    connect(m_readButton, &QPushButton::clicked, this, &ConfigPage::onReadClicked);
    connect(m_saveProfileButton, &QPushButton::clicked, this, &ConfigPage::onSaveProfileClicked);
    connect(m_loadProfileButton, &QPushButton::clicked, this, &ConfigPage::onLoadProfileClicked);
    connect(m_verifyCheck, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("settings/verifyAfterWrite"), on); });
    connect(m_ui->brandCombo, &QComboBox::activated, this, &ConfigPage::onBrandActivated);
    connect(m_ui->modelCombo, &QComboBox::activated, this, &ConfigPage::onModelActivated);

    fillPortList(true, false);
    // The port of the last run, unless it is gone: an adapter not plugged in
    // now, or the pseudo-terminal of an earlier simulated station.
    m_openPath = QSettings().value(QStringLiteral("port/last")).toString();
    const QString device = m_openPath.startsWith(QLatin1Char('/'))
                               ? m_openPath
                               : QStringLiteral("/dev/") + m_openPath; // a bare name typed
    if (!m_openPath.isEmpty() && QFileInfo::exists(device))
        rememberPort(m_openPath);

    // Before any station is known the page shows the QLX-BS catalogue.
    m_settings.shownBrand = 0;
    m_settings.shownModel = 0;
    loadCatalogue(kFamilyQlx);
    fillBrandList(-1);
    fillModelList(m_catalogue.ShownCount() > 0 ? 0 : -1, -1);
    SelectItem(m_ui->modelCombo, 0);
    SelectItem(m_ui->brandCombo, 0);

    m_portOpen = 0;
    // The fixed lists come from the settings table; the switcher lists from
    // the catalogue, the two edits have none.
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        const std::vector<std::string> items = ControlItems(control);
        if (!items.empty())
            fillFixedList(qobject_cast<QComboBox*>(controlWidget(control)), items);
    }

    applyPortState();
    clearValues();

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
    if (m_portOpen)
        QSettings().setValue(QStringLiteral("port/last"), m_openPath);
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
    if (SerialOpen(m_link.Channel(), path.c_str()) != 0) {
        ShowMessage(this, QMessageBox::NoIcon,
                    OpenFailureText(SerialLastFailure(m_link.Channel())));
        return;
    }
    m_openPath = QString::fromStdString(path);
    m_portOpen = 1;
    m_model.PortOpened(comName);
    m_verify = EVerify::kNone;
    clearValues();
    applyPortState();
    emit importEnableChanged(true);
}

void ConfigPage::closePort()
{
    // Written when the port closes (or the page goes), not when it opens:
    // the open stays free of disk writes on the user-interface thread.
    QSettings().setValue(QStringLiteral("port/last"), m_openPath);
    SerialClose(m_link.Channel());
    fillPortList(false, false);
    rememberPort(m_openPath);
    m_portOpen = 0;
    m_model.PortClosed();
    m_verify = EVerify::kNone;
    clearValues();
    applyPortState();
    emit importEnableChanged(false);
}

void ConfigPage::rememberPort(const QString& path)
{
    // The port used last stays chosen, also a typed device path that no
    // listing shows.
    if (path.isEmpty())
        return;
    for (size_t k = 0; k < m_ports.size(); ++k) {
        if (QString::fromStdString(m_ports[k].path) == path) {
            m_ui->portCombo->setCurrentIndex(static_cast<int>(k));
            return;
        }
    }
    m_ui->portCombo->setCurrentIndex(-1);
    m_ui->portCombo->setEditText(path);
}

void ConfigPage::onLinkLost(const QString& why)
{
    if (!m_portOpen)
        return;
    const QString words = QString::fromStdString(SystemFailureWords(why.toStdString()));
    appendLog(QStringLiteral("端口已断开：%1。已关闭端口。\r\n").arg(words));
    closePort();
    m_model.PortLost(words.toStdString());
    applyModel();
}

void ConfigPage::applyPortState()
{
    const bool open = m_portOpen != 0;
    m_ui->portCombo->setEnabled(!open);
    m_ui->refreshButton->setEnabled(!open);
    m_ui->openButton->setText(open ? QStringLiteral("关闭端口") : QStringLiteral("打开端口"));
    applyModel();
}

void ConfigPage::updateBusyControls()
{
    applyModel();
}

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

void ConfigPage::applyModel()
{
    // Controls hold values only while they are this station's, and can be
    // changed only while no dialogue uses the link.
    const bool editable = m_model.SettingsEditable();
    const bool brandZero = m_ui->brandCombo->currentIndex() == 0;
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        QWidget* widget = controlWidget(control);
        bool enable = editable && m_model.Offered(control);
        // Only brand 0 (no switcher: the 25-pin input) lets the operator pick
        // the interface and input mode; a switcher brings its own.
        if (control == EControl::kTallyType || control == EControl::kGpio)
            enable = enable && brandZero;
        widget->setEnabled(enable);
        const QString note = QString::fromStdString(m_model.CapabilityNote(control));
        if (widget->toolTip() != note)
            widget->setToolTip(note);
    }
    m_ui->setButton->setEnabled(m_model.SetEnabled());
    m_readButton->setEnabled(m_model.ReadEnabled());
    m_saveProfileButton->setEnabled(m_model.SaveProfileEnabled());
    m_loadProfileButton->setEnabled(m_model.LoadProfileEnabled());
    // Every notification comes here: only a changed text lays the page out.
    const QString status = statusText();
    if (m_status->text() != status)
        m_status->setText(status);
}

QString ConfigPage::statusText() const
{
    return QString::fromStdString(m_model.StatusText());
}

void ConfigPage::clearValues()
{
    // Nothing of another station, or of this one before its restart, may
    // stay on the page to be written back.
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (auto* combo = qobject_cast<QComboBox*>(controlWidget(control)))
            combo->setCurrentIndex(-1);
    }
    m_ui->channelEdit->clear();
    m_ui->passwordEdit->clear();
    markDiffering({});
}

int ConfigPage::controlIndices(int (&indices)[kControlCount]) const
{
    for (int k = 0; k < kControlCount; ++k) {
        auto* combo = qobject_cast<QComboBox*>(controlWidget(static_cast<EControl>(k)));
        indices[k] = combo != nullptr ? combo->currentIndex() : 0;
    }
    return FirstUnselected(indices, m_model.Family(), m_model.Version());
}

SControlState ConfigPage::controlState() const
{
    SControlState state;
    controlIndices(state.indices);
    state.channel = m_ui->channelEdit->text().toStdString();
    state.password = m_ui->passwordEdit->text().toStdString();
    return state;
}

void ConfigPage::onSetClicked()
{
    if (!m_portOpen || !m_model.SetEnabled())
        return;
    m_model.OperatorActed();
    applyModel();
    if (askForMissingValue() || !saveExchange())
        return;
    SBsSettings record = m_settings;
    if (!recordFromControls(&record))
        return;
    m_settings = record;
    m_written = record;
    m_verify = m_verifyCheck->isChecked() ? EVerify::kAwaitWrite : EVerify::kNone;
    // The page leaves m_settings alone until the write-down has ended (its
    // result comes after the worker's last use of it).
    if (StartWorker([this] { SetAllSettings(m_link, m_settings); })) {
        m_model.LaunchRequested();
        applyModel();
    }
}

void ConfigPage::onReadClicked()
{
    if (!m_model.ReadEnabled())
        return;
    m_model.OperatorActed();
    m_verify = EVerify::kNone;
    startReadBack();
}

bool ConfigPage::askForMissingValue()
{
    // Checked before the edits' own check, so that an edit the station left
    // empty is named as such, not as a number typed wrong.
    const SMissingValue missing =
        FirstMissingValue(controlState(), m_stationValues, m_model.Family(), m_model.Version());
    if (missing.control < 0)
        return false;
    ShowMessage(this, QMessageBox::Warning, QString::fromStdString(missing.words));
    controlWidget(static_cast<EControl>(missing.control))->setFocus(Qt::OtherFocusReason);
    return true;
}

void ConfigPage::storeControls(SBsSettings* record) const
{
    // Every control that holds a value gives it to the record and makes it
    // known there; one without a value leaves the record as it was.
    int channel = 0;
    if (ParseLeadingInt(m_ui->channelEdit->text(), &channel)) {
        record->channel = channel;
        MarkKnown(EControl::kChannel, record);
    }
    int password = 0;
    if (ParseLeadingInt(m_ui->passwordEdit->text(), &password)) {
        record->password = password;
        MarkKnown(EControl::kPassword, record);
    }
    int indices[kControlCount];
    controlIndices(indices);
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        // A setting the station does not offer keeps the record's value.
        if (control == EControl::kChannel || control == EControl::kPassword ||
            !m_model.Offered(control) || indices[k] < 0)
            continue;
        StoreIndex(control, indices[k], record);
        MarkKnown(control, record);
    }
}

bool ConfigPage::recordFromControls(SBsSettings* record)
{
    // Set and save take the controls whole: every offered one has a value
    // (askForMissingValue) and the edits passed their check (saveExchange).
    int indices[kControlCount];
    if (controlIndices(indices) >= 0)
        return false;
    storeControls(record);
    record->channel = m_channel;
    record->password = m_password;
    return true;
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
    const SSettingInfo& channelRange = SettingInfo(ESetting::kChannel);
    if (!InSettingRange(channelRange, m_channel)) {
        refuseField(m_ui->channelEdit, range.arg(channelRange.minValue).arg(channelRange.maxValue));
        return false;
    }
    const SSettingInfo& passwordRange = SettingInfo(ESetting::kPassword);
    if (!InSettingRange(passwordRange, m_password)) {
        refuseField(m_ui->passwordEdit,
                    range.arg(passwordRange.minValue).arg(passwordRange.maxValue));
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
