// The channels a production run gives out: from a start channel upwards,
// leaving out a skip list, until 90 is passed.
#pragma once

#include "station_profile/plan.h"
#include "station_profile/problem.h"

#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace qlx::profile
{

// "5,7,20-25": channels and ranges, each 2 to 90, blanks around an item
// ignored. Returns Ok with `out` filled, or kNoChannels (nothing given),
// kEmptyItem, kNotChannel, kChannelOutOfRange or kRangeDownwards with the
// item at fault; `out` is untouched then.
SProblem ParseChannelList(std::string_view text, std::set<int>* out);

// The first channel from `from` up to 90 that is not in `skip`; nullopt when
// none is left.
std::optional<int> NextChannel(int from, const std::set<int>& skip);

// The channels NextChannel gives one after the other, as plan rows.
std::vector<SPlanRow> ChannelRows(int from, const std::set<int>& skip);

// Channels from a start value up, leaving out a skip list; past 90 there is
// none left.
class CChannelSequence
{
public:
    CChannelSequence(int from, std::set<int> skip);
    // The channel the next station gets; nullopt when used up.
    std::optional<int> Current() const { return m_current; }
    // A station took the current channel: move on to the next one.
    void Advance();

private:
    std::set<int> m_skip;
    std::optional<int> m_current;
};

} // namespace qlx::profile
