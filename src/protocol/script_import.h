// Replay of a configuration script: pairs of a "write " line (command sent to
// the station) and a "read " line (text the reply must contain).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlx
{

class IStationIo;

// One pair of a script.
struct SScriptPair {
    std::string writeLine; // the write line as read, its line feed included (shown in reports)
    std::string command;   // sent to the station, its line feed included
    std::string expected;  // the reply must contain this
};

// A script read apart from any file or station.
struct SScriptText {
    std::vector<SScriptPair> pairs; // the well-formed pairs before any malformed line
    // The command of a write line whose next line is missing or no read line:
    // the replay sends it, then reports the file error.
    std::optional<std::string> unansweredCommand;
    // The first malformed line, counted from 1 in lines as read (a line of more
    // than 99 bytes counts as several); 0 when the script is well formed.
    int malformedLine = 0;
};

// Reads a script's bytes the way the replay does: lines of at most 99 bytes
// (CR LF reads as one line feed), write lines and read lines in turn, a
// command or an expected text of at most 19 bytes with its line feed.
SScriptText ParseScript(std::string_view text);

// Longest script path accepted, in bytes; a longer one is reported as a file
// that cannot be opened.
inline constexpr int kScriptPathMax = 999;

// Replays the script at `path` (a zero-terminated path) on `link` (a
// CStationLink). Runs on a
// worker or on the front end's own thread, holding the link's dialogue lock;
// reports each pair's outcome with WM_IMP_APPENDLOG to the link's sink.
// Returns 0 when the file was replayed (pairs may have failed; a port lost
// under it ends it at that pair), -1 when the file could not be opened or is
// malformed.
int ImportScript(IStationIo& link, const char* path);

} // namespace qlx
