// Output of qlxbs-cli: results on stdout; prompts, progress and the system's
// own texts on stderr, as the pages' log panes would show them. Every call may
// come from any thread (the receive thread reports the banner and the login);
// whole calls never interleave.
#pragma once

#include <string>

namespace qlx::cli
{

// Notes whether stderr is a terminal: progress is shown only there.
void ConsoleInit();

// Nothing reaches stdout or stderr from here on (true), or again (false):
// for a program that runs the worker's own code thousands of times, the
// connection simulation. Process-wide, like the two streams themselves.
void ConsoleSetSilent(bool silent);

// A text of the system (banner, login, read-back and write-down reports, the
// pages' result lines) on stderr, led by the time of day as the log pane shows
// it ("09:05:30 "). Line ends are made Unix ones (see NormaliseLineEnds).
void ConsoleSystemText(const std::string& text);

// The front end's own message on stderr: one whole line, "\n" added.
void ConsoleMessage(const std::string& line);

// A result on stdout, written as given and flushed.
void ConsoleResult(const std::string& text);

// "step k of n" of the running dialogue on stderr, rewritten in place; shown
// only when stderr is a terminal. Cleared by the next line of any other kind.
void ConsoleProgress(int step, int steps);

// Turns "\r\n" into "\n", and a text that ends in several line ends (an
// import outcome carries the script line's own line feed before its "\r\n")
// into one ending in a single "\n".
std::string NormaliseLineEnds(const std::string& text);

} // namespace qlx::cli
