// What is wrong with a profile, a NAME=VALUE assignment, a plan or a skip
// list, as a code and the place it was found. Every parser of this folder
// answers with one of these, never with a sentence: the command line words
// it in English for a shell, the window in Chinese for the operator, and the
// production events carry it by its fixed name.
#pragma once

#include <string>
#include <string_view>

namespace qlx::profile
{

enum class EProblem {
    kNone,
    kCannotRead, // the file could not be read; value: the system's text
    // Profiles and NAME=VALUE
    kNotJson,          // line: where the parser stopped; value: the parser's own text
    kNotObject,        // valid JSON, but not one object
    kNotAssignment,    // NAME=VALUE without "="; value: the text
    kNotWritable,      // field: "family" or "version", the station's own
    kUnknownSetting,   // field: the name given
    kBadFamily,        // field "family"; value: as written
    kOutOfRange,       // field: the setting; value: the number as written
    kNotInteger,       // field: the setting; value: as written (5.0, true, 12abc)
    kTextNotInteger,   // profile: a JSON string; value: the string
    kObjectNotInteger, // profile: a JSON object
    kArrayNotInteger,  // profile: a JSON array
    // Plans
    kTooManyFields,  // value: the row
    kNotWholeNumber, // field "channel" or "password"; value: the field (not a whole number in
                     // range)
    kNoRows,         // a plan file without a row
    // Skip lists
    kNoChannels,        // nothing given
    kEmptyItem,         // "5,,7": an item left empty
    kNotChannel,        // value: the item, neither a number nor a range
    kChannelOutOfRange, // value: the item
    kRangeDownwards,    // value: the item, a range such as 25-20
};

struct SProblem {
    EProblem code = EProblem::kNone;
    int line = 0;      // the line of a file (1 the first), 0 when none
    std::string field; // the setting, key or column at fault
    std::string value; // the offending text as given: any bytes, each front end shows it safely

    bool Ok() const { return code == EProblem::kNone; }
};

// The fixed name of a problem in a production event ("too-many-fields"), and
// back; a name this build does not know gives kNone.
const char* ProblemName(EProblem code);
EProblem ProblemFromName(std::string_view name);

} // namespace qlx::profile
