// Per-station overrides: plan rows, skip lists, the channel sequence.
#include "cli/station_plan.h"

#include "cli/setting_members.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qlx::cli
{

namespace
{

// Turns plan text and skip lists into the overrides and channel numbers that stations get. A plan
// file is read whole and split into lines, and each line goes through the row parser, which checks
// its two fields against the setting table's ranges. The parsers answer with an empty string for
// success and a message otherwise; they build the result in a local and hand it over at the end,
// so refused text leaves the caller's object untouched. The channel sequence works apart from
// them, keeping its next free channel computed ahead.
std::string_view Trim(std::string_view text)
{
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A whole decimal number within [low, high]; nine digits at most are enough
// for every value here, so longer text is refused before it can overflow.
std::optional<int> WholeNumber(std::string_view text, int low, int high)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        // Signs and inner blanks are refused here too; leading zeros pass, so "007" gives 7.
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::string Shown(std::string_view text)
{
    return "'" + ShownText(text, 40) + "'";
}

// A blank field and a bad one both leave `out` empty; only the returned message tells them apart.
std::string CheckField(std::string_view field, const char* name, int low, int high,
                       std::optional<int>* out)
{
    field = Trim(field);
    if (field.empty()) {
        out->reset();
        return {};
    }
    *out = WholeNumber(field, low, high);
    if (*out)
        return {};
    return std::string(name) + " " + Shown(field) + " is not a whole number from " +
           std::to_string(low) + " to " + std::to_string(high);
}

} // namespace

std::string ParsePlanRow(std::string_view line, SPlanRow* out)
{
    SPlanRow row;
    std::string_view channel = line;
    std::string_view password;
    // Without a comma the password stays empty and counts as not given: "12" sets the channel
    // alone, ",7" the password alone.
    if (size_t comma = line.find(','); comma != std::string_view::npos) {
        channel = line.substr(0, comma);
        password = line.substr(comma + 1);
        // Even a trailing comma counts as a third field: "5,7," leaves "7," here.
        if (password.find(',') != std::string_view::npos)
            return "row " + Shown(Trim(line)) + " has more than two fields (CHANNEL,PASSWORD)";
    }
    if (std::string problem =
            CheckField(channel, "channel", kPlanChannelMin, kPlanChannelMax, &row.channel);
        !problem.empty())
        return problem;
    if (std::string problem =
            CheckField(password, "password", kPlanPasswordMin, kPlanPasswordMax, &row.password);
        !problem.empty())
        return problem;
    // The caller set the line number beforehand; without this copy the fresh row would put it back
    // to 0.
    row.line = out->line;
    *out = row;
    return {};
}

// Blanks are dropped wherever they stand, so " Channel , PASSWORD" with a CR at its end still
// matches. The cast to unsigned char matters because tolower is undefined for negative values.
bool IsPlanHeader(std::string_view line)
{
    std::string lower;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "channel,password" || lower == "channel";
}

std::string ParsePlanText(std::string_view text, const std::string& source,
                          std::vector<SPlanRow>* rows)
{
    const std::string where = "plan '" + ShownText(source, 200) + "'";
    // Left in place, the mark would stick to the first field and spoil the header or the first
    // channel.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<SPlanRow> parsed;
    bool firstRow = true;
    int lineNumber = 0;
    while (!text.empty()) {
        // Blank lines and the header count too, so messages give the line as an editor shows it.
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (Trim(line).empty())
            continue;
        // A header is taken only as the first line that is not blank; a later one is parsed as a
        // row and refused, as "channel" is no number.
        if (firstRow && IsPlanHeader(line)) {
            firstRow = false;
            continue;
        }
        firstRow = false;
        SPlanRow row;
        row.line = lineNumber;
        if (std::string problem = ParsePlanRow(line, &row); !problem.empty())
            return where + ", line " + std::to_string(lineNumber) + ": " + problem;
        parsed.push_back(row);
    }
    if (parsed.empty())
        return where + " holds no rows (CHANNEL[,PASSWORD], one per station)";
    *rows = std::move(parsed);
    return {};
}

std::string LoadPlanFile(const std::string& path, std::vector<SPlanRow>* rows)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot read plan '" + ShownText(path, 200) + "': " + std::strerror(errno);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return ParsePlanText(text, path, rows);
}

std::string ParseChannelList(std::string_view text, std::set<int>* out)
{
    std::set<int> channels;
    std::string_view rest = text;
    if (Trim(rest).empty())
        return "--channel-skip: give channels such as 5,7,20-25";
    for (;;) {
        size_t comma = rest.find(',');
        std::string_view item = Trim(rest.substr(0, comma));
        // A single channel is a range of one: "7" runs from 7 to 7.
        std::string_view low = item;
        std::string_view high = item;
        // Splits at the first dash, so "20-25-30" leaves "25-30" as the upper end and is refused,
        // as is "-5" with its empty lower end.
        if (size_t dash = item.find('-'); dash != std::string_view::npos) {
            low = Trim(item.substr(0, dash));
            high = Trim(item.substr(dash + 1));
        }
        std::optional<int> from = WholeNumber(low, kPlanChannelMin, kPlanChannelMax);
        std::optional<int> to = WholeNumber(high, kPlanChannelMin, kPlanChannelMax);
        if (!from || !to)
            return "--channel-skip: " + Shown(item) + " is not a channel or a range of channels " +
                   std::to_string(kPlanChannelMin) + " to " + std::to_string(kPlanChannelMax);
        if (*from > *to)
            return "--channel-skip: the range " + Shown(item) + " runs downwards";
        // Overlaps do no harm in a set: "5,4-6" gives 4, 5, 6.
        for (int channel = *from; channel <= *to; ++channel)
            channels.insert(channel);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    *out = std::move(channels);
    return {};
}

CChannelSequence::CChannelSequence(int from, std::set<int> skip) : m_skip(std::move(skip))
{
    m_current = FirstFrom(from);
}

void CChannelSequence::Advance()
{
    if (m_current)
        m_current = FirstFrom(*m_current + 1);
}

// With 20 to 25 skipped, a sequence at 19 moves on by asking from 20 and gets 26.
std::optional<int> CChannelSequence::FirstFrom(int channel) const
{
    for (channel = std::max(channel, kPlanChannelMin); channel <= kPlanChannelMax; ++channel)
        if (m_skip.count(channel) == 0)
            return channel;
    return std::nullopt;
}

} // namespace qlx::cli
