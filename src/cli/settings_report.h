// How qlxbs-cli prints a station's settings and reads them back in as a
// profile: the JSON object that `read --json` prints is the profile that
// `write --profile` takes.
#pragma once

#include "cli/profile.h"
#include "cli/setting_members.h"
#include "protocol/settings.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qlx::cli
{

// One object: the twelve members by name in record order, then "family" (the
// banner's name, "QLX-BS") and "version" (the decimal firmware version). A
// member the read-back did not read is left out: its value is not the
// station's, and a profile without it changes nothing there.
nlohmann::ordered_json SettingsJson(const SBsSettings& settings, int family, int version);

// A table for people: one member a line with its value and the page's text
// for it; members the station does not offer, and members not read from it,
// are marked so. Switcher brand and model are named from the family's
// catalogue when it can be loaded.
// Main thread only (the catalogue tables are single-threaded).
std::string SettingsTable(const SBsSettings& settings, int family, int version);

} // namespace qlx::cli
