// How qlxbs-cli prints a station's settings for people. (As a profile, the
// JSON object `read --json` prints: station_profile/profile.h.)
#pragma once

#include "protocol/settings.h"

#include <string>

namespace qlx::cli
{

// A table for people: one member a line with its value and the page's text
// for it; members the station does not offer, and members not read from it,
// are marked so. Switcher brand and model are named from the family's
// catalogue when it can be loaded.
// Main thread only (the catalogue tables are single-threaded).
std::string SettingsTable(const SBsSettings& settings, int family, int version);

} // namespace qlx::cli
