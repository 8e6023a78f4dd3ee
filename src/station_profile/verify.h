// The one comparison behind every verify after a write and every "differs
// from the station" mark, in both front ends.
#pragma once

#include "protocol/settings_table.h"

#include <vector>

namespace qlx::profile
{

// The settings a read-back (`read`) found other than `written`, among those a
// station of `family` at `version` offers, in record order. A setting
// `written` does not know (unread) is not compared; one that `read` did not
// read differs, since what the station holds is unknown. The suppression
// level is not compared while suppression is off on both sides: the station
// keeps some level then, and it means nothing.
std::vector<const SSettingInfo*>
DifferingSettings(const SBsSettings& written, const SBsSettings& read, int family, int version);

} // namespace qlx::profile
