// The window program's world for its tests: the main window on the offscreen
// platform, a simulated station on a real pseudo-terminal listed first in the
// port list, short link timings, a log file and example catalogues in a
// temporary folder, and message boxes recorded instead of shown.
#pragma once

#include "link/serial.h"
#include "link/timings.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"
#include "ui/config_page.h"
#include "ui/import_page.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlx::uitest
{

// Long enough for a power-on, login and read-back at the short timings.
inline constexpr int kConnectWaitMs = 15000;
// A write-down or a replay at the short timings.
inline constexpr int kDialogueWaitMs = 10000;

// Sets the log folder, the example catalogues and the message recorder once
// per test program (call from initTestCase).
void InitUiTests();

// The short link timings every window of the tests runs its link at.
SLinkTimings UiTestTimings();

// Moves the log to a file of its own in a new folder, so that a test counts
// only its own lines.
void StartFreshLogFile();

// A quick station: powers on 30 ms after the port opens, answers in 5 ms.
sim::SimOptions QuickStation(int family = 2, const std::string& version = "2334");

// Example catalogue of every family: brand 0 "通用并口" (models 0 and 1),
// brand 1 "品牌甲" (models 0 and 1), brand 2 "品牌乙" (model 0); the first
// brand name carries the family ("通用并口-F2") so a reload shows which file
// was read. Defaults: brand 0 (0,0) (0,1); brand 1 (1,0) (2,1); brand 2 (3,0).
std::string CataloguePath(int family);

struct SMessage {
    QMessageBox::Icon icon;
    QString text;
};
// Message boxes since the last call, oldest first; the list is emptied.
std::vector<SMessage> TakeMessages();

// How the recorded questions are answered (false: "no", the default button).
void AnswerQuestions(bool yes);
// How the recorded choices are answered: the index of the button, -1 for
// the default one.
void AnswerChoices(int index);
// Whether message boxes are recorded (the default) or shown for real, for a
// test that presses their buttons.
void RecordMessageBoxes(bool record);

// Empties what the window remembers between runs (QSettings).
void ForgetRememberedSettings();

class Harness
{
public:
    // Starts `station` (unless null) and a main window that lists it first;
    // with `forget`, the window starts as on a first run. `cataloguePath`
    // replaces the example catalogues (CataloguePath); `workerOptions` go to
    // the production page's workers.
    explicit Harness(std::optional<sim::SimOptions> station = QuickStation(), bool forget = true,
                     std::function<std::string(int family)> cataloguePath = {},
                     QStringList workerOptions = {});
    ~Harness();

    ui::MainWindow& window() { return *m_window; }
    ui::ConfigPage* config() { return m_window->configPage(); }
    ui::ImportPage* import() { return m_window->importPage(); }
    sim::SimStation* station() { return m_station.get(); }
    std::unique_ptr<ui::MainWindow> releaseWindow() { return std::move(m_window); }

    QComboBox* combo(const char* name);
    QLineEdit* edit(const char* name);           // settings page
    QPushButton* button(const char* name);       // settings page
    QPushButton* importButton(const char* name); // import page
    QLineEdit* importPath();
    QString configLog();
    QString importLog();

    // Clicks "打开端口" with the first port selected.
    void clickOpen();
    // Opens the station's port and waits for the read-back to end; false on
    // time-out.
    bool connectAndReadBack();
    // Lines the station received that begin with `prefix` ("set ").
    QStringList stationLines(const QString& prefix);
    // The window's station link and whether its port is open.
    CStationLink& link() { return config()->link(); }
    bool linkOpen() { return SerialIsOpen(link().Channel()); }

private:
    std::unique_ptr<sim::SimStation> m_station;
    std::unique_ptr<ui::MainWindow> m_window;
};

// Picks item `index` the way the operator does (the page hears "activated").
void ChooseItem(QComboBox* combo, int index);

// The texts of a combo box's items.
QStringList Items(const QComboBox* combo);

} // namespace qlx::uitest
