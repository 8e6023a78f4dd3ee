// The few things the core and the command line need from the operating
// system beyond the serial port: where the program lives, folders and files
// by UTF-8 path, the local time, GBK text, UTF-8 arguments and console
// output. One implementation per platform (platform_posix.cpp,
// platform_win.cpp); everything above is the same everywhere. Paths and texts
// are UTF-8 throughout.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qlx
{

// The platform's separator of folders in a path ('/' or '\\').
char PathSeparator();

// The separator of the folders in the PATH variable (':' or ';').
char PathListSeparator();

// Whether `path` is a program this user may start: a regular file that has
// an execute bit on Linux; any regular file on Windows (its suffix decides).
bool IsProgramFile(const std::filesystem::path& path);

// `text` (UTF-8, lines ended by "\n") as a text file written for people on
// this platform holds it: unchanged on Linux; on Windows in GBK (code page
// 936, what a Chinese Windows and its editors read) with every "\n" stored
// as "\r\n", one inside a line too, as a text-mode file of the system stores
// it. Any thread.
std::string TextFileBytes(std::string_view text);

// The inverse: a text file's bytes as this platform writes them, back as
// UTF-8 with "\n" line ends (on Windows GBK is decoded and every "\r\n"
// read as "\n"). Any thread.
std::string TextFromFileBytes(std::string_view bytes);
// Whether the log keeps the line ends a message brings with it. Windows does:
// its log has always held them so (a command line's own line feed after it),
// and its users' tools expect that. Linux does not: there every entry is one
// line, for grep and for the people reading it.
bool LogKeepsMessageLineEnds();

// Full path of the running program; "" when it cannot be found.
std::string ProgramPath();

// True when `path` is a folder this user may create files in.
bool IsWritableFolder(const std::string& path);

// Creates `path` and every missing folder above it. The result is not
// needed: whether a file can be made there decides.
void MakeFolders(const std::string& path);

// The per-user folder for the log when the program's own folder cannot be
// written: $XDG_STATE_HOME/qlxbs/log (~/.local/state/qlxbs/log) on Linux,
// %LOCALAPPDATA%\qlxbs\log on Windows. Not created here.
std::string UserLogFolder();

// A path from UTF-8 text, whatever the system's narrow code page.
inline std::filesystem::path PathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Opens a file for appending by a UTF-8 path, not inherited by child
// processes, every write going to the end. nullptr on failure.
std::FILE* OpenAppendFile(const std::string& path);

// Writes `size` bytes to the end of a file opened by OpenAppendFile with as
// few system writes as the system allows (one, normally), bypassing the
// stream's buffer: programs sharing the file never interleave within a line.
bool AppendWhole(std::FILE* file, const char* data, std::size_t size);

// Opens a file by a UTF-8 path with an fopen mode. nullptr on failure.
std::FILE* OpenFileUtf8(const std::string& path, const char* mode);

// The local calendar time of `t`. False when the system cannot say.
bool LocalTime(std::time_t t, std::tm* out);

// GBK (code page 936) text to UTF-8; a byte sequence that is not GBK becomes
// U+FFFD. The converter is made once per process. Any thread.
std::string ConvertGbkToUtf8(std::string_view text);

// UTF-8 text to GBK (code page 936). A character that GBK lacks, and a byte
// sequence that is not UTF-8, becomes "?". Any thread.
std::string ConvertUtf8ToGbk(std::string_view text);

// The command line's arguments as UTF-8 (on Windows read again from the wide
// command line: narrow arguments come in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Makes the console show UTF-8 output as such (Windows: the console's output
// code page). Nothing to do elsewhere.
void UseUtf8Console();

// Makes stdout carry lines for a program that reads them: "\n" stays "\n"
// (Windows: binary mode, no "\r\n"), and a reader that went away makes a
// write fail instead of ending the process (POSIX: SIGPIPE ignored).
void UseStdoutForLines();

// True when the stream writes to a terminal or console window.
bool IsTerminal(std::FILE* stream);

// What to add to "permission denied" for a serial port: on Linux the dialout
// group and the command that adds the user to it; nothing on Windows, where
// no group decides.
const char* PlatformPermissionAdvice();

// A serial port's name as a user of this system would type it, for the
// example in a field that asks for one: a stable Linux device path, or a
// Windows COM port.
const char* PortPathExample();

} // namespace qlx
