// Replay of a configuration script against the station.
//
// The operator prepares the script by hand, often on Windows, so the reader
// treats CR LF as a line feed and splits over-long lines the way the station's
// own tool always has: at most 99 bytes per line read.
#include "protocol/script_import.h"

#include "link/serial.h"
#include "protocol/dialogue.h"
#include "protocol/notify.h"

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

// Reads one line of at most 99 bytes; a CR right before a LF reads as the LF
// alone. Returns false at the end of the file when nothing was read.
bool ReadLine(std::FILE* file, char (&line)[kLineSize])
{
    int n = 0;
    while (n < kLineSize - 1) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        line[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return n > 0;
}

// The text after the first `word` in `line`. With `keepLineFeed` it runs up to
// and including the line feed, otherwise up to it. False when the word is
// missing or the text, with the line feed that ends it, would not fit the
// station's 19-byte field.
bool TakeField(const char* line, const char* word, bool keepLineFeed, std::string* out)
{
    const char* at = std::strstr(line, word);
    if (at == nullptr)
        return false;
    const char* from = at + std::strlen(word);
    const char* lineFeed = std::strchr(from, '\n');
    const std::size_t withLineFeed =
        lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - from) + 1 : std::strlen(from);
    if (withLineFeed > kFieldMax)
        return false;
    const std::size_t kept = lineFeed != nullptr && !keepLineFeed ? withLineFeed - 1 : withLineFeed;
    out->assign(from, kept);
    return true;
}

// One pass over the script. The dry pass only counts the lines the live pass
// will send, so that the page can show "line k of n"; the live pass talks to
// the station and reports. Both stop at the same place.
class ScriptPass
{
public:
    ScriptPass(std::FILE* file, DialogueGuard* live, int lines)
        : m_file(file), m_live(live), m_lines(lines)
    {
    }

    // 0: the whole file was replayed; -1: a malformed line ended it.
    int Run()
    {
        char writeLine[kLineSize] = {};
        char readLine[kLineSize] = {};
        if (!Next(writeLine))
            return 0;
        for (;;) {
            std::string command;
            std::string expected;
            const int writeLineNo = m_lineNo;
            if (!TakeField(writeLine, "write ", true, &command))
                return FileError(writeLineNo);
            const bool haveReadLine = Next(readLine);
            const bool isReadLine = haveReadLine && std::strstr(readLine, "read ") != nullptr;
            // A pair whose expected text cannot be held is refused before its
            // command reaches the station.
            if (isReadLine && !TakeField(readLine, "read ", false, &expected))
                return FileError(m_lineNo);
            if (!Send(command))
                return -1;
            if (!isReadLine)
                return FileError(m_lineNo);
            Judge(writeLine, expected);
            if (!Next(writeLine))
                return 0;
        }
    }

    int LinesSent() const { return m_sent; }
    int Passed() const { return m_passed; }
    int Failed() const { return m_failed; }
    // Line of the file where a malformed line stopped the replay; 0 if none.
    int BadLine() const { return m_badLine; }
    bool Stopped() const { return m_stopped; }

private:
    // Reads the next line and keeps count of the file's lines: an over-long
    // line read in pieces is still one line of the file.
    bool Next(char (&line)[kLineSize])
    {
        if (m_atLineStart)
            ++m_lineNo;
        const bool got = ReadLine(m_file, line);
        const std::size_t length = std::strlen(line);
        m_atLineStart = length == 0 || line[length - 1] == '\n';
        return got;
    }

    int FileError(int lineNo)
    {
        m_badLine = lineNo;
        if (m_live != nullptr)
            NotifyImportLog(kFileError);
        return -1;
    }

    bool Send(const std::string& command)
    {
        ++m_sent;
        if (m_live == nullptr)
            return true;
        if (!m_live->Progress(m_sent, m_lines, command.c_str())) {
            --m_sent;
            m_stopped = true;
            return false;
        }
        SerialWrite(command.c_str());
        return true;
    }

    void Judge(const char* writeLine, const std::string& expected)
    {
        if (m_live == nullptr)
            return;
        char reply[kReplyCapacity + 1] = {};
        const bool passed = SerialRead(reply, kReplyCapacity) == 0 &&
                            std::strstr(reply, expected.c_str()) != nullptr;
        ++(passed ? m_passed : m_failed);
        NotifyImportLog(std::string(passed ? kPassed : kFailed) + writeLine + "\r\n");
    }

    std::FILE* m_file;
    DialogueGuard* m_live;
    int m_lines;
    int m_sent = 0;
    int m_passed = 0;
    int m_failed = 0;
    int m_lineNo = 0;
    bool m_atLineStart = true;
    int m_badLine = 0;
    bool m_stopped = false;
};

// The script's file name without its folders: the start line names the
// script, not the machine's folders.
std::string ScriptName(const char* path)
{
    const std::string whole = path != nullptr ? path : "";
    const std::size_t slash = whole.find_last_of("/\\");
    return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// Each replay is framed by a start line and a summary, so that one replay
// never blends into the one before it.
void PostSummary(const ScriptPass& pass)
{
    std::string text;
    if (pass.Stopped())
        text = "导入已停止：";
    else if (pass.BadLine() > 0)
        text = "导入中止：第 " + std::to_string(pass.BadLine()) + " 行格式错误；";
    else
        text = "导入结束：";
    text += "发送 " + std::to_string(pass.LinesSent()) + " 行，成功 " +
            std::to_string(pass.Passed()) + " 对，失败 " + std::to_string(pass.Failed()) +
            " 对\r\n";
    NotifyImportLog(text);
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

int ImportScript(void* path)
{
    DialogueGuard guard(kDialogueImport);
    // A long name is shortened so that the line keeps its end.
    const std::string begin = LocalTimeText() + " 开始导入 ";
    const int room = kImpTextMax - static_cast<int>(begin.size()) - 2;
    std::string name = ScriptName(static_cast<const char*>(path));
    if (static_cast<int>(name.size()) > room)
        name = CutAtCharBoundary(name, room - 3) + "…";
    NotifyImportLog(begin + name + "\r\n");
    FilePtr file = OpenScript(static_cast<const char*>(path));
    if (!file) {
        NotifyImportLog(kCannotOpen);
        return -1;
    }
    // A script that comes through a pipe can be read only once: it is replayed
    // without a count, and the pages show each line as the last one known.
    int lines = 0;
    if (std::fseek(file.get(), 0, SEEK_CUR) == 0) {
        ScriptPass count(file.get(), nullptr, 0);
        count.Run();
        lines = count.LinesSent();
        std::rewind(file.get());
    }
    ScriptPass replay(file.get(), &guard, lines);
    const int result = replay.Run();
    PostSummary(replay);
    return result;
}

int ImportScriptOwned(void* path)
{
    std::unique_ptr<std::string> owned(static_cast<std::string*>(path));
    return ImportScript(owned ? owned->data() : nullptr);
}

} // namespace qlx
