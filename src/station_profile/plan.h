// Per-station overrides of a production run: the channel (and password) each
// next station gets, as rows of a plan: a CSV file from a spreadsheet, or one
// line on a worker's stdin that the window's batch page writes. Everything
// here takes any bytes and answers with a problem.
#pragma once

#include "protocol/settings_table.h"
#include "station_profile/problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::profile
{

inline constexpr int kPlanChannelMin = SettingInfo(ESetting::kChannel).minValue;
inline constexpr int kPlanChannelMax = SettingInfo(ESetting::kChannel).maxValue;
inline constexpr int kPlanPasswordMin = SettingInfo(ESetting::kPassword).minValue;
inline constexpr int kPlanPasswordMax = SettingInfo(ESetting::kPassword).maxValue;

// One station's overrides; an empty field keeps the profile's value.
struct SPlanRow {
    std::optional<int> channel;
    std::optional<int> password;
    int line = 0; // the row's line in its file, 0 for stdin rows and channel sequences
};

// "CHANNEL[,PASSWORD]": whole decimal numbers in range, either field may be
// empty, at most two fields, blanks around a field ignored. An empty line is
// a row without overrides. Returns Ok with `out` filled (its line kept), or
// kTooManyFields (value: the row) or kNotWholeNumber (field "channel" or
// "password", value: the field).
SProblem ParsePlanRow(std::string_view line, SPlanRow* out);

// True when `line` is the optional header row "channel,password" (any case).
bool IsPlanHeader(std::string_view line);

// The rows of a plan file's text: an optional header first, blank lines
// skipped, CR LF line ends and a UTF-8 byte order mark (as spreadsheets save
// CSV) accepted. Returns Ok with `rows` filled, or the first malformed row's
// problem with its line; a plan without rows is kNoRows.
SProblem ParsePlanText(std::string_view text, std::vector<SPlanRow>* rows);
SProblem LoadPlanFile(const std::string& path, std::vector<SPlanRow>* rows);

// The line a worker reads for one station: "5,888888", "5", ",888888", "".
std::string PlanLine(const SPlanRow& row);

// One channel that a plan gives to more than one station: two stations on
// one channel talk over each other at the event.
struct SChannelClash {
    int channel = 0;
    std::vector<int> lines;      // the rows that give it, in plan order
    bool fromEmptyField = false; // one of those rows gives it by leaving its channel empty
};

// The channels `rows` give to more than one station. A row without a channel
// gives `emptyFieldChannel`, what the profile (or NAME=VALUE) sets; when
// nothing sets it such a station keeps its own channel, which no plan can
// say it shares. In the order of each channel's first row.
std::vector<SChannelClash> ChannelClashes(const std::vector<SPlanRow>& rows,
                                          std::optional<int> emptyFieldChannel);

// Used by the parsers of this folder: `text` without blanks, tabs and CRs
// around it; a whole decimal number within [low, high] (nine digits at most,
// so longer text is refused before it can overflow).
std::string_view TrimBlanks(std::string_view text);
std::optional<int> WholeNumber(std::string_view text, int low, int high);

} // namespace qlx::profile
