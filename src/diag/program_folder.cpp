/*
 * Cuts the running program's path just after its last separator.
 */
#include "diag/program_folder.h"

#include "platform/platform.h"

namespace qlx
{

std::string ProgramFolder()
{
    const std::string exe = ProgramPath();
    const size_t slash = exe.find_last_of(std::string("/") + PathSeparator());
    // An empty path has no separator either, so it ends here too.
    if (slash == std::string::npos)
        return {};
    return exe.substr(0, slash + 1);
}

} // namespace qlx
