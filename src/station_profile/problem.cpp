/*
 * Translates problem codes to fixed text names and back. Both directions scan one table, so a name
 * given out by ProblemName leads back to its code.
 */
#include "station_profile/problem.h"

#include <iterator>

namespace qlx::profile
{
namespace
{

struct SProblemName {
    EProblem code;
    const char* name;
};

constexpr SProblemName kNames[] = {
    {EProblem::kNone, ""},
    {EProblem::kCannotRead, "cannot-read"},
    {EProblem::kNotJson, "not-json"},
    {EProblem::kNotObject, "not-object"},
    {EProblem::kNotAssignment, "not-assignment"},
    {EProblem::kNotWritable, "not-writable"},
    {EProblem::kUnknownSetting, "unknown-setting"},
    {EProblem::kBadFamily, "bad-family"},
    {EProblem::kOutOfRange, "out-of-range"},
    {EProblem::kNotInteger, "not-integer"},
    {EProblem::kTextNotInteger, "text-not-integer"},
    {EProblem::kObjectNotInteger, "object-not-integer"},
    {EProblem::kArrayNotInteger, "array-not-integer"},
    {EProblem::kTooManyFields, "too-many-fields"},
    {EProblem::kNotWholeNumber, "not-whole-number"},
    {EProblem::kNoRows, "no-rows"},
    {EProblem::kNoChannels, "no-channels"},
    {EProblem::kEmptyItem, "empty-item"},
    {EProblem::kNotChannel, "not-channel"},
    {EProblem::kChannelOutOfRange, "channel-out-of-range"},
    {EProblem::kRangeDownwards, "range-downwards"},
};
// Ties the table's length to the value of kRangeDownwards, so a code added after that one needs a
// table entry and a change to this line.
static_assert(std::size(kNames) == static_cast<size_t>(EProblem::kRangeDownwards) + 1,
              "every problem has its name");

} // namespace

const char* ProblemName(EProblem code)
{
    for (const SProblemName& entry : kNames)
        if (entry.code == code)
            return entry.name;
    // A value outside the table gets the same empty name as kNone.
    return "";
}

EProblem ProblemFromName(std::string_view name)
{
    // The comparison is exact, including case. Empty and unknown names both come out as kNone, so
    // callers cannot tell them apart.
    for (const SProblemName& entry : kNames)
        if (!name.empty() && name == entry.name)
            return entry.code;
    return EProblem::kNone;
}

} // namespace qlx::profile
