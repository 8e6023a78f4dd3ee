// Sharing a plan's rows out across the ports of a production run, so that
// no channel is given twice and none is lost. A row whose channel may have
// gone into a station is spent, whether the station ended green or not; a
// station that failed before anything was written gives its row back, to
// be given to the next station that asks, on any port.
#pragma once

#include "station_profile/plan.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qlx::profile
{

// A port that wants a row gets the first free one and holds it while its
// station is served. A station whose write-down began uses it up: green, or
// red part-way (the channel is the write-down's first line, so a station
// lost after "set 4 20" may hold 20). Any other end gives it back, to be
// given first to whichever station asks next. With no rows at all (no
// overrides) every station gets an empty row and nothing is ever used up.
// One thread (the window's).
class CPlanAllocator
{
public:
    CPlanAllocator() = default; // no overrides
    explicit CPlanAllocator(std::vector<SPlanRow> rows);

    bool HasRows() const { return m_withRows; }
    // The row for `port`'s next station; nullopt when none is free now (see
    // UsedUp to tell "wait for a row to come back" from "nothing left").
    // A port asking again gets the row it already holds.
    std::optional<SPlanRow> Take(const std::string& port);
    // The station on `port` ended; `written` (its write-down began, always
    // so when it ended green) uses its row up, otherwise it goes back.
    void Finish(const std::string& port, bool written);
    // The row `port` holds, if any.
    std::optional<SPlanRow> Held(const std::string& port) const;
    // The row the next station that asks gets, if one is free.
    std::optional<SPlanRow> NextFree() const;
    // Every channel the rows still free or held may give.
    std::set<int> Channels() const;
    // No row is free and none is held: no station can get a row any more.
    bool UsedUp() const;
    int RowsLeft() const; // free and held
    int RowsUsed() const { return m_used; }

private:
    bool m_withRows = false;
    std::vector<SPlanRow> m_free; // in plan order
    std::map<std::string, SPlanRow> m_held;
    int m_used = 0;
};

} // namespace qlx::profile
