// What the window program is told on its command line.
#pragma once

#include <QStringList>

#include <string>

namespace qlx::ui
{

struct AppOptions {
    bool demo = false;                // --demo: a simulated station on a pseudo-terminal
    int demoFamily = 2;               // --demo-family: 0 TQLX-BS, 1 MRV-BS, 2 QLX-BS
    std::string demoVersion = "2334"; // --demo-version: four version characters
};

// Parses the arguments (QCoreApplication::arguments()). On a bad value or
// --help it prints the usage and sets `*exitCode`, and the program ends.
AppOptions ParseAppOptions(const QStringList& arguments, int* exitCode);

// The example script that the import page offers in demo mode:
// examples/demo-script.txt in the first data folder that holds it (next to the
// program, ../share/qlxbs beside it, the configured data folder); "" when none
// does.
QString DemoScriptPath();

} // namespace qlx::ui
