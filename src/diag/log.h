// Diagnostic log file of the tool.
//
// One file per run in the log folder, named "<name>_MM-DD-YY.log" after the
// date on which it was opened, appended to and never truncated. Every line is
//   MM/DD/YY HH:MM:SS [LEVELNAM]: message
// followed by a line feed, and is flushed at once so that the log survives an
// abnormal end. The file is a text file of its platform:
//  - Linux: UTF-8, every line feed stored as "\n";
//  - Windows: GBK (code page 936), every line feed stored as "\r\n", one
//    inside a message too, so that Chinese Windows and its editors read it;
//    a message that ends in "\r\n" therefore gives "\r\r\n\r\n".
// The message is written as it stands otherwise.
//
// Log folder: "log" next to the running program when that folder can be
// created and written, otherwise $XDG_STATE_HOME/qlxbs/log
// (~/.local/state/qlxbs/log) on Linux, %LOCALAPPDATA%\qlxbs\log on Windows.
// LogSetFolder overrides both (tests, CLI).
//
// Thread safety: every call may come from any thread. The on-demand open of
// LogPrint and LogClose are guarded, so two threads never both open the file
// and no line is ever written to a closed file.
#pragma once

#include <string>

namespace qlx {

// Levels and the eight-character names written into each line.
enum ELogLevel : int {
    kLogDebug = 0,   // "DEBUG   ": failures of the dialogues, ports listed and opened
    kLogInfo = 1,    // "INFOR   ": command lines and values read or set
    kLogWarning = 2, // "WARNING "
    kLogError = 3,   // "ERROR   "
    kLogFatal = 4,   // "FATALERR"
};

// Longest message written, in bytes; a longer one is cut at a UTF-8 character
// boundary.
inline constexpr int kLogMessageMax = 1023;

// Opens (creating it when needed) the day's file "<name>_MM-DD-YY.log" in the
// log folder. Returns 1 when the log is open, 0 when the file could not be
// opened (the log stays closed; the tool works the same without it). Opening
// an already open log closes the old file first.
int LogInit(const char* name);

// Writes one line at `level` (0 to 4). `format` is a printf format that must be
// a literal: a ready-made text is logged as LogPrint(level, "%s", text), so a
// "%" in it stays a "%". When the log is not open, it is first opened on demand
// under the name "log"; when that fails too, the line is lost.
void LogPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Closes the log after any line being written by another thread is finished.
// A later LogPrint opens it again on demand under the name "log".
void LogClose();

// Overrides the log folder ("" returns to the default). Takes effect at the
// next open. Call before LogInit.
void LogSetFolder(const std::string& folder);

// The folder the next open will use, and the full path of the open file ("" when
// the log is closed).
std::string LogFolder();
// The local time of day now as the log and the panes write it ("14:03:27").
std::string TimeOfDayNow();
std::string LogFilePath();

// The text of the open day's file as UTF-8 with "\n" line ends, whatever
// the platform stores (see above); "" when the log is closed or unreadable.
// The production page looks there for the channels given today.
std::string LogFileText();

} // namespace qlx
