#include "ui/main_window.h"

#include "qlxbs_version.h"
#include "ui/about_dialog.h"
#include "ui/app_icon.h"
#include "ui/import_page.h"
#include "ui/message_box.h"
#include "ui/page_text.h"
#include "ui_main_window.h"

#include "link/serial.h"
#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QToolButton>

namespace qlx::ui
{

MainWindow::MainWindow(Options options, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    // The title carries the one version the program, its About box and its
    // Windows resources share.
    setWindowTitle(QString::fromUtf8(QLXBS_WINDOW_TITLE));
    setWindowIcon(AppIcon());

    m_configPage = new ConfigPage(std::move(options.configPage));
    m_importPage = new ImportPage(&m_configPage->link());
    m_importPage->setScriptPath(options.scriptPath);
    m_importPage->setUnwrittenChangesQuery([this] { return m_configPage->unwrittenChanges(); });
    m_productionPage = new ProductionPage(std::move(options.productionPage));
    const std::span<const char* const> titles = pages::PageTitles();
    m_ui->tabWidget->addTab(m_configPage, QString::fromUtf8(titles[0]));
    m_ui->tabWidget->addTab(m_importPage, QString::fromUtf8(titles[1]));
    m_ui->tabWidget->addTab(m_productionPage, QString::fromUtf8(titles[2]));
    // The port the settings page holds cannot serve a production run.
    m_productionPage->setHeldPortQuery([this] { return m_configPage->openPortPath(); });
    // ... and a port a production worker holds is not opened on the settings page.
    m_configPage->setProductionPortQuery(
        [this](const std::string& path) { return m_productionPage->holdsPort(path); });
    connect(m_configPage, &ConfigPage::importEnableChanged, m_productionPage,
            &ProductionPage::heldPortChanged);
    m_ui->tabWidget->setCurrentIndex(0);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
    connect(m_configPage, &ConfigPage::importEnableChanged, m_importPage,
            &ImportPage::setImportEnabled);

    // Window managers here give the window no system menu to add the About
    // item to; it sits in a small menu button beside the tabs instead.
    m_menuButton = new QToolButton(m_ui->tabWidget);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    // Worded, beside its icon, where the operator looks for help: a bare
    // corner icon went unnoticed.
    m_menuButton->setIcon(AppIcon());
    m_menuButton->setText(QtCaption(pages::EPageControl::kHelp));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolTip(QtTip(pages::EPageControl::kHelp));
    auto* menu = new QMenu(m_menuButton);
    QAction* about = menu->addAction(AppIcon(), QtCaption(pages::EPageControl::kAbout));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    m_menuButton->setMenu(menu);
    m_ui->tabWidget->setCornerWidget(m_menuButton, Qt::TopRightCorner);

    m_sink = std::make_unique<PageSink>(m_configPage, m_importPage);
    m_configPage->link().SetSink(m_sink.get());

    // The size and place of the last run; else room for every control and a
    // few lines of log, within the screen's free area.
    const QByteArray geometry = QSettings().value(QStringLiteral("window/geometry")).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        QSize start = minimumSizeHint().expandedTo(QSize(kStartWidthPx, kStartHeightPx));
        if (const QScreen* display = screen())
            start = start.boundedTo(display->availableGeometry().size());
        resize(start);
    }

    // The operator starts by choosing the port: the window opens with the
    // focus in the port box, not on the tab bar or the menu button.
    m_configPage->focusPortBox();
}

MainWindow::~MainWindow()
{
    shutDownLink();
}

void MainWindow::onTabChanged(int index)
{
    // The tab widget shows the page itself; the index is kept as the window
    // has always kept it, starting at -1 so that the first change counts.
    if (index == m_rememberedTab)
        return;
    m_rememberedTab = index;
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

bool MainWindow::dialogueRunning() const
{
    return DialogueRunning(m_configPage->link()) || WorkersRunning() > 0 ||
           m_configPage->dialogueBusy();
}

void MainWindow::stopDialogues()
{
    // The running dialogue finishes the line it is on (the station never
    // holds half a command) and sends nothing more; one still queued sends
    // nothing at all. Their last words reach the log pane before the pages go.
    DialogueRequestStop(m_configPage->link());
    WorkersWaitIdle(pages::kDialoguesEndWaitMs);
    QCoreApplication::sendPostedEvents();
}

void MainWindow::shutDownLink()
{
    if (m_linkShutDown)
        return;
    m_linkShutDown = true;
    // Workers are separate processes: they are stopped in order (a red row
    // for a station left unfinished), never just left behind or killed.
    m_productionPage->stopAndWait(ProductionPage::kStopWaitMs);
    // Closing the link makes every running dialogue fail its next take at
    // once; after they have ended, nothing is left to post to the pages.
    CStationLink& link = m_configPage->link();
    SerialClose(link.Channel());
    WorkersWaitIdle(pages::kDialoguesEndWaitMs);
    link.SetSink(nullptr);
    DialogueClearStop(link);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_linkShutDown) {
        m_closeQuestions.Begin();
        while (const std::optional<SCloseQuestion> question = m_closeQuestions.Next(closeState())) {
            const bool yes = AskQuestion(this, QString::fromStdString(question->text),
                                         QString::fromStdString(question->yes),
                                         QString::fromStdString(question->no));
            switch (m_closeQuestions.Answer(yes)) {
            case ECloseStep::kKeepOpen:
                event->ignore();
                return;
            case ECloseStep::kStopProductionRun:
                m_productionPage->stopAndWait(ProductionPage::kStopWaitMs);
                break;
            case ECloseStep::kStopDialogues:
                stopDialogues();
                break;
            case ECloseStep::kAskOn:
                break;
            }
        }
    }
    QSettings().setValue(QStringLiteral("window/geometry"), saveGeometry());
    shutDownLink();
    event->accept();
}

SCloseState MainWindow::closeState() const
{
    SCloseState state;
    state.productionRunning = m_productionPage->running();
    state.dialogueRunning = dialogueRunning();
    state.unwrittenChanges = m_configPage->unwrittenChanges();
    state.unexportedRows = m_productionPage->unexportedRows();
    return state;
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break; // Enter changes nothing and closes nothing
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace qlx::ui
