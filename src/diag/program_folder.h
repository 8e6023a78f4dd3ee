// Where the running program lives: the catalogues and the log are looked for
// next to it.
#pragma once

#include <string>

namespace qlx {

// Folder of the running program, with a trailing separator; "" when
// it cannot be found.
std::string ProgramFolder();

} // namespace qlx
