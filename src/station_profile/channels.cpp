/*
 * Turns typed channel lists into sets and walks the plan's channel range upwards past a skip set.
 * NextChannel holds the stepping rule: ChannelRows runs it until nothing is left, while
 * CChannelSequence keeps one position and steps on request. Both resume at the last channel plus
 * one, so no channel comes up twice.
 */
#include "station_profile/channels.h"

#include <algorithm>

namespace qlx::profile
{

SProblem ParseChannelList(std::string_view text, std::set<int>* out)
{
    if (TrimBlanks(text).empty())
        return {EProblem::kNoChannels, 0, {}, {}};
    std::set<int> channels;
    std::string_view rest = text;
    for (;;) {
        const size_t comma = rest.find(',');
        const std::string_view item = TrimBlanks(rest.substr(0, comma));
        // "5,,7" may be a typing slip for "5,6,7": refused, not read as "5,7".
        if (item.empty())
            return {EProblem::kEmptyItem, 0, {}, {}};
        // A lone channel is a range with equal ends, so "7" takes the same path as "20-25". The
        // split is at the first dash: "-5" leaves an empty low end and "5-7-9" a high end of
        // "7-9", and WholeNumber refuses both.
        std::string_view low = item;
        std::string_view high = item;
        if (size_t dash = item.find('-'); dash != std::string_view::npos) {
            low = TrimBlanks(item.substr(0, dash));
            high = TrimBlanks(item.substr(dash + 1));
        }
        // Any nine digits first, the channels' range after: a number out of
        // range is named as such, not as "no number".
        const std::optional<int> from = WholeNumber(low, 0, 999999999);
        const std::optional<int> to = WholeNumber(high, 0, 999999999);
        if (!from || !to)
            return {EProblem::kNotChannel, 0, {}, std::string(item)};
        const auto inRange = [](int channel) {
            return channel >= kPlanChannelMin && channel <= kPlanChannelMax;
        };
        if (!inRange(*from) || !inRange(*to))
            return {EProblem::kChannelOutOfRange, 0, {}, std::string(item)};
        if (*from > *to)
            return {EProblem::kRangeDownwards, 0, {}, std::string(item)};
        for (int channel = *from; channel <= *to; ++channel)
            channels.insert(channel);
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma, as in "5,", the rest is empty and the next pass reports
        // kEmptyItem.
        rest.remove_prefix(comma + 1);
    }
    *out = std::move(channels);
    return {};
}

std::optional<int> NextChannel(int from, const std::set<int>& skip)
{
    for (int channel = std::max(from, kPlanChannelMin); channel <= kPlanChannelMax; ++channel)
        if (skip.count(channel) == 0)
            return channel;
    return std::nullopt;
}

std::vector<SPlanRow> ChannelRows(int from, const std::set<int>& skip)
{
    std::vector<SPlanRow> rows;
    for (std::optional<int> channel = NextChannel(from, skip); channel;
         channel = NextChannel(*channel + 1, skip)) {
        SPlanRow row;
        row.channel = channel;
        rows.push_back(row);
    }
    return rows;
}

CChannelSequence::CChannelSequence(int from, std::set<int> skip) : m_skip(std::move(skip))
{
    // Reads m_skip because the parameter has already been moved from.
    m_current = NextChannel(from, m_skip);
}

void CChannelSequence::Advance()
{
    // Once used up, the sequence stays so; without the test an empty optional would be
    // dereferenced.
    if (m_current)
        m_current = NextChannel(*m_current + 1, m_skip);
}

} // namespace qlx::profile
