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

// One GBK converter for the process: making one reads the system's tables,
// which a catalogue of many names would otherwise pay for every name. iconv
// keeps state per converter, hence the lock.
struct SGbkConverter {
    std::mutex mutex;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

SGbkConverter& GbkConverter()
{
    static SGbkConverter converter; // lives to the process's end
    return converter;
}

} // namespace

char PathSeparator()
{
    return '/';
}

const char* TextLineEnd()
{
    return "\n";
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
    std::string out;
    out.reserve(text.size() * 3 / 2 + 4);
    SGbkConverter& converter = GbkConverter();
    if (!converter.ok()) {
        // Without the system's GBK tables only ASCII can be read safely.
        for (const char c : text)
            out +=
                static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : kReplacementChar;
        return out;
    }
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
            // EILSEQ or EINVAL: one undecodable byte; mark it and read on.
            out += kReplacementChar;
            ++in;
            --inLeft;
        }
    }
    return out;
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

} // namespace qlx
