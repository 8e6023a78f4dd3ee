// Runs qlxbs-cli as a child process.
#include "cli_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlx::clitest
{

namespace
{

// The steady clock is not moved by changes of the system time, so deadlines and run times stay
// right.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string CliPath()
{
    return QLXBS_CLI_PATH;
}

// The wait after SIGKILL reaps the child so that no zombie stays behind. Finish sets m_pid to -1,
// which keeps this from signalling a process number that may have been reused.
CCliProcess::~CCliProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_outFd >= 0)
        close(m_outFd);
    if (m_errFd >= 0)
        close(m_errFd);
    CloseStdin();
}

// Creates the pipes, forks, and leaves the parent with its own ends only. A program that cannot be
// executed still gives true here and shows up later as exit status 127.
bool CCliProcess::Start(const std::vector<std::string>& args, const std::string& program,
                        bool pipeStdin)
{
    std::string path = program.empty() ? CliPath() : program;
    int outPipe[2];
    int errPipe[2];
    int inPipe[2] = {-1, -1};
    // O_CLOEXEC keeps pipe ends out of other children; a write end held by a second process would
    // delay the end of output. The copies made by dup2 do not carry the flag and survive execv.
    if (pipeStdin && pipe2(inPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(path.data());
    // execv wants writable char pointers, so the arguments are copied; the copies must outlive the
    // fork.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    m_startSeconds = NowSeconds();
    pid_t pid = fork();
    if (pid == 0) {
        if (inPipe[0] >= 0)
            dup2(inPipe[0], STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        execv(path.c_str(), argv.data());
        // _exit skips the test program's exit handlers and buffered output, which the forked child
        // also holds.
        _exit(127);
    }
    // While the parent kept a write end open, reading would never reach the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (inPipe[0] >= 0)
        close(inPipe[0]);
    m_inFd = inPipe[1];
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return false;
    }
    m_pid = pid;
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    return true;
}

bool CCliProcess::Collect(int timeoutMs)
{
    if (m_outFd < 0 && m_errFd < 0)
        return false;
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    // A timeout or an interrupted poll is not the end, so the answer is true and the caller checks
    // its own deadline. A closed pipe has descriptor -1, which poll ignores.
    if (poll(fds, 2, timeoutMs) <= 0)
        return true;
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? m_outFd : m_errFd;
        if (fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char buf[4096];
        // A hang-up can arrive with data still in the pipe, so the pipe is closed only once read
        // returns nothing more.
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            (i == 0 ? m_out : m_err).append(buf, static_cast<size_t>(n));
        } else {
            close(fd);
            fd = -1;
        }
    }
    return m_outFd >= 0 || m_errFd >= 0;
}

bool CCliProcess::WaitOutput(const std::function<bool(const std::string&)>& ready, int timeoutMs)
{
    double deadline = NowSeconds() + timeoutMs / 1000.0;
    for (;;) {
        if (ready(m_out))
            return true;
        int leftMs = static_cast<int>((deadline - NowSeconds()) * 1000);
        // One last check, since the final Collect may have brought the awaited text.
        if (leftMs <= 0 || !Collect(leftMs))
            return ready(m_out);
    }
}

void CCliProcess::Signal(int signal)
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

bool CCliProcess::WriteStdin(const std::string& text)
{
    std::signal(SIGPIPE, SIG_IGN); // a worker that ended must not end the test
    return m_inFd >= 0 &&
           write(m_inFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void CCliProcess::CloseStdin()
{
    if (m_inFd >= 0) {
        close(m_inFd);
        m_inFd = -1;
    }
}

SCliRun CCliProcess::Finish(int timeoutMs)
{
    SCliRun run;
    if (m_pid <= 0)
        return run;
    double deadline = NowSeconds() + timeoutMs / 1000.0;
    bool killed = false;
    for (;;) {
        int leftMs = static_cast<int>((deadline - NowSeconds()) * 1000);
        if (leftMs <= 0) {
            kill(m_pid, SIGKILL);
            killed = true;
            break;
        }
        if (!Collect(leftMs))
            break;
    }
    run.out = m_out;
    run.err = m_err;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and reports the resource use of that child alone.
    wait4(m_pid, &status, 0, &usage);
    run.seconds = NowSeconds() - m_startSeconds;
    run.maxRssKb = usage.ru_maxrss;
    m_pid = -1;
    // A normal exit with status 3 gives 3; ending by a signal, or by the timeout above, gives -1.
    run.exitCode = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

SCliRun RunCli(const std::vector<std::string>& args, int timeoutMs)
{
    CCliProcess process;
    if (!process.Start(args))
        return {};
    return process.Finish(timeoutMs);
}

} // namespace qlx::clitest
