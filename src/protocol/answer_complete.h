// When the station's answer to a dialogue step is in.
//
// The station sends each answer in one burst that ends with a line end, and
// a step knows the words it waits for. A take given one of these tests
// (SerialRead, link/serial.h) returns once the text passes it and the line
// has settled, instead of waiting out the read cycle's half second of
// silence. A test says only that the answer is complete, never whether it is
// good: the step judges the text as before. Text that never passes (a
// station that answers otherwise, noise, an answer cut short) is taken by the
// link's own rules, as it always was.
//
// Pure functions: any thread.
#pragma once

#include "link/serial.h"

#include <string>
#include <string_view>

namespace qlx
{

// A get step's answer: its check word, and the key (such as "channel is "
// or "is ") followed by a number whose line has ended. A step that reads
// words, not a number (`key` nullptr): its check word with a line end after
// it.
bool GetAnswerComplete(std::string_view text, const char* check, const char* key);

// A set step's answer: its check word or its guard word (either may be
// nullptr) with a line end after it.
bool SetAnswerComplete(std::string_view text, const char* check, const char* guard);

// A script pair's answer: the expected text with a line end after it. A
// station that echoes sends the command back first; the expected text counts
// only after that echo, so that an echo holding it cannot end the take
// before the answer. `command` is the line sent, its line end included.
bool ScriptAnswerComplete(std::string_view text, std::string_view command,
                          std::string_view expected);

// The same as tests for a take. The words must outlive the take (the steps'
// tables); the script's texts are copied.
SAnswerTest GetStepAnswer(const char* check, const char* key);
SAnswerTest SetStepAnswer(const char* check, const char* guard);
SAnswerTest ScriptPairAnswer(std::string command, std::string expected);

} // namespace qlx
