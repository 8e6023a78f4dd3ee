// What the command-line tests share.
#include "cli_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qlx::clitest
{

// Gives each test a fresh folder and keeps its path in m_dir, which the other methods build on:
// FastArgs passes it as the log folder, WriteFile writes into it, LogLines reads the logs back,
// and TearDown removes it.
void CliTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qlxbs-cli-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable string, which then holds the
    // real path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
}

void CliTest::TearDown()
{
    std::error_code ignored;
    // With the error_code overload a failed removal neither throws nor fails the test.
    std::filesystem::remove_all(m_dir, ignored);
}

std::unique_ptr<sim::SimStation> CliTest::StartStation(sim::SimOptions options)
{
    auto station = std::make_unique<sim::SimStation>(std::move(options));
    std::string error;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
    // station is handed back even when Start failed.
    EXPECT_TRUE(station->Start(&error)) << error;
    return station;
}

std::vector<std::string> CliTest::FastArgs(const std::string& command, const std::string& port,
                                           const std::vector<std::string>& more) const
{
    std::vector<std::string> args = {"--log-dir", m_dir, "--fast-link", command,
                                     "--port",    port,  "--wait",      "10"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string CliTest::WriteFile(const std::string& name, const std::string& text) const
{
    std::string path = m_dir + "/" + name;
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the caller gets the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> CliTest::LogLines() const
{
    std::vector<std::string> lines;
    // Directory order is unspecified: lines keep their order within one file, not across files.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        if (entry.path().extension() != ".log")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(file, line))
            lines.push_back(line);
    }
    return lines;
}

bool HasSetLine(const sim::SimStation& station)
{
    for (const sim::SimLine& line : station.ReceivedLines()) {
        if (line.text.find("set ") != std::string::npos)
            return true;
    }
    return false;
}

std::string TableLine(const std::string& table, const std::string& name)
{
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching at position 0 only, with a space added, keeps `channel` from matching a row
        // that starts with `channels`.
        if (line.rfind(name + " ", 0) == 0)
            return line;
    }
    return {};
}

} // namespace qlx::clitest
