// Profiles are JSON files from anywhere, NAME=VALUE text is typed or pasted,
// production plans come from spreadsheets and skip lists from a text field:
// any bytes must give either settings in range or one readable message.
#include "catalogue/text_encoding.h"
#include "cli/profile.h"
#include "cli/setting_members.h"
#include "cli/station_plan.h"
#include "fuzz_support.h"
#include "protocol/settings.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using qlx::fuzz::Require;

namespace
{

void RequireReadable(const std::string& message)
{
    Require(qlx::IsValidUtf8(message), "a message is UTF-8");
    Require(message.size() < 1024, "a message has a sensible length");
}

void RequireInRange(const qlx::cli::SAssignment& change)
{
    Require(change.member != nullptr, "a change names its member");
    Require(qlx::InSettingRange(*change.member, change.value), "an accepted value is in range");
}

void RequirePlanRow(const qlx::cli::SPlanRow& row)
{
    Require(!row.channel || (*row.channel >= 2 && *row.channel <= 90), "a channel is 2 to 90");
    Require(!row.password || (*row.password >= 1 && *row.password <= 999999999),
            "a password is 1 to 999999999");
}

// Selector 2: a plan file's text; 3: a skip list, and the channels it leaves.
void FuzzPlan(bool skipList, const std::string& text)
{
    if (skipList) {
        std::set<int> skip;
        const std::string message = qlx::cli::ParseChannelList(text, &skip);
        if (!message.empty()) {
            RequireReadable(message);
            return;
        }
        Require(!skip.empty(), "an accepted skip list names channels");
        qlx::cli::CChannelSequence sequence(2, skip);
        int given = 0;
        for (; sequence.Current(); sequence.Advance(), ++given)
            Require(skip.count(*sequence.Current()) == 0, "a skipped channel is never given");
        Require(given + static_cast<int>(skip.size()) == 89, "every other channel is given once");
        return;
    }
    std::vector<qlx::cli::SPlanRow> rows;
    const std::string message = qlx::cli::ParsePlanText(text, "fuzz.csv", &rows);
    if (!message.empty()) {
        RequireReadable(message);
        return;
    }
    Require(!rows.empty(), "an accepted plan has rows");
    for (const qlx::cli::SPlanRow& row : rows)
        RequirePlanRow(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the parser: 0 a profile, 1 NAME=VALUE text, 2 a
    // production plan, 3 a skip list.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 2) {
        FuzzPlan(data[0] & 1, text);
        return 0;
    }
    if (data[0] & 1) {
        qlx::cli::SAssignment change;
        const std::string message = qlx::cli::ParseAssignment(text, &change);
        if (message.empty())
            RequireInRange(change);
        else
            RequireReadable(message);
        return 0;
    }
    qlx::cli::SProfile profile;
    const std::string message = qlx::cli::ParseProfile(text, "fuzz.json", &profile);
    if (!message.empty()) {
        RequireReadable(message);
        return 0;
    }
    for (const qlx::cli::SAssignment& change : profile.assignments)
        RequireInRange(change);
    if (profile.family)
        Require(*profile.family >= 0 && *profile.family <= 2, "the family is one of three");
    return 0;
}
