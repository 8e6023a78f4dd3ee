// Several stations set up at once: eight qlxbs-cli processes each write one
// simulated station (--simulate), side by side. The link is paced by the
// station's slow command interpreter, not by the PC, so eight at once should
// take hardly longer than one. Prints the ratio and the peak memory of one
// process.
//
//   bench_cli_parallel_write [--fast] [--processes N]
//   --fast   shortened link timings (qlxbs-cli --fast-link): a quick look only;
//            the figure that counts is the one at the link's own timings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kDefaultProcesses = 8;
constexpr double kTargetRatio = 1.2;

struct SChild {
    pid_t pid = -1;
    int exitCode = -1;
    long maxRssKb = 0;
};

// Starts one write of channel `channel` against its own simulated station,
// its output thrown away.
pid_t StartWrite(const std::string& logDir, bool fast, int channel)
{
    std::vector<std::string> args = {QLXBS_CLI_PATH, "--log-dir", logDir};
    if (fast)
        args.push_back("--fast-link");
    for (const char* arg : {"write", "--simulate", "QLX-BS:2334"})
        args.push_back(arg);
    args.push_back("channel=" + std::to_string(channel));
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Reap(SChild* child)
{
    int status = 0;
    rusage usage{};
    if (wait4(child->pid, &status, 0, &usage) == child->pid) {
        child->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        child->maxRssKb = usage.ru_maxrss;
    }
}

// Runs `count` writes at once; returns the wall time in seconds.
double RunWrites(const std::string& logDir, bool fast, int count, std::vector<SChild>* children)
{
    children->assign(static_cast<size_t>(count), {});
    auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        (*children)[static_cast<size_t>(i)].pid = StartWrite(logDir, fast, 2 + i);
    for (SChild& child : *children) {
        if (child.pid > 0)
            Reap(&child);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    bool fast = false;
    int processes = kDefaultProcesses;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast") == 0)
            fast = true;
        else if (std::strcmp(argv[i], "--processes") == 0 && i + 1 < argc)
            processes = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--fast] [--processes N]\n", argv[0]);
            return 2;
        }
    }
    std::string logDir =
        (std::filesystem::temp_directory_path() / ("qlxbs-cli-bench-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(logDir);

    std::printf("qlxbs-cli write against simulated stations, %s link timings\n",
                fast ? "shortened (--fast-link)" : "standard");
    std::vector<SChild> one;
    double single = RunWrites(logDir, fast, 1, &one);
    std::vector<SChild> many;
    double parallel = RunWrites(logDir, fast, processes, &many);

    int failed = one[0].exitCode != 0;
    long peakKb = one[0].maxRssKb;
    for (const SChild& child : many) {
        failed += child.exitCode != 0;
        peakKb = std::max(peakKb, child.maxRssKb);
    }
    double ratio = parallel / single;
    std::printf("one process:            %.2f s, peak memory %ld KiB\n", single, one[0].maxRssKb);
    std::printf("%d processes at once:    %.2f s, largest peak memory %ld KiB\n", processes,
                parallel, peakKb);
    std::printf("wall time ratio:        %.3f (target at most %.1f): %s\n", ratio, kTargetRatio,
                ratio <= kTargetRatio ? "met" : "NOT met");
    if (failed != 0)
        std::printf("%d run(s) did not exit 0\n", failed);
    std::error_code ignored;
    std::filesystem::remove_all(logDir, ignored);
    return failed != 0 ? 1 : 0;
}
