// Output of qlxbs-cli.
#include "cli/console.h"

#include "diag/log.h"
#include "platform/platform.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace qlx::cli
{

namespace
{

// One lock covers both streams and the flags below, so testing a flag, printing and updating it
// happen as one step across threads. It isn't recursive: code that already holds it must not call
// a public Console function that locks.
std::mutex g_consoleLock;
bool g_stderrIsTerminal = false;
bool g_progressShown = false; // a progress line waits to be cleared
bool g_stderrMidLine = false; // the last system text did not end its line
bool g_silent = false;

// Under g_consoleLock: makes room for a new stderr line.
void ClearProgressLocked()
{
    if (g_progressShown) {
        std::fputs("\r\x1b[K", stderr);
        g_progressShown = false;
    }
}

} // namespace

void ConsoleInit()
{
    std::lock_guard lock(g_consoleLock);
    g_stderrIsTerminal = IsTerminal(stderr);
}

std::string NormaliseLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Only a "\r" directly before "\n" is dropped; a lone "\r" stays in the text.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    // Collapses the tail: "ok\n\r\n" has become "ok\n\n", `end` is 1, `keep` is 2, and the rest is
    // replaced by one "\n". A text of nothing but line feeds becomes "\n"; one without a final
    // line feed gains none.
    size_t end = out.find_last_not_of("\r\n");
    size_t keep = end == std::string::npos ? 0 : end + 1;
    if (out.find('\n', keep) != std::string::npos)
        out.replace(keep, std::string::npos, "\n");
    return out;
}

void ConsoleSetSilent(bool silent)
{
    std::lock_guard lock(g_consoleLock);
    g_silent = silent;
}

void ConsoleSystemText(const std::string& text)
{
    std::string shown = NormaliseLineEnds(text);
    std::lock_guard lock(g_consoleLock);
    if (g_silent)
        return;
    ClearProgressLocked();
    std::string line = TimeOfDayNow() + " " + shown;
    std::fputs(line.c_str(), stderr);
    // An empty text counts as mid-line too, because the time of day has already been printed.
    g_stderrMidLine = shown.empty() || shown.back() != '\n';
    std::fflush(stderr);
}

void ConsoleMessage(const std::string& line)
{
    std::lock_guard lock(g_consoleLock);
    if (g_silent)
        return;
    ClearProgressLocked();
    if (g_stderrMidLine) {
        std::fputc('\n', stderr);
        g_stderrMidLine = false;
    }
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ConsoleResult(const std::string& text)
{
    std::lock_guard lock(g_consoleLock);
    if (g_silent)
        return;
    // The progress line is on stderr, but a terminal may show both streams, so it is erased before
    // the result appears.
    ClearProgressLocked();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void ConsoleProgress(int step, int steps)
{
    std::lock_guard lock(g_consoleLock);
    if (!g_stderrIsTerminal || g_silent)
        return;
    // Without this line feed, the erase sequence below would wipe the unfinished system text.
    if (g_stderrMidLine) {
        std::fputc('\n', stderr);
        g_stderrMidLine = false;
    }
    std::fprintf(stderr, "\r\x1b[K  step %d of %d", step, steps);
    g_progressShown = true;
    std::fflush(stderr);
}

} // namespace qlx::cli
