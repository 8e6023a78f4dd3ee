// Replay of a configuration script: pairs of a "write " line (command sent to
// the station) and a "read " line (text the reply must contain).
#pragma once

namespace qlx {

// Longest script path accepted, in bytes; a longer one is reported as a file
// that cannot be opened.
inline constexpr int kScriptPathMax = 999;

// Replays the script at `path` (a zero-terminated path). Runs on a worker,
// holding the dialogue lock; reports each pair's outcome with WM_IMP_APPENDLOG.
// Returns 0 when the whole file was replayed (pairs may have failed), -1 when
// the file could not be opened or is malformed.
int ImportScript(void* path);

// Worker entry that owns its argument: `path` is a heap string made with
// new std::string(...), deleted when the replay ends.
int ImportScriptOwned(void* path);

} // namespace qlx
