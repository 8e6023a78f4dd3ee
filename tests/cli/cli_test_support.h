// What the command-line tests share: a temporary folder for the log, profiles
// and scripts, simulated stations on real pseudo-terminals, and the common
// arguments of a run.
#pragma once

#include "cli_process.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qlx::clitest
{

// Generous limits for one run: a real-timing read-back takes about 15 s.
inline constexpr int kFastRunTimeoutMs = 30000;
inline constexpr int kRealRunTimeoutMs = 90000;

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A station on its own pseudo-terminal, started.
    std::unique_ptr<sim::SimStation> StartStation(sim::SimOptions options = {});

    // "--log-dir <tmp> --fast-link <command> --port <path> --wait 10", then `more`.
    std::vector<std::string> FastArgs(const std::string& command, const std::string& port,
                                      const std::vector<std::string>& more = {}) const;

    // Writes `text` to a file in the temporary folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) const;

    // Lines of the log file(s) in the temporary folder.
    std::vector<std::string> LogLines() const;

    std::string m_dir;
};

// True when a line sent to the station is a set command.
bool HasSetLine(const sim::SimStation& station);

// The line of a table that starts with `name`, "" when none.
std::string TableLine(const std::string& table, const std::string& name);

} // namespace qlx::clitest
