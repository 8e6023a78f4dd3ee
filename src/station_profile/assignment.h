// One setting to change, by its member name: NAME=VALUE typed on the command
// line, a member of a profile, a plan's column. The value is one the
// settings page would let an operator choose, so that a typing error never
// reaches a station.
#pragma once

#include "protocol/settings_table.h"
#include "station_profile/problem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::profile
{

struct SAssignment {
    const SSettingInfo* setting = nullptr;
    int32_t value = 0;
    std::string origin; // where it came from, for messages: "channel=5", "profile 'p.json'"
};

// Parses "NAME=VALUE" strictly: a member name of the settings table, a whole
// decimal integer (a leading "+" allowed) and nothing after it, in the
// setting's range. `origin` of the result is the text itself.
SProblem ParseAssignment(std::string_view text, SAssignment* out);

// kOutOfRange for `setting` when `value` is none the page offers, else Ok.
SProblem CheckValue(const SSettingInfo& setting, int64_t value);

// The change of `changes` that sets `setting` and wins (the last one), or
// null when none sets it.
const SAssignment* LastChangeOf(const std::vector<SAssignment>& changes, ESetting setting);

} // namespace qlx::profile
