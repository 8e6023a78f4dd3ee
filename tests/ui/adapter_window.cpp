/*
 * Builds a main window whose pages watch for adapters, and lets a test read and drive it through
 * widgets found by object name. The constructor sets up stored settings, log file, scripted
 * answers and timings first, because the pages begin listing and watching as the window is made.
 * Tests then plug or unplug in the bed, choose or open a port here and compare what the pages
 * list. Waits run the Qt event loop, so that news from the monitors and the link can arrive while
 * a test stands still.
 */
#include "adapter_window.h"

#include "ui_harness.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <thread>

namespace qlx::uitest
{

// The bed is not used here; asking for it makes the caller have one first. A bed declared before
// the window also outlives it, since locals are destroyed in reverse order.
CAdapterWindow::CAdapterWindow(test::CAdapterBed&)
{
    // Has to come before the window is made: a new window takes up the port remembered from the
    // run before.
    ForgetRememberedSettings();
    StartFreshLogFile();
    AnswerQuestions(false);
    AnswerChoices(-1);
    TakeMessages();
    ui::MainWindow::Options options;
    options.configPage.watchPorts = true;
    // A take waits as long as against a real station: a pulled cable is
    // seen well before a take gives up.
    options.configPage.linkTimings = UiTestTimings();
    // Must follow the assignment above, which replaces the whole set of timings and would undo it.
    options.configPage.linkTimings.takeWaitMs = 1500;
    options.configPage.cataloguePath = [](int family) { return CataloguePath(family); };
    options.productionPage.watchPorts = true;
    options.productionPage.workerOptions = {QStringLiteral("--fast-link")};
    options.productionPage.restartPauseMs = 200;
    m_window = std::make_unique<ui::MainWindow>(std::move(options));
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    production()->setFileChooser(nullptr);
    // What is written may wait in the file's buffer until `profile` is destroyed at the end of the
    // constructor, so the file is complete once the constructor returns.
    QFile profile(profilePath());
    if (profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        profile.write("{\"sceneLevel\": 2}\n");
    production()->findChild<QLineEdit*>(QStringLiteral("profileEdit"))->setText(profilePath());
}

CAdapterWindow::~CAdapterWindow()
{
    // Reset by hand because m_dir is declared after m_window and would otherwise be destroyed
    // first, taking the profile away under a living window. Messages shown while closing are then
    // dropped, so they do not count in the next test.
    m_window.reset();
    TakeMessages();
}

QComboBox* CAdapterWindow::portCombo()
{
    return config()->findChild<QComboBox*>(QStringLiteral("portCombo"));
}

QPushButton* CAdapterWindow::button(const char* name)
{
    return config()->findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* CAdapterWindow::edit(const char* name)
{
    return config()->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QPushButton* CAdapterWindow::importButton(const char* name)
{
    return import()->findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* CAdapterWindow::importPath()
{
    return import()->findChild<QLineEdit*>(QStringLiteral("pathEdit"));
}

QString CAdapterWindow::configLog()
{
    return config()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"))->toPlainText();
}

// Both pages call their pane logPane, so the search starts from the page; from the window it could
// find the other page's.
QString CAdapterWindow::importLog()
{
    return import()->findChild<QPlainTextEdit*>(QStringLiteral("logPane"))->toPlainText();
}

QStringList CAdapterWindow::settingsPorts()
{
    return Items(portCombo());
}

QStringList CAdapterWindow::productionPorts()
{
    QStringList names;
    auto* table = production()->findChild<QTableWidget*>(QStringLiteral("portTable"));
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 0)->text();
    return names;
}

// Matches the device path kept under Qt::UserRole, not the name shown. A path that is not listed
// gives false, the same as an unticked one.
bool CAdapterWindow::productionChecked(const QString& path)
{
    auto* table = production()->findChild<QTableWidget*>(QStringLiteral("portTable"));
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->data(Qt::UserRole).toString() == path)
            return table->item(row, 0)->checkState() == Qt::Checked;
    }
    return false;
}

// Text typed into the box can leave the index on the entry chosen before, so the text must also
// equal that entry's. With index 0 on an adapter's name and "/dev/ttyUSB0" typed over it, the
// result is empty.
QString CAdapterWindow::chosenPort()
{
    QComboBox* combo = portCombo();
    if (combo->currentIndex() < 0 || combo->currentText() != combo->itemText(combo->currentIndex()))
        return {};
    return combo->currentText();
}

bool CAdapterWindow::choosePort(const QString& shown)
{
    const int index = portCombo()->findText(shown);
    if (index < 0)
        return false;
    ChooseItem(portCombo(), index);
    return true;
}

bool CAdapterWindow::connect(const QString& shown)
{
    if (!choosePort(shown))
        return false;
    // Counted before the click, so that a success line from an earlier connection does not end the
    // wait: with one in the log already, the wait needs a second. A timeout returns false.
    const int before = static_cast<int>(configLog().count(QStringLiteral("获取配置成功")));
    button("openButton")->click();
    return QTest::qWaitFor(
        [&] {
            return configLog().count(QStringLiteral("获取配置成功")) > before &&
                   !config()->dialogueBusy();
        },
        kConnectWaitMs);
}

// For /proc/self/fd the count includes the descriptor the iterator itself holds open while it
// reads, so compare it with another count made here, not with a number worked out by hand.
std::size_t ProcessEntries(const char* folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// Counts once before waiting, so a target already met returns at once. On a timeout the last count
// comes back, and the caller has to compare it with the target.
std::size_t ProcessEntriesOnceAt(const char* folder, std::size_t target, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::size_t count = ProcessEntries(folder);
    while (count != target && std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(20);
        count = ProcessEntries(folder);
    }
    return count;
}

} // namespace qlx::uitest
