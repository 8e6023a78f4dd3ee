#include "diag/log_folder.h"

#include "platform/platform.h"

#include <filesystem>
#include <system_error>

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

// A program installed under a prefix (…/bin beside …/share/qlxbs, as the
// package puts it in /usr/bin) never gets a log folder of its own: root could
// write one into /usr/bin, where no packaged file belongs.
bool IsInstalledProgram(const std::string& programFolder)
{
    std::error_code ignored;
    return std::filesystem::is_directory(PathFromUtf8(programFolder + ".." + PathSeparator() + "share" +
                                                      PathSeparator() + "qlxbs"),
                                         ignored);
}

} // namespace

std::string ResolveLogFolder(const std::string& override, const std::string& programFolder)
{
    if (!override.empty()) {
        const std::string folder = WithoutTrailingSeparator(override);
        MakeFolders(folder);
        return folder;
    }
    // Next to the program, as the operator expects it; an installed program
    // usually may not write there, hence the per-user folder.
    if (!programFolder.empty() && !IsInstalledProgram(programFolder)) {
        const std::string folder = programFolder + "log";
        MakeFolders(folder);
        if (IsWritableFolder(folder))
            return folder;
    }
    const std::string folder = UserLogFolder();
    MakeFolders(folder);
    return folder;
}

} // namespace qlx::detail
