// The settings page: its widgets, and each operator action and notification
// handed to the page model, whose answer the page carries out.
#include "ui/config_page.h"

#include "ui/log_pane.h"
#include "ui/message_box.h"
#include "ui/page_text.h"
#include "ui_config_page.h"

#include "link/serial.h"
#include "link/worker.h"
#include "protocol/dialogue.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>

namespace qlx::ui
{
namespace
{

QString chooseProfileWithDialog(QWidget* parent, bool save, const QString& folder)
{
    const SProfileChoice choice = ProfileFileChoice(save, folder.toStdString());
    const QString filter = QtFilter(choice.text.filters);
    const QString title = QString::fromUtf8(choice.text.title);
    return save ? QFileDialog::getSaveFileName(parent, title, folder, filter)
                : QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QPushButton* addButton(QHBoxLayout* row, const char* name, EPageControl control, QWidget* parent)
{
    auto* button = new QPushButton(QtCaption(control), parent);
    button->setToolTip(QtTip(control));
    button->setObjectName(QString::fromLatin1(name));
    row->addWidget(button);
    return button;
}

SSettingsPageOptions modelOptions(const ConfigPage::Options& options, CStationLink& link,
                                  IRememberedValues& remembered)
{
    SSettingsPageOptions model;
    model.fixedPorts = options.fixedPorts;
    model.cataloguePath = options.cataloguePath;
    model.linkFamily = [&link] { return link.State().family; };
    model.remembered = &remembered;
    return model;
}

} // namespace

ConfigPage::ConfigPage(Options options, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ConfigPage>()), m_options(std::move(options)),
      m_model(modelOptions(m_options, m_link, m_remembered))
{
    m_ui->setupUi(this);
    SerialSetTimings(m_link.Channel(), m_options.linkTimings);

    // The fixed words: the page layer's description and the settings
    // table's names (the form holds only the layout).
    m_ui->connectionGroup->setTitle(QtCaption(EPageControl::kConnectionGroup));
    m_ui->portLabel->setText(QtCaption(EPageControl::kPortLabel));
    m_ui->refreshButton->setText(QtCaption(EPageControl::kRefresh));
    m_ui->refreshButton->setToolTip(QtTip(EPageControl::kRefresh));
    m_ui->settingsGroup->setTitle(QtCaption(EPageControl::kSettingsGroup));
    m_ui->setButton->setText(QtCaption(EPageControl::kSet));
    const std::pair<QLabel*, ESetting> labels[] = {
        {m_ui->channelLabel, ESetting::kChannel},
        {m_ui->passwordLabel, ESetting::kPassword},
        {m_ui->sceneLabel, ESetting::kSceneLevel},
        {m_ui->bgSuppressLabel, ESetting::kBgSuppressLevel},
        {m_ui->brandLabel, ESetting::kSwitcherBrand},
        {m_ui->modelLabel, ESetting::kSwitcherModel},
        {m_ui->tallyTypeLabel, ESetting::kTallyType},
        {m_ui->gpioLabel, ESetting::kGpioType},
        {m_ui->returnVolumeLabel, ESetting::kReturnVolume},
        {m_ui->echoLabel, ESetting::kEchoCancel},
        {m_ui->powerLabel, ESetting::kPowerLevel},
    };
    for (const auto& [label, setting] : labels)
        label->setText(SettingLabel(setting));

    // The progress bar keeps its place while hidden, so that the page does not
    // jump when a dialogue starts.
    QSizePolicy keep = m_ui->progressBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ui->progressBar->setSizePolicy(keep);
    m_ui->progressBar->hide();

    // The channel box takes only what a channel can be typed as: digits, no
    // more of them than the highest channel has, so that typing after a
    // value left unselected cannot make "1244". A value typed out of range
    // ("95") is refused at 设置 with the range's words; one the station
    // reported is shown as it stands, the validator judges only typing.
    const int channelDigits = EditDigits(EControl::kChannel);
    m_ui->channelEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(channelDigits)), m_ui->channelEdit));

    // The status line says at all times where the port, the station and the
    // dialogue stand, and why the last step failed.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setWordWrap(true);
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setAccessibleDescription(QStringLiteral("状态"));
    m_ui->pageLayout->insertWidget(1, m_status);

    // Read again, profiles and verify in the row above Set: whether Set
    // verifies is chosen before Set is pressed, and the keyboard meets them
    // in that order too. Access keys (Alt+letter) do not repeat within the
    // page: O 打开端口, C 关闭端口, F 刷新, R 读取, P 保存配置, L 载入配置,
    // V 写入后校验, S 设置.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    // Apart, so that the three buttons do not read as one bar.
    actions->setSpacing(8);
    m_readButton = addButton(actions, "readButton", EPageControl::kRead, this);
    m_saveProfileButton = addButton(actions, "saveProfileButton", EPageControl::kSaveProfile, this);
    m_loadProfileButton = addButton(actions, "loadProfileButton", EPageControl::kLoadProfile, this);
    m_verifyCheck = new QCheckBox(QtCaption(EPageControl::kVerify), this);
    m_verifyCheck->setObjectName(QStringLiteral("verifyCheck"));
    m_verifyCheck->setToolTip(QtTip(EPageControl::kVerify));
    actions->addWidget(m_verifyCheck);
    actions->addStretch(1);
    m_ui->settingsLayout->addLayout(actions, 6, 0, 1, 4);
    m_chooseProfile = &chooseProfileWithDialog;

    // Top to bottom, left to right; the form lists the controls down to 功率调节.
    setTabOrder(m_ui->powerCombo, m_readButton);
    setTabOrder(m_readButton, m_saveProfileButton);
    setTabOrder(m_saveProfileButton, m_loadProfileButton);
    setTabOrder(m_loadProfileButton, m_verifyCheck);
    setTabOrder(m_verifyCheck, m_ui->setButton);
    setTabOrder(m_ui->setButton, m_ui->logPane);

    // The keys of the usual programs: F5 reads again, Ctrl+S saves and
    // Ctrl+O loads a profile. Each presses its button, so that it does
    // nothing while the button is disabled. They belong to this page: on
    // another tab the page is hidden and they do not fire.
    const auto addKey = [this](const QKeySequence& key, QPushButton* button) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    addKey(QKeySequence(Qt::Key_F5), m_readButton);
    addKey(QKeySequence(Qt::CTRL | Qt::Key_S), m_saveProfileButton);
    addKey(QKeySequence(Qt::CTRL | Qt::Key_O), m_loadProfileButton);

    connect(m_ui->openButton, &QPushButton::clicked, this, [this] { run(m_model.ClickOpen()); });
    // Enter in the port box opens the port chosen or typed there.
    connect(m_ui->portCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!portOpen() && m_ui->openButton->isEnabled())
            m_ui->openButton->click();
    });
    connect(m_ui->refreshButton, &QPushButton::clicked, this,
            [this] { run(m_model.RefreshPorts()); });
    connect(m_ui->setButton, &QPushButton::clicked, this, [this] { run(m_model.ClickSet()); });
    connect(m_readButton, &QPushButton::clicked, this, [this] { run(m_model.ClickRead()); });
    connect(m_saveProfileButton, &QPushButton::clicked, this,
            [this] { run(m_model.ClickSaveProfile()); });
    connect(m_loadProfileButton, &QPushButton::clicked, this,
            [this] { run(m_model.ClickLoadProfile()); });
    connect(m_verifyCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rendering)
            m_model.SetVerifyAfterWrite(on);
    });
    connect(m_ui->portCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_rendering)
            m_model.SelectPort(index);
    });
    connect(m_ui->portCombo, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_rendering)
            m_model.EditPortText(text.toStdString());
    });
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (auto* combo = qobject_cast<QComboBox*>(controlWidget(control)))
            connect(combo, &QComboBox::activated, this,
                    [this, control](int index) { run(m_model.ChooseItem(control, index)); });
        else if (auto* edit = qobject_cast<QLineEdit*>(controlWidget(control)))
            connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& text) {
                if (m_rendering)
                    return;
                m_model.EditText(control, text.toStdString());
                render(); // the change is marked, and the status line says so
            });
    }

    m_portSettle = new QTimer(this);
    m_portSettle->setSingleShot(true);
    m_portSettle->setInterval(kPortSettleMs);
    connect(m_portSettle, &QTimer::timeout, this, [this] { run(m_model.PortsSettled()); });

    run(m_model.Start());

    if (m_options.watchPorts) {
        // The monitor calls on its own thread; the page lists on its own.
        m_monitor = std::make_unique<PortMonitor>([this] {
            QMetaObject::invokeMethod(
                this, [this] { run(m_model.PortsChanged()); }, Qt::QueuedConnection);
        });
    }
}

ConfigPage::~ConfigPage()
{
    m_model.Closing();
    // The monitor's thread ends before the page goes: no call comes after.
    m_monitor.reset();
}

void ConfigPage::focusPortBox()
{
    m_ui->portCombo->setFocus(Qt::OtherFocusReason);
}

void ConfigPage::handleNotification(const SNotification& note)
{
    run(m_model.OnNotification(note));
}

void ConfigPage::run(const SSettingsReaction& reaction)
{
    for (const std::string& line : reaction.logLines)
        appendLog(line);
    if (const std::optional<SSettingsReaction> failed = CarryOutOnLink(m_model, m_link, reaction)) {
        run(*failed);
        return;
    }
    if (reaction.settlePorts)
        m_portSettle->start();
    render();
    if (reaction.message) {
        const SPageMessage& message = *reaction.message;
        ShowMessage(this,
                    message.kind == EMessageKind::kWarning ? QMessageBox::Warning
                                                           : QMessageBox::NoIcon,
                    QString::fromStdString(message.text));
        if (message.focus >= 0) {
            QWidget* widget = controlWidget(static_cast<EControl>(message.focus));
            widget->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && message.selectAll)
                edit->selectAll();
        }
    }
    if (reaction.chooseProfile && m_chooseProfile) {
        const QString path =
            m_chooseProfile(this, reaction.chooseProfile->save,
                            QString::fromStdString(reaction.chooseProfile->folder));
        run(m_model.ProfileChosen(reaction.chooseProfile->save, path.toStdString()));
    }
}

bool ConfigPage::loadProfile(const QString& path)
{
    const SSettingsReaction reaction = m_model.ProfileChosen(false, path.toStdString());
    run(reaction);
    return !reaction.failed;
}

bool ConfigPage::saveProfile(const QString& path)
{
    const SSettingsReaction reaction = m_model.ProfileChosen(true, path.toStdString());
    run(reaction);
    return !reaction.failed;
}

void ConfigPage::appendLog(const std::string& line)
{
    AppendToPane(m_ui->logPane, QString::fromStdString(line));
}

} // namespace qlx::ui
