// The diagnostic log file: one line per call, flushed at once, from any thread.
#include "diag/log.h"

#include "diag/log_folder.h"
#include "diag/program_folder.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace qlx
{

namespace
{

constexpr const char* kLevelNames[] = {"DEBUG   ", "INFOR   ", "WARNING ", "ERROR   ", "FATALERR"};

// Lines below this level are not written. Nothing changes it: every level is
// kept.
constexpr int kLogThreshold = 0;

// The day's log is one per process: it is the one file that every part of
// the tool, every station link and every thread appends to.
// One lock guards the open file (its presence is the open flag), its path and
// the folder override: the on-demand open of a line and a close from another
// thread can never both act, and no line reaches a file that was closed.
struct SDayLog {
    std::mutex mutex;
    FILE* file = nullptr;       // guarded by mutex
    std::string path;           // guarded by mutex
    std::string folderOverride; // guarded by mutex
};
SDayLog g_log;

struct SStamp {
    char date[16]; // MM/DD/YY
    char time[16]; // HH:MM:SS
    char day[16];  // MM-DD-YY, for the file name
};

SStamp LocalStamp()
{
    SStamp s{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    LocalTime(now, &local);
    std::strftime(s.date, sizeof s.date, "%m/%d/%y", &local);
    std::strftime(s.time, sizeof s.time, "%H:%M:%S", &local);
    std::strftime(s.day, sizeof s.day, "%m-%d-%y", &local);
    return s;
}

const char* LevelName(int level)
{
    if (level < kLogDebug)
        level = kLogDebug;
    if (level > kLogFatal)
        level = kLogFatal;
    return kLevelNames[level];
}

// Caller holds g_log.mutex.
bool OpenLocked(const char* name)
{
    if (g_log.file != nullptr) {
        std::fclose(g_log.file);
        g_log.file = nullptr;
        g_log.path.clear();
    }
    const std::string path = detail::ResolveLogFolder(g_log.folderOverride, ProgramFolder()) +
                             PathSeparator() + name + "_" + LocalStamp().day + ".log";
    // Appended to, never truncated: two runs on one day share the file.
    FILE* file = OpenAppendFile(path);
    if (file == nullptr)
        return false;
    g_log.file = file;
    g_log.path = path;
    return true;
}

// A message cut at the byte limit may end in half a character; back up to
// the character's first byte so the line stays valid UTF-8. `text` holds more
// than kLogMessageMax bytes.
void CutAtCharacter(char* text)
{
    int cut = kLogMessageMax;
    while (cut > kLogMessageMax - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text[cut] = '\0';
}

// One entry, one line: the message's own line ends at its end go, and one
// inside it (a CR LF, a LF or a lone CR) becomes a space. The station's words
// and the dialogues' report texts end in "\r\n"; on Linux that left a CR and
// a blank line after every such entry.
void ToOneLine(char* message)
{
    std::size_t end = std::strlen(message);
    while (end > 0 && (message[end - 1] == '\r' || message[end - 1] == '\n'))
        --end;
    char* out = message;
    for (std::size_t at = 0; at < end; ++at) {
        if (message[at] != '\r' && message[at] != '\n') {
            *out++ = message[at];
            continue;
        }
        if (message[at] == '\r' && at + 1 < end && message[at + 1] == '\n')
            ++at;
        *out++ = ' ';
    }
    *out = '\0';
}

} // namespace

std::string TimeOfDayNow()
{
    return LocalStamp().time;
}

int LogInit(const char* name)
{
    std::lock_guard<std::mutex> lock(g_log.mutex);
    return OpenLocked(name != nullptr && name[0] != '\0' ? name : "log") ? 1 : 0;
}

void LogPrint(int level, const char* format, ...)
{
    // Everything but the write is done outside the lock, so a thread that
    // logs never waits long for another.
    const SStamp stamp = LocalStamp();
    char prefix[48]; // always 28 characters; room for what the compiler cannot rule out
    std::snprintf(prefix, sizeof prefix, "%s %s [%s]", stamp.date, stamp.time, LevelName(level));
    // A few bytes beyond the limit show whether the limit cuts a character.
    char message[kLogMessageMax + 8];
    message[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        if (n < 0)
            message[0] = '\0';
        else if (n > kLogMessageMax)
            CutAtCharacter(message);
    }
    if (!LogKeepsMessageLineEnds())
        ToOneLine(message);

    char line[sizeof prefix + sizeof message + 4];
    const int length = std::snprintf(line, sizeof line, "%s: %s\n", prefix, message);
    if (length <= 0)
        return;
    const size_t total = std::min(static_cast<size_t>(length), sizeof line - 1);
    // The line as the platform's text files hold it: on Windows in GBK, and
    // every line feed, one inside the message too, as CR LF.
    const std::string bytes = TextFileBytes(std::string_view(line, total));

    // The whole line goes out in one write on an O_APPEND file: several
    // programs sharing the day's file (the window and command-line runs)
    // never interleave within a line, and nothing waits in a buffer, so the
    // log survives a crash.
    std::lock_guard<std::mutex> lock(g_log.mutex);
    if (g_log.file == nullptr && !OpenLocked("log"))
        return; // the tool works the same without its log
    if (level < kLogThreshold)
        return;
    // Errors of writing are not the tool's concern: the line is lost.
    AppendWhole(g_log.file, bytes.data(), bytes.size());
}

void LogClose()
{
    std::lock_guard<std::mutex> lock(g_log.mutex);
    if (g_log.file == nullptr)
        return;
    std::fclose(g_log.file);
    g_log.file = nullptr;
    g_log.path.clear();
}

void LogSetFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_log.mutex);
    g_log.folderOverride = folder;
}

std::string LogFolder()
{
    std::lock_guard<std::mutex> lock(g_log.mutex);
    return detail::ResolveLogFolder(g_log.folderOverride, ProgramFolder());
}

std::string LogFilePath()
{
    std::lock_guard<std::mutex> lock(g_log.mutex);
    return g_log.path;
}

std::string LogFileText()
{
    const std::string path = LogFilePath();
    if (path.empty())
        return {};
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr)
        return {}; // nothing known: the tool works without a log
    std::string bytes;
    char chunk[8192];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    std::fclose(file);
    return TextFromFileBytes(bytes);
}

} // namespace qlx
