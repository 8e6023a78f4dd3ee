// The platform layer on Linux.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlx
{

namespace
{

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

// iconv keeps state per converter, hence a lock with each.
struct SConverter {
    SConverter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    std::mutex mutex;
    iconv_t cd;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// One converter per direction for the process: making one reads the system's
// tables, which a catalogue of many names (and every log line on a GBK
// system) would otherwise pay for every text; no station link owns texts.
struct SGbkConverters {
    SConverter fromGbk{"UTF-8", "GBK"};
    SConverter toGbk{"GBK", "UTF-8"};
};

SGbkConverters& GbkConverters()
{
    static SGbkConverters converters; // made on first use, lives to the process's end
    return converters;
}

// Bytes of the UTF-8 character at the start of `rest` that iconv refused:
// the lead byte and the continuation bytes that follow it, so that a
// character GBK lacks gives one "?" and a broken one loses no ASCII after it.
std::size_t RefusedUtf8Length(std::string_view rest)
{
    const auto lead = static_cast<unsigned char>(rest[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < length && n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// Runs `text` through `converter`; at a sequence it refuses, appends
// `replacement` and goes on after `skip(rest)` bytes.
std::string Convert(SConverter& converter, std::string_view text, std::string_view replacement,
                    std::size_t (*skip)(std::string_view rest))
{
    std::string out;
    out.reserve(text.size() * 3 / 2 + 4);
    std::lock_guard<std::mutex> lock(converter.mutex);
    iconv(converter.cd, nullptr, nullptr, nullptr, nullptr); // a fresh start
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(converter.cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: mark the sequence and read on after it.
            out += replacement;
            const std::size_t n = skip(std::string_view(in, inLeft));
            in += n;
            inLeft -= n;
        }
    }
    return out;
}

} // namespace

char PathListSeparator()
{
    return ':';
}

bool IsProgramFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
           perms::none;
}

char PathSeparator()
{
    return '/';
}

bool LogKeepsMessageLineEnds()
{
    return false;
}

std::string TextFileBytes(std::string_view text)
{
    // Linux text files are UTF-8 with "\n", the program's own form.
    return std::string(text);
}

std::string TextFromFileBytes(std::string_view bytes)
{
    return std::string(bytes);
}

std::string ProgramPath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::string(path, static_cast<size_t>(n));
}

bool IsWritableFolder(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

void MakeFolders(const std::string& path)
{
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

std::string UserLogFolder()
{
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        state = WithoutTrailingSlash(xdg);
    else
        state = HomeFolder() + "/.local/state";
    return state + "/qlxbs/log";
}

std::FILE* OpenAppendFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "a");
    if (file == nullptr)
        close(fd);
    return file;
}

bool AppendWhole(std::FILE* file, const char* data, std::size_t size)
{
    const int fd = fileno(file);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool LocalTime(std::time_t t, std::tm* out)
{
    return localtime_r(&t, out) != nullptr;
}

std::string ConvertGbkToUtf8(std::string_view text)
{
    SConverter& converter = GbkConverters().fromGbk;
    if (!converter.ok()) {
        // Without the system's GBK tables only ASCII can be read safely.
        std::string out;
        for (const char c : text)
            out +=
                static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : kReplacementChar;
        return out;
    }
    // One undecodable byte at a time becomes U+FFFD, as on Windows.
    return Convert(converter, text, kReplacementChar,
                   [](std::string_view) -> std::size_t { return 1; });
}

std::string ConvertUtf8ToGbk(std::string_view text)
{
    SConverter& converter = GbkConverters().toGbk;
    if (!converter.ok()) {
        // Without the system's GBK tables only ASCII can be written safely.
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t n = lead < 0x80 ? 1 : RefusedUtf8Length(text.substr(i));
            out += lead < 0x80 ? static_cast<char>(lead) : '?';
            i += n;
        }
        return out;
    }
    return Convert(converter, text, "?", RefusedUtf8Length);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console() {}

void UseStdoutForLines()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

const char* PlatformPermissionAdvice()
{
    return " (add yourself to the dialout group with `sudo usermod -aG dialout $USER` and log "
           "in again)";
}

const char* PortPathExample()
{
    return "/dev/serial/by-id/…";
}

} // namespace qlx
