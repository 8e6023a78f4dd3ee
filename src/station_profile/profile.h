// Profiles: a station's settings as one JSON object, the one `qlxbs-cli read
// --json` prints and the window's "保存配置…" saves, read back by `write
// --profile`, "载入配置…" and the production page. Both front ends print and
// read them here, so that a profile saved by one is taken by the other.
// Profiles travel between technicians and machines: the reader takes any
// bytes and answers with a problem, never a crash.
#pragma once

#include "protocol/settings_table.h"
#include "station_profile/assignment.h"
#include "station_profile/problem.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::profile
{

// A profile: the settings to apply and the family it was read from.
struct SProfile {
    std::vector<SAssignment> assignments; // in the file's order; a repeated key: the last wins
    std::optional<int> family;
};

// Checks the text of a profile: a JSON object of members with integer values
// in range, plus the optional keys "family" (name or 0 to 2) and "version"
// (not a setting, ignored). Returns Ok with `out` filled, or the first
// problem, naming the key (field) and the value. Values nested inside a
// member's value are skipped without recursion, so no depth of nesting can
// exhaust the stack.
SProblem ParseProfile(std::string_view text, SProfile* out);

// Reads the profile file at `path` and parses it as above.
SProblem LoadProfile(const std::string& path, SProfile* out);

// One object: the twelve members by name in record order, then "family" (the
// banner's name, "QLX-BS") and "version" (the decimal firmware version). A
// member the read-back did not read is left out: its value is not the
// station's, and a profile without it changes nothing there.
nlohmann::ordered_json SettingsJson(const SBsSettings& settings, int family, int version);

// The profile file's text: SettingsJson indented by two, with a final line end.
std::string ProfileText(const SBsSettings& settings, int family, int version);

// The family's name as its banner prints it; "unknown" for a number that is
// no family. (Reading a family back: ParseFamily in the settings table.)
const char* FamilyName(int family);

// The family names in family order, joined: "TQLX-BS, MRV-BS, QLX-BS".
std::string FamilyNames(const char* separator = ", ");

} // namespace qlx::profile
