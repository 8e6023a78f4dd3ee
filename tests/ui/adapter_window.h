// The window program over emulated adapters: a main window on the offscreen
// platform whose pages list the ports of a umockdev test bed and follow its
// adapters (both port monitors on), at the short link timings, with a
// production profile ready; and counts of this process's threads and
// descriptors, to show that a pulled cable leaves nothing behind.
#pragma once

#include "adapter_bed.h"
#include "ui/main_window.h"
#include "ui/production_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <memory>

namespace qlx::uitest
{

class CAdapterWindow
{
public:
    // Make and plug the bed first: the pages list and watch what is there
    // when they start.
    explicit CAdapterWindow(test::CAdapterBed& bed);
    ~CAdapterWindow(); // closes the link and stops the workers

    ui::MainWindow& window() { return *m_window; }
    ui::ConfigPage* config() { return m_window->configPage(); }
    ui::ImportPage* import() { return m_window->importPage(); }
    ui::ProductionPage* production() { return m_window->productionPage(); }

    QComboBox* portCombo();
    QPushButton* button(const char* name);       // settings page
    QLineEdit* edit(const char* name);           // settings page
    QPushButton* importButton(const char* name); // import page
    QLineEdit* importPath();
    QString configLog();
    QString importLog();

    // The names each page lists, in order.
    QStringList settingsPorts();
    QStringList productionPorts();
    // Whether the production page's list has the port `path` ticked.
    bool productionChecked(const QString& path);
    // The entry chosen in the settings page's port box ("" for a typed text).
    QString chosenPort();
    // Chooses the entry `shown` as the operator does; false when not listed.
    bool choosePort(const QString& shown);
    // Chooses `shown`, opens it and waits for the read-back to end.
    bool connect(const QString& shown);

    // A profile for production runs.
    QString profilePath() const { return m_dir.filePath(QStringLiteral("profile.json")); }

private:
    std::unique_ptr<ui::MainWindow> m_window;
    QTemporaryDir m_dir;
};

// Entries of /proc/self/task or /proc/self/fd.
std::size_t ProcessEntries(const char* folder);
// Waits up to `ms` for the count of `folder` to be `target`; the count then.
std::size_t ProcessEntriesOnceAt(const char* folder, std::size_t target, int ms);

} // namespace qlx::uitest
