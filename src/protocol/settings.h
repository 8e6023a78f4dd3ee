// The station's user settings record (SBsSettings, in settings_table.h with
// the table that describes its members), what the last read-back learned of
// it, and the two dialogues that move it: the read-back (station -> record)
// and the write-down (record -> station).
#pragma once

#include "protocol/settings_table.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qlx
{

class IStationIo;

// The mark of `member` in `settings` (kRead for the page's own members).
EReadMark ReadMarkOf(const SBsSettings& settings, int32_t SBsSettings::*member);
void SetReadMark(SBsSettings* settings, int32_t SBsSettings::*member, EReadMark mark);

// The settings that a station of `family` at `version` offers and that the
// last read-back left unread, in record order.
std::vector<const SSettingInfo*> UnreadSettings(const SBsSettings& settings, int family,
                                                int version);

// The decimal integer after the first occurrence of `key` in `text`, read the
// way atoi reads (leading blanks, optional sign, digits); 0 when the key is
// missing or no digits follow.
int32_t ValueAfterKey(const char* text, const char* key);

// The number a station's answer gives after `key`, as the read-back takes it:
// read as ValueAfterKey reads it, but only a number that is there and whole.
// Nothing (nullopt) when no digits follow the key, when the digits run to the
// end of the text (the rest of the answer may still be on its way), or when
// the key occurs again with another number (an earlier answer came late into
// this take, and nothing tells which is this step's). A value the answer
// does not plainly hold is left unread rather than shown and written back.
std::optional<int32_t> AnsweredNumber(const char* text, const char* key);

// The read-back on `link` (a CStationLink) into `settings`. Runs on a worker
// (StartWorker) or on the front end's own thread; holds the link's dialogue
// lock for its whole run, and the caller leaves `settings` alone until it has
// ended. Stamps `settings` with the connection it runs in. Posts its reports,
// WM_CFG_GETRESULT, and on success WM_CFG_SHOWSETTINGS and
// WM_CFG_RELOADTALLY to the link's sink, each with that connection. Returns
// 0 when it reached its end, -1 otherwise.
int GetAllSettings(IStationIo& link, SBsSettings& settings);

// The write-down of `settings` on `link`. Same threading. Sends nothing unless
// the station's connection is still the one `settings` was read in (a
// restart, another station, a close and an open since then: it fails as a
// restart, and says nothing was written). Posts its reports,
// WM_CFG_SETRESULT, and on success WM_CFG_SHOWSETTINGS. Returns 0 on success,
// -1 otherwise.
int SetAllSettings(IStationIo& link, const SBsSettings& settings);

} // namespace qlx
