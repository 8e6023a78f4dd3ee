// Per-station overrides of a production run: the channel (and password) each
// next station gets, from a start channel with a skip list or from rows of a
// plan (a CSV file, or lines on stdin that the window's batch page writes).
// Everything here takes any bytes and answers with a plain message.
#pragma once

#include "protocol/settings_table.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::cli
{

inline constexpr int kPlanChannelMin = SettingInfo(ESetting::kChannel).minValue;
inline constexpr int kPlanChannelMax = SettingInfo(ESetting::kChannel).maxValue;
inline constexpr int kPlanPasswordMin = SettingInfo(ESetting::kPassword).minValue;
inline constexpr int kPlanPasswordMax = SettingInfo(ESetting::kPassword).maxValue;

// One station's overrides; an empty field keeps the profile's value.
struct SPlanRow {
    std::optional<int> channel;
    std::optional<int> password;
    int line = 0; // the row's line in its file (messages), 0 for stdin rows
};

// "CHANNEL[,PASSWORD]": whole decimal numbers in range, either field may be
// empty, at most two fields, blanks around a field ignored. An empty line is
// a row without overrides. Returns "" with `out` filled, or what is wrong.
std::string ParsePlanRow(std::string_view line, SPlanRow* out);

// True when `line` is the optional header row "channel,password" (any case).
bool IsPlanHeader(std::string_view line);

// The rows of a plan file's text: an optional header first, blank lines
// skipped, CR LF line ends and a UTF-8 byte order mark (as spreadsheets save
// CSV) accepted. Returns "" with `rows` filled, or a message naming `source`
// and the line of the first malformed row. A plan without rows is refused.
std::string ParsePlanText(std::string_view text, const std::string& source,
                          std::vector<SPlanRow>* rows);
std::string LoadPlanFile(const std::string& path, std::vector<SPlanRow>* rows);

// "5,7,20-25": channels and ranges, each 2 to 90. Returns "" or a message.
std::string ParseChannelList(std::string_view text, std::set<int>* out);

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
    std::optional<int> FirstFrom(int channel) const;
    std::set<int> m_skip;
    std::optional<int> m_current;
};

} // namespace qlx::cli
