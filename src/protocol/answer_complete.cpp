// When the station's answer to a dialogue step is in.
#include "protocol/answer_complete.h"

namespace qlx
{
namespace
{

constexpr std::string_view kLineEnds = "\r\n";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a line end follows `from`: the line that holds what came before
// has ended.
bool LineEndsAfter(std::string_view text, size_t from)
{
    return text.find_first_of(kLineEnds, from) != std::string_view::npos;
}

// The first `word` with a line end after it.
bool WordLineEnded(std::string_view text, const char* word)
{
    if (word == nullptr)
        return false;
    const std::string_view w(word);
    const size_t at = text.find(w);
    return at != std::string_view::npos && LineEndsAfter(text, at + w.size());
}

// After the first `key`: blanks, a sign, at least one digit, and then the
// end of that line. The step reads its value after the first key, so that
// is the one that must be whole.
bool NumberLineEnded(std::string_view text, const char* key)
{
    const std::string_view k(key);
    const size_t at = text.find(k);
    if (at == std::string_view::npos)
        return false;
    size_t i = at + k.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    if (i == text.size() || !IsDigit(text[i]))
        return false;
    // A number the line has not yet ended may still grow: "is 1" can be the
    // first frame of "is 12".
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return LineEndsAfter(text, i);
}

// The command as the station would echo it: without its line end.
std::string_view EchoOf(std::string_view command)
{
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.remove_suffix(1);
    return command;
}

} // namespace

bool GetAnswerComplete(std::string_view text, const char* check, const char* key)
{
    if (key == nullptr)
        return WordLineEnded(text, check);
    if (check != nullptr && text.find(check) == std::string_view::npos)
        return false;
    return NumberLineEnded(text, key);
}

bool SetAnswerComplete(std::string_view text, const char* check, const char* guard)
{
    return WordLineEnded(text, check) || WordLineEnded(text, guard);
}

bool ScriptAnswerComplete(std::string_view text, std::string_view command,
                          std::string_view expected)
{
    // The echo's own line end is not the answer's: with an empty expected
    // text it would end the take before the station has said anything.
    size_t from = 0;
    const std::string_view echo = EchoOf(command);
    if (!echo.empty()) {
        const size_t at = text.find(echo);
        if (at != std::string_view::npos) {
            from = at + echo.size();
            while (from < text.size() && kLineEnds.find(text[from]) != std::string_view::npos)
                ++from;
        }
    }
    const size_t at = text.find(expected, from);
    return at != std::string_view::npos && LineEndsAfter(text, at + expected.size());
}

SAnswerTest GetStepAnswer(const char* check, const char* key)
{
    return [check, key](std::string_view text) { return GetAnswerComplete(text, check, key); };
}

SAnswerTest SetStepAnswer(const char* check, const char* guard)
{
    return [check, guard](std::string_view text) { return SetAnswerComplete(text, check, guard); };
}

SAnswerTest ScriptPairAnswer(std::string command, std::string expected)
{
    return [command = std::move(command), expected = std::move(expected)](std::string_view text) {
        return ScriptAnswerComplete(text, command, expected);
    };
}

} // namespace qlx
