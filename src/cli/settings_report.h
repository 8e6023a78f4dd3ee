// How qlxbs-cli prints a station's settings and reads them back in as a
// profile: the JSON object that `read --json` prints is the profile that
// `write --profile` takes.
#pragma once

#include "cli/setting_members.h"
#include "protocol/settings.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qlx::cli
{

// One object: the twelve members by name in record order, then "family" (the
// banner's name, "QLX-BS") and "version" (the decimal firmware version).
nlohmann::ordered_json SettingsJson(const SBsSettings& settings, int family, int version);

// A table for people: one member a line with its value and the page's text
// for it; members the station does not offer are marked so. Switcher brand
// and model are named from the family's catalogue when it can be loaded.
// Main thread only (the catalogue tables are single-threaded).
std::string SettingsTable(const SBsSettings& settings, int family, int version);

// A profile: the settings to apply and the family it was read from.
struct SProfile {
    std::vector<SAssignment> assignments;
    std::optional<int> family;
};

// Reads and checks a profile file: a JSON object of members with integer
// values in range, plus the optional keys "family" (name or 0 to 2) and
// "version" (not a setting, ignored). Returns "" or a message that names the
// file and the offending key.
std::string LoadProfile(const std::string& path, SProfile* out);

} // namespace qlx::cli
