// A fresh folder of its own under the system's temporary folder, for a
// test's log files and scripts. Returned as a UTF-8 path without a trailing
// separator.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace qlx::test
{

inline std::string MakeTempFolder(const std::string& prefix)
{
    static std::mt19937_64 random(static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            base / (prefix + std::to_string(random() % 1000000007));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error))
            return reinterpret_cast<const char*>(folder.u8string().c_str());
    }
    return {};
}

} // namespace qlx::test
