// The text a log file holds, as the program wrote it: UTF-8 with "\n", on
// every platform. On Windows (the platform whose paths use '\\') the file
// stores GBK with CR LF for every line feed; this undoes that, so that tests
// of what was logged read the same everywhere. The bytes themselves are
// tested on their own (diag/log_test.cpp).
#pragma once

#include "platform/platform.h"

#include <fstream>
#include <sstream>
#include <string>

namespace qlx::test
{

inline std::string LogTextOf(const std::string& bytes)
{
    if (PathSeparator() != '\\')
        return bytes; // Linux stores the program's own text
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Every line feed was stored with a CR before it; a CR the message
        // had of its own stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return ConvertGbkToUtf8(text);
}

// The whole file at `path` through LogTextOf.
inline std::string ReadLogText(const std::string& path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return LogTextOf(all.str());
}

} // namespace qlx::test
