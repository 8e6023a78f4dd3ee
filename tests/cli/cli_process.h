// Runs the built qlxbs-cli as a child process, the way a technician's script
// or a test rig does, and collects what it printed and how it ended.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qlx::clitest
{

struct SCliRun {
    int exitCode = -1;  // the status it exited with; -1 when it was killed
    std::string out;    // stdout
    std::string err;    // stderr
    double seconds = 0; // wall time from start to end
    long maxRssKb = 0;  // peak resident memory of the process
};

class CCliProcess
{
public:
    CCliProcess() = default;
    ~CCliProcess(); // kills a process that was not finished
    CCliProcess(const CCliProcess&) = delete;
    CCliProcess& operator=(const CCliProcess&) = delete;

    // Starts `program` (the path of qlxbs-cli by default) with `args`. With
    // `pipeStdin` its stdin is a pipe the test writes (WriteStdin) and closes
    // (CloseStdin); otherwise it inherits the test's stdin.
    bool Start(const std::vector<std::string>& args, const std::string& program = "",
               bool pipeStdin = false);
    // Collects what it prints while it runs until `ready` holds for stdout
    // so far; false when `timeoutMs` passed first or the process ended.
    bool WaitOutput(const std::function<bool(const std::string&)>& ready, int timeoutMs);
    const std::string& OutSoFar() const { return m_out; }
    void Signal(int signal);
    bool WriteStdin(const std::string& text);
    void CloseStdin();
    // Collects its output until it ends; kills it after `timeoutMs`.
    SCliRun Finish(int timeoutMs);

private:
    // Reads what is there within `timeoutMs`; false once both pipes ended.
    bool Collect(int timeoutMs);

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_inFd = -1;
    std::string m_out;
    std::string m_err;
    double m_startSeconds = 0;
};

// Start and Finish in one.
SCliRun RunCli(const std::vector<std::string>& args, int timeoutMs);

// The path of the built qlxbs-cli.
std::string CliPath();

} // namespace qlx::clitest
