// The station's side of a pseudo-terminal.
#pragma once

#include <string>

namespace qlx::sim
{

// Makes a pseudo-terminal whose far side (the port the tool opens) starts raw,
// so that the line discipline neither echoes nor translates the station's
// start-up output before the tool has set the line up. The master is
// non-blocking and close-on-exec. Returns the master, or -1 with a reason in
// *error.
int SimOpenPty(std::string* path, std::string* error);

// True while some program holds the far side open. Linux reports POLLHUP on the
// master while nobody does, once the far side has been opened and closed at
// least once (SimOpenPty does that), so the station needs no open descriptor
// of its own on the far side: it would defeat the tool's exclusive open.
bool SimPortHeld(int master);

// Drops whatever is queued in either direction (the tool closed the port in
// the middle of an answer: the next program to open it must not read it).
void SimFlushPty(int master);

} // namespace qlx::sim
