/*
 * Hands a file to the parsers as unaltered bytes: binary mode keeps line ends as stored, and the
 * old content of `text` is replaced.
 */
#include "station_profile/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qlx::profile
{

SProblem ReadTextFile(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {EProblem::kCannotRead, 0, {}, std::strerror(errno)};
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return {};
}

} // namespace qlx::profile
