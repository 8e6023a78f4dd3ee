// The platform layer on Windows.
#include "platform/platform.h"
#include "platform/win_text.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

// windows.h first: the others build on it.
#include <windows.h>

#include <shellapi.h>

namespace qlx
{

namespace
{

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr UINT kGbkCodePage = 936;

bool IsGbkLead(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

bool IsGbkTrail(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

} // namespace

std::wstring WideFromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                        nullptr, nullptr);
    return utf8;
}

std::string WindowsErrorText(unsigned long error)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer != nullptr)
        text = Utf8FromWide(std::wstring(buffer, n));
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "error " + std::to_string(error);
    return text;
}

char PathListSeparator()
{
    return ';';
}

bool IsProgramFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && !error;
}

char PathSeparator()
{
    return '\\';
}

std::string TextFromFileBytes(std::string_view bytes)
{
    // A GBK trail byte is never '\r' or '\n', so the line ends can be read
    // before the text is decoded.
    std::string lines;
    lines.reserve(bytes.size());
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n')
            continue;
        lines += bytes[k];
    }
    return ConvertGbkToUtf8(lines);
}

bool LogKeepsMessageLineEnds()
{
    return true;
}

std::string TextFileBytes(std::string_view text)
{
    // Converted first: a GBK byte below 0x80 is always that ASCII character
    // (trail bytes start at 0x40, above the line feed), so every line feed
    // of the result is a line end of the text.
    const std::string gbk = ConvertUtf8ToGbk(text);
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 16 + 4);
    for (const char c : gbk) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return Utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

bool IsWritableFolder(const std::string& path)
{
    const std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The folder's flags say little about who may write there (Program
    // Files): try it.
    std::wstring probe = wide + L"\\.qlxbs-write-test";
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

void MakeFolders(const std::string& path)
{
    std::wstring wide = WideFromUtf8(path);
    for (size_t pos = wide.find_first_of(L"\\/", 3); pos != std::wstring::npos;
         pos = wide.find_first_of(L"\\/", pos + 1))
        CreateDirectoryW(wide.substr(0, pos).c_str(), nullptr);
    CreateDirectoryW(wide.c_str(), nullptr);
}

std::string UserLogFolder()
{
    std::string base;
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != L'\0')
        base = Utf8FromWide(local);
    else if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile != nullptr)
        base = Utf8FromWide(profile) + "\\AppData\\Local";
    return base + "\\qlxbs\\log";
}

std::FILE* OpenAppendFile(const std::string& path)
{
    // "b": the bytes written are already the file's own (TextFileBytes made
    // the line ends); "N": not inherited by child processes.
    return _wfopen(WideFromUtf8(path).c_str(), L"abN");
}

bool AppendWhole(std::FILE* file, const char* data, std::size_t size)
{
    // One system write: the file was opened for appending, so every write
    // goes to its end.
    const int fd = _fileno(file);
    size_t written = 0;
    while (written < size) {
        const int n = _write(fd, data + written, static_cast<unsigned>(size - written));
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode)
{
    return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

bool LocalTime(std::time_t t, std::tm* out)
{
    return localtime_s(out, &t) == 0;
}

std::string ConvertGbkToUtf8(std::string_view text)
{
    // Character by character, so that a byte sequence that is not GBK
    // becomes exactly one U+FFFD, as on Linux. Code page 936 needs no
    // converter to be opened: the tables are the system's.
    std::string out;
    out.reserve(text.size() * 3 / 2 + 4);
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (i + 1 < text.size() && IsGbkLead(byte) &&
            IsGbkTrail(static_cast<unsigned char>(text[i + 1]))) {
            wchar_t wide[2];
            const int n = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, text.data() + i,
                                              2, wide, 2);
            if (n > 0) {
                out += Utf8FromWide(std::wstring(wide, static_cast<size_t>(n)));
                i += 2;
                continue;
            }
        }
        out += kReplacementChar;
        ++i;
    }
    return out;
}

std::string ConvertUtf8ToGbk(std::string_view text)
{
    // Through UTF-16, where a byte sequence that is not UTF-8 has become
    // U+FFFD, which GBK lacks like any other character it has no form for:
    // both come out as "?". No best fit: a look-alike would say something
    // the text did not.
    if (text.empty())
        return {};
    const std::wstring wide = WideFromUtf8(std::string(text));
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, "?", &defaulted);
    std::string gbk(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                        static_cast<int>(wide.size()), gbk.data(), n, "?", &defaulted);
    return gbk;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    // The narrow arguments come in the ANSI code page, where a Chinese file
    // name may turn into "??": read the wide command line again.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr)
            LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return args;
}

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

void UseStdoutForLines()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

const char* PlatformPermissionAdvice()
{
    return "";
}

const char* PortPathExample()
{
    return "COM10";
}

} // namespace qlx
