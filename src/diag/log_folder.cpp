#include "diag/log_folder.h"

#include "diag/program_folder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qlx::detail
{

namespace
{

bool IsWritableFolder(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// Creates `path` and every missing folder above it. The result is not
// needed: whether the log file can be opened there decides.
void MakeFolders(const std::string& path)
{
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

} // namespace

std::string ResolveLogFolder(const std::string& override)
{
    if (!override.empty()) {
        const std::string folder = WithoutTrailingSlash(override);
        MakeFolders(folder);
        return folder;
    }
    // Next to the program, as the operator expects it; an installed program
    // usually may not write there, hence the per-user state folder.
    if (const std::string program = ProgramFolder(); !program.empty()) {
        const std::string folder = program + "log";
        mkdir(folder.c_str(), 0755);
        if (IsWritableFolder(folder))
            return folder;
    }
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        state = WithoutTrailingSlash(xdg);
    else
        state = HomeFolder() + "/.local/state";
    const std::string folder = state + "/qlxbs/log";
    MakeFolders(folder);
    return folder;
}

} // namespace qlx::detail
