// Replay of a configuration script against the station.
//
// The operator prepares the script by hand, often on Windows, so the reader
// treats CR LF as a line feed and splits over-long lines the way the station's
// own tool always has: at most 99 bytes per line read.
#include "protocol/script_import.h"

#include "catalogue/text_encoding.h"
#include "diag/log.h"
#include "platform/platform.h"
#include "protocol/answer_complete.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "protocol/settings_steps.h"
#include "protocol/station_io.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace qlx
{
namespace
{

constexpr int kLineSize = 100; // one line read: at most 99 bytes and its zero
constexpr int kFieldMax = 19;  // a command or an expected text, its line feed included
constexpr int kReplyCapacity = 1000;

constexpr const char* kCannotOpen = "文件无法打开\r\n";
constexpr const char* kFileError = "文件错误，重新选择\r\n";
constexpr const char* kPassed = "配置成功----";
constexpr const char* kFailed = "配置失败----";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The next line of at most 99 bytes from `rest`, which it consumes. Like the
// C string it is on the station's own tool, a line ends at a NUL byte for
// every test made on it.
std::string NextLine(std::string_view& rest)
{
    const std::string line = NextTextModeLine(rest, kLineSize - 1);
    return line.substr(0, line.find('\0'));
}

// The text after the first `word` in `line`. With `keepLineFeed` it runs up to
// and including the line feed, otherwise up to it. False when the word is
// missing or the text, with the line feed that ends it, would not fit the
// station's 19-byte field.
bool TakeField(std::string_view line, std::string_view word, bool keepLineFeed, std::string* out)
{
    const std::size_t at = line.find(word);
    if (at == std::string_view::npos)
        return false;
    const std::string_view from = line.substr(at + word.size());
    const std::size_t lineFeed = from.find('\n');
    const std::size_t withLineFeed =
        lineFeed != std::string_view::npos ? lineFeed + 1 : from.size();
    if (withLineFeed > kFieldMax)
        return false;
    const std::size_t kept =
        lineFeed != std::string_view::npos && !keepLineFeed ? withLineFeed - 1 : withLineFeed;
    out->assign(from.substr(0, kept));
    return true;
}

// Reads the whole script; false when it cannot be read.
bool ReadScript(std::FILE* file, std::string* text)
{
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, got);
    return std::ferror(file) == 0;
}

// The script's file name without its folders: the start line names the
// script, not the machine's folders.
std::string ScriptName(const char* path)
{
    const std::string whole = path != nullptr ? path : "";
    const std::size_t slash = whole.find_last_of("/\\");
    return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

// Each replay is framed by a start line and a summary, so that one replay
// never blends into the one before it.
struct SReplayCount {
    int sent = 0;
    int passed = 0;
    int failed = 0;
    int badLine = 0; // where a malformed line stopped the replay
    bool stopped = false;
    bool portLost = false;
};

// A line of the import's report, to the pages and to the day's log: the log
// keeps each pair's outcome and the summary, one entry each, at `level`.
void ImportLog(IStationIo& link, const std::string& text, int level = kLogInfo, int flag = 0,
               int step = 0)
{
    LogPrint(level, "%s", text.c_str());
    NotifyImportLog(link, text, flag, step);
}

void PostSummary(IStationIo& link, const SReplayCount& count)
{
    std::string text;
    if (count.stopped)
        text = "导入已停止：";
    else if (count.portLost)
        text = "导入中止：端口已断开；";
    else if (count.badLine > 0)
        text = "导入中止：第 " + std::to_string(count.badLine) + " 行格式错误；";
    else
        text = "导入结束：";
    text += "发送 " + std::to_string(count.sent) + " 行，成功 " + std::to_string(count.passed) +
            " 对，失败 " + std::to_string(count.failed) + " 对\r\n";
    const bool clean = !count.stopped && count.badLine == 0 && count.failed == 0;
    if (count.badLine > 0 && !count.stopped && !count.portLost)
        ImportLog(link, text, kLogWarning, kImportMalformedLine, count.badLine);
    else
        ImportLog(link, text, clean ? kLogInfo : kLogWarning);
}

FilePtr OpenScript(const char* path)
{
    if (path == nullptr || std::strlen(path) > static_cast<std::size_t>(kScriptPathMax))
        return nullptr;
    FilePtr file(std::fopen(path, "r"));
    // A folder opens for reading here but holds no script: treat it as the
    // file that cannot be opened, as the operator would expect.
    struct stat info {
    };
    if (file && fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode))
        return nullptr;
    return file;
}

} // namespace

SScriptText ParseScript(std::string_view text)
{
    SScriptText script;
    int lineNumber = 0;
    if (text.empty())
        return script;
    for (;;) {
        const std::string writeLine = NextLine(text);
        ++lineNumber;
        SScriptPair pair;
        if (!TakeField(writeLine, "write ", true, &pair.command)) {
            script.malformedLine = lineNumber;
            return script;
        }
        const bool haveReadLine = !text.empty();
        const std::string readLine = haveReadLine ? NextLine(text) : std::string();
        ++lineNumber;
        const bool isReadLine = haveReadLine && readLine.find("read ") != std::string::npos;
        if (!isReadLine) {
            // The write line was good: its command goes out before the error.
            script.unansweredCommand = pair.command;
            script.malformedLine = lineNumber;
            return script;
        }
        // A pair whose expected text cannot be held is refused before its
        // command reaches the station.
        if (!TakeField(readLine, "read ", false, &pair.expected)) {
            script.malformedLine = lineNumber;
            return script;
        }
        pair.writeLine = writeLine;
        script.pairs.push_back(std::move(pair));
        if (text.empty())
            return script;
    }
}

int ImportScript(IStationIo& io, const char* path)
{
    DialogueGuard guard(io, kDialogueImport);
    IStationIo& link = guard.Io();
    // A long name is shortened so that the line keeps its end.
    const std::string begin = TimeOfDayNow() + " 开始导入 ";
    const int room = kImpTextMax - static_cast<int>(begin.size()) - 2;
    std::string name = ScriptName(path);
    if (static_cast<int>(name.size()) > room)
        name = CutAtCharBoundary(name, room - 3) + "…";
    NotifyImportLog(link, begin + name + "\r\n");
    // The log's own line has the time already.
    LogPrint(kLogInfo, "开始导入 %s", name.c_str());
    FilePtr file = OpenScript(path);
    // The script is read whole before anything is sent, so that the pages know
    // how many lines will go, also for a script that comes through a pipe.
    std::string text;
    if (!file || !ReadScript(file.get(), &text)) {
        LogPrint(kLogWarning, "%s", kCannotOpen);
        NotifyImportLog(link, kCannotOpen, kImportCannotOpen);
        return -1;
    }
    file.reset();
    const SScriptText script = ParseScript(text);
    const int lines =
        static_cast<int>(script.pairs.size()) + (script.unansweredCommand.has_value() ? 1 : 0);
    SReplayCount count;
    detail::RestartWatch restart(link);
    for (const SScriptPair& pair : script.pairs) {
        if (!guard.Progress(count.sent + 1, lines, pair.command.c_str())) {
            count.stopped = true;
            PostSummary(link, count);
            return -1;
        }
        ++count.sent;
        guard.SendLine(pair.command.c_str());
        char reply[kReplyCapacity + 1] = {};
        // A pair the station restarted in has failed, whatever its start-up
        // output holds, and says why; the pairs after it go on as usual.
        const bool answered =
            link.Take(reply, kReplyCapacity, ScriptPairAnswer(pair.command, pair.expected)) == 0;
        const bool restarted = restart.Restarted("script import");
        const bool lost = !answered && guard.ReadFailureCause() == kCausePortLost;
        const bool passed =
            answered && !restarted && std::strstr(reply, pair.expected.c_str()) != nullptr;
        ++(passed ? count.passed : count.failed);
        // The pages get what was expected and what came back with the
        // result line: a failed pair is looked into from there.
        const std::string result =
            std::string(passed ? kPassed : kFailed) + pair.writeLine + "\r\n";
        LogPrint(passed ? kLogInfo : kLogWarning, "%s", result.c_str());
        SImportPairOutcome outcome;
        outcome.passed = passed;
        outcome.cause = passed      ? kCauseNone
                        : restarted ? kCauseRestarted
                        : answered  ? kCauseUnexpectedAnswer
                        : lost      ? kCausePortLost
                                    : kCauseNoAnswer;
        outcome.expected = pair.expected;
        outcome.reply = reply;
        NotifyImportPair(link, result, std::move(outcome));
        if (restarted)
            ImportLog(link, std::string(CauseWords(kCauseRestarted)) + "：上面这一对未完成\r\n",
                      kLogWarning);
        // The lines after a lost port would go nowhere: the replay ends here,
        // saying why and how far it came.
        if (lost) {
            guard.Fail(kCausePortLost);
            count.portLost = true;
            PostSummary(link, count);
            return 0;
        }
        // The answer of a failed pair may still come, cut or late: it must
        // not pass the next pair.
        if (!passed)
            detail::AwaitQuietLine(link);
    }
    if (script.unansweredCommand) {
        if (!guard.Progress(count.sent + 1, lines, script.unansweredCommand->c_str())) {
            count.stopped = true;
            PostSummary(link, count);
            return -1;
        }
        ++count.sent;
        guard.SendLine(script.unansweredCommand->c_str());
    }
    if (script.malformedLine != 0) {
        ImportLog(link, kFileError, kLogWarning);
        count.badLine = script.malformedLine;
        PostSummary(link, count);
        return -1;
    }
    PostSummary(link, count);
    return 0;
}

} // namespace qlx
