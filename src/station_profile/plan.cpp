// Plan rows and plan files.
#include "station_profile/plan.h"

#include "station_profile/text_file.h"

#include <cctype>
#include <map>

namespace qlx::profile
{

namespace
{

// An empty field is Ok and clears *out, so callers learn from the optional whether an override was
// given. Text that is no number and a number out of range end in the same problem. Its line stays
// 0 here; ParsePlanText fills it in.
SProblem CheckField(std::string_view field, const char* name, int low, int high,
                    std::optional<int>* out)
{
    field = TrimBlanks(field);
    if (field.empty()) {
        out->reset();
        return {};
    }
    *out = WholeNumber(field, low, high);
    if (*out)
        return {};
    return {EProblem::kNotWholeNumber, 0, name, std::string(field)};
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<int> WholeNumber(std::string_view text, int low, int high)
{
    // Nine digits reach 999999999 at most, which fits a 32-bit int, so the sum below cannot
    // overflow. Leading zeros count towards the nine. Signs are refused in the loop, as they are
    // no digits.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

SProblem ParsePlanRow(std::string_view line, SPlanRow* out)
{
    // Filled apart from *out, so that a problem in the password does not leave a half-changed row
    // behind.
    SPlanRow row;
    // Without a comma the password stays empty, which CheckField takes as no override. "5" thus
    // sets the channel alone, and ",888888" the password alone.
    std::string_view channel = line;
    std::string_view password;
    if (size_t comma = line.find(','); comma != std::string_view::npos) {
        channel = line.substr(0, comma);
        password = line.substr(comma + 1);
        // A second comma is refused even with nothing after it, as in "5,888888,".
        if (password.find(',') != std::string_view::npos)
            return {EProblem::kTooManyFields, 0, {}, std::string(TrimBlanks(line))};
    }
    if (SProblem problem =
            CheckField(channel, "channel", kPlanChannelMin, kPlanChannelMax, &row.channel);
        !problem.Ok())
        return problem;
    if (SProblem problem =
            CheckField(password, "password", kPlanPasswordMin, kPlanPasswordMax, &row.password);
        !problem.Ok())
        return problem;
    // The assignment below replaces the whole row, so the line number that ParsePlanText set
    // before the call has to be carried over.
    row.line = out->line;
    *out = row;
    return {};
}

bool IsPlanHeader(std::string_view line)
{
    // Blanks are dropped inside the line too, so "Channel , Password" matches. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    std::string lower;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "channel,password" || lower == "channel";
}

SProblem ParsePlanText(std::string_view text, std::vector<SPlanRow>* rows)
{
    // Has to go before the first line is read: left in place, the mark would stick to "channel"
    // and the header would not be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<SPlanRow> parsed;
    bool firstRow = true;
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank lines and the header are skipped, so the number matches what an
        // editor shows for the file.
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (TrimBlanks(line).empty())
            continue;
        // Only a first row can be the header: later, "channel" is a typo.
        if (firstRow && IsPlanHeader(line)) {
            firstRow = false;
            continue;
        }
        firstRow = false;
        SPlanRow row;
        row.line = lineNumber;
        if (SProblem problem = ParsePlanRow(line, &row); !problem.Ok()) {
            problem.line = lineNumber;
            return problem;
        }
        parsed.push_back(row);
    }
    // A file with only a header or blank lines ends here, with *rows untouched.
    if (parsed.empty())
        return {EProblem::kNoRows, 0, {}, {}};
    *rows = std::move(parsed);
    return {};
}

SProblem LoadPlanFile(const std::string& path, std::vector<SPlanRow>* rows)
{
    std::string text;
    if (SProblem problem = ReadTextFile(path, &text); !problem.Ok())
        return problem;
    return ParsePlanText(text, rows);
}

std::string PlanLine(const SPlanRow& row)
{
    std::string line = row.channel ? std::to_string(*row.channel) : std::string();
    if (row.password)
        line += "," + std::to_string(*row.password);
    return line;
}

std::vector<SChannelClash> ChannelClashes(const std::vector<SPlanRow>& rows,
                                          std::optional<int> emptyFieldChannel)
{
    std::vector<SChannelClash> found;
    std::map<int, size_t> byChannel; // channel -> its entry in `found`
    for (const SPlanRow& row : rows) {
        const std::optional<int> channel = row.channel ? row.channel : emptyFieldChannel;
        if (!channel)
            continue;
        // The size of `found` is the index a new entry is about to get; for a known channel
        // try_emplace keeps the old index. With channels 5, 6, 5 the third row lands in entry 0
        // again, which then holds two lines.
        auto [at, fresh] = byChannel.try_emplace(*channel, found.size());
        if (fresh)
            found.push_back({*channel, {}, false});
        SChannelClash& clash = found[at->second];
        clash.lines.push_back(row.line);
        // Rows with no channel from either source were skipped above, so an empty channel here
        // means that emptyFieldChannel was used.
        clash.fromEmptyField = clash.fromEmptyField || !row.channel;
    }
    std::vector<SChannelClash> clashes;
    for (SChannelClash& clash : found) {
        if (clash.lines.size() > 1)
            clashes.push_back(std::move(clash));
    }
    return clashes;
}

} // namespace qlx::profile
