// Where the log file goes. Not for use outside src/diag.
#pragma once

#include <string>

namespace qlx::detail
{

// The log folder, created when missing: `override` when it is not empty,
// otherwise "log" next to the program when that can be created and written,
// otherwise the per-user folder (UserLogFolder). No trailing separator.
std::string ResolveLogFolder(const std::string& override);

} // namespace qlx::detail
