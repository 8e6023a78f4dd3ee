#include "diag/log_folder.h"

#include "diag/program_folder.h"
#include "platform/platform.h"

namespace qlx::detail
{

namespace
{

std::string WithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == PathSeparator()))
        path.pop_back();
    return path;
}

} // namespace

std::string ResolveLogFolder(const std::string& override)
{
    if (!override.empty()) {
        const std::string folder = WithoutTrailingSeparator(override);
        MakeFolders(folder);
        return folder;
    }
    // Next to the program, as the operator expects it; an installed program
    // usually may not write there, hence the per-user folder.
    if (const std::string program = ProgramFolder(); !program.empty()) {
        const std::string folder = program + "log";
        MakeFolders(folder);
        if (IsWritableFolder(folder))
            return folder;
    }
    const std::string folder = UserLogFolder();
    MakeFolders(folder);
    return folder;
}

} // namespace qlx::detail
