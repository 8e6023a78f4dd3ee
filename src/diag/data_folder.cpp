#include "diag/data_folder.h"

#include "diag/program_folder.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qlx
{

namespace
{

bool IsReadableFile(const std::string& path)
{
    struct stat info {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

} // namespace

std::vector<std::string> DataFolders()
{
    std::vector<std::string> folders;
    const std::string program = ProgramFolder();
    if (!program.empty()) {
        folders.push_back(program);
        // An install copied or unpacked under another prefix (a home folder,
        // /opt, a package unpacked for a check) keeps bin/ and share/ side by
        // side; the configured folder would name a prefix that may not exist.
        std::string share = std::filesystem::path(program + "../share/qlxbs/")
                                .lexically_normal()
                                .string();
        if (share != program)
            folders.push_back(share);
    }
#ifdef QLXBS_DATA_DIR
    std::string configured = QLXBS_DATA_DIR;
    if (!configured.empty() && configured.back() != '/')
        configured += '/';
    bool known = false;
    for (const std::string& folder : folders)
        known = known || folder == configured;
    if (!known)
        folders.push_back(configured);
#endif
    return folders;
}

std::string FindDataFile(const std::string& relative)
{
    for (const std::string& folder : DataFolders()) {
        const std::string path = folder + relative;
        if (IsReadableFile(path))
            return path;
    }
    return {};
}

} // namespace qlx
