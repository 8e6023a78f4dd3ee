// The one comparison behind every verify after a write and every "differs
// from the station" mark, in both front ends.
#pragma once

#include "protocol/settings_table.h"

#include <string>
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

// The words of a verify's outcome: "校验通过：读回的设置与写入的一致", or
// "校验失败：2 项设置与写入的不同：频道：写入 33，读回 12；回声返送的音量：写入 70，未能读回".
// `differing` is what DifferingSettings found for `written` and `read`.
std::string VerifyOutcomeWords(const std::vector<const SSettingInfo*>& differing,
                               const SBsSettings& written, const SBsSettings& read);

// Logs the verify's outcome in the day's log as one line (a difference as a
// warning). Every front end calls it when its verify has compared, so the log
// keeps each verify whichever front end or tab ran it; a read-back that failed
// is in the log already.
void LogVerifyOutcome(const std::vector<const SSettingInfo*>& differing, const SBsSettings& written,
                      const SBsSettings& read);

} // namespace qlx::profile
