/*
 * Moves plan rows between a free list and a map of rows held by port. Take hands the front row to
 * a port; Finish then either counts it as used or puts it back in its place. Without a plan, Take
 * answers with an empty row and records nothing.
 */
#include "station_profile/plan_allocator.h"

#include <algorithm>

namespace qlx::profile
{

CPlanAllocator::CPlanAllocator(std::vector<SPlanRow> rows)
    : m_withRows(true), m_free(std::move(rows))
{
}

std::optional<SPlanRow> CPlanAllocator::Take(const std::string& port)
{
    if (!m_withRows)
        return SPlanRow{};
    // Comes before the test for free rows, so a port keeps its row even when the list has run out.
    if (const auto held = m_held.find(port); held != m_held.end())
        return held->second;
    if (m_free.empty())
        return std::nullopt;
    SPlanRow row = m_free.front();
    m_free.erase(m_free.begin());
    m_held[port] = row;
    return row;
}

void CPlanAllocator::Finish(const std::string& port, bool written)
{
    const auto held = m_held.find(port);
    if (held == m_held.end())
        return;
    if (written) {
        ++m_used;
    } else {
        // Given back in plan order, so that the channels stay consecutive
        // on the stations that were written.
        const auto before = std::find_if(m_free.begin(), m_free.end(), [&](const SPlanRow& row) {
            return held->second.line ? row.line > held->second.line
                                     : row.channel.value_or(0) > held->second.channel.value_or(0);
        });
        m_free.insert(before, held->second);
    }
    // Last, because the insert above still reads the held row.
    m_held.erase(held);
}

std::optional<SPlanRow> CPlanAllocator::Held(const std::string& port) const
{
    const auto held = m_held.find(port);
    if (held == m_held.end())
        return std::nullopt;
    return held->second;
}

std::optional<SPlanRow> CPlanAllocator::NextFree() const
{
    if (!m_withRows || m_free.empty())
        return std::nullopt;
    return m_free.front();
}

std::set<int> CPlanAllocator::Channels() const
{
    std::set<int> channels;
    for (const SPlanRow& row : m_free) {
        if (row.channel)
            channels.insert(*row.channel);
    }
    for (const auto& [port, row] : m_held) {
        if (row.channel)
            channels.insert(*row.channel);
    }
    return channels;
}

bool CPlanAllocator::UsedUp() const
{
    return m_withRows && m_free.empty() && m_held.empty();
}

int CPlanAllocator::RowsLeft() const
{
    return static_cast<int>(m_free.size() + m_held.size());
}

} // namespace qlx::profile
