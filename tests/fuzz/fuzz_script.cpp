// Configuration scripts pass from technician to technician: any bytes must
// give pairs whose texts fit the station's fields, and a malformed line that
// is named.
#include "fuzz_support.h"
#include "protocol/script_import.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using qlx::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qlx::SScriptText script = qlx::ParseScript(text);
    for (const qlx::SScriptPair& pair : script.pairs) {
        Require(pair.command.size() <= 19, "a command fits its field");
        Require(pair.expected.size() <= 19, "an expected text fits its field");
        Require(pair.expected.find('\n') == std::string::npos, "no line feed is expected");
        Require(pair.writeLine.size() <= 99, "a line read holds at most 99 bytes");
        Require(pair.command.find('\0') == std::string::npos, "no NUL is sent");
    }
    if (script.unansweredCommand)
        Require(script.malformedLine > 0, "an unanswered command comes with a file error");
    Require(script.malformedLine >= 0, "line numbers count from 1");
    // Each pair takes two lines, so a malformed line comes after them all.
    if (script.malformedLine > 0)
        Require(script.malformedLine > static_cast<int>(script.pairs.size()) * 2,
                "the malformed line follows the good pairs");
    return 0;
}
