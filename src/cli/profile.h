// Profiles: the JSON object that `read --json` prints, read back by
// `write --profile`. Profiles travel between technicians and machines, so the
// reader takes any bytes and answers with a plain message, never a crash.
#pragma once

#include "cli/setting_members.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::cli
{

// A profile: the settings to apply and the family it was read from.
struct SProfile {
    std::vector<SAssignment> assignments; // in the file's order; a repeated key: the last wins
    std::optional<int> family;
};

// Checks the text of a profile: a JSON object of members with integer values
// in range, plus the optional keys "family" (name or 0 to 2) and "version"
// (not a setting, ignored). `source` names the profile in messages. Returns
// "" with `out` filled, or a message that names the source and the offending
// key. Values nested inside a member's value are skipped without recursion,
// so no depth of nesting can exhaust the stack.
std::string ParseProfile(std::string_view text, const std::string& source, SProfile* out);

// Reads the profile file at `path` and parses it as above.
std::string LoadProfile(const std::string& path, SProfile* out);

} // namespace qlx::cli
