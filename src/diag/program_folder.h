// Where the running program lives: the catalogues and the log are looked for
// next to it.
#pragma once

#include <string>

namespace qlx {

// Folder of the running program (/proc/self/exe), with a trailing '/'; "" when
// it cannot be found.
std::string ProgramFolder();

} // namespace qlx
