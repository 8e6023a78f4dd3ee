// What the window program is told on its command line.
#pragma once

#include <string>
#include <vector>

namespace qlx::win
{

struct SAppOptions {
    bool demo = false;                // --demo: a simulated station listed first
    int demoFamily = 2;               // --demo-family: 0 TQLX-BS, 1 MRV-BS, 2 QLX-BS
    std::string demoVersion = "2334"; // --demo-version: four version characters
};

// Parses the arguments after the program's name (UTF-8). Returns "" and
// fills *options, or a message saying what is wrong.
std::string ParseAppOptions(const std::vector<std::string>& arguments, SAppOptions* options);

// The usage text.
const char* AppUsage();

} // namespace qlx::win
