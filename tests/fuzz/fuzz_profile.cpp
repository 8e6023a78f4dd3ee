// Profiles are JSON files from anywhere, NAME=VALUE text is typed or pasted,
// production plans come from spreadsheets and skip lists from a text field:
// any bytes must give either settings in range or one readable message.
#include "catalogue/text_encoding.h"
#include "cli/messages.h"
#include "fuzz_support.h"
#include "protocol/settings.h"
#include "station_profile/assignment.h"
#include "station_profile/channels.h"
#include "station_profile/plan.h"
#include "station_profile/profile.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using qlx::fuzz::Require;

namespace
{

// Messages are built from the input, which may be long or broken UTF-8; the limit counts bytes,
// not characters.
void RequireReadable(const std::string& message)
{
    Require(qlx::IsValidUtf8(message), "a message is UTF-8");
    Require(message.size() < 1024, "a message has a sensible length");
}

void RequireInRange(const qlx::profile::SAssignment& change)
{
    // Has to come first: Require aborts on a null setting, which the next line would dereference.
    Require(change.setting != nullptr, "a change names its setting");
    Require(qlx::InSettingRange(*change.setting, change.value), "an accepted value is in range");
}

// A row may leave out its channel or password; the value is looked at only when there is one.
void RequirePlanRow(const qlx::profile::SPlanRow& row)
{
    Require(!row.channel || (*row.channel >= 2 && *row.channel <= 90), "a channel is 2 to 90");
    Require(!row.password || (*row.password >= 1 && *row.password <= 999999999),
            "a password is 1 to 999999999");
}

// Selector 2: a plan file's text; 3: a skip list, and the channels it leaves.
void FuzzPlan(bool skipList, const std::string& text)
{
    if (skipList) {
        // A set, so a channel named twice counts once in the sum below.
        std::set<int> skip;
        const qlx::profile::SProblem problem = qlx::profile::ParseChannelList(text, &skip);
        if (!problem.Ok()) {
            RequireReadable(qlx::cli::SkipListMessage(problem));
            return;
        }
        Require(!skip.empty(), "an accepted skip list names channels");
        // The sequence starts at 2, the lowest channel, so that walking it to its end covers the
        // whole range.
        qlx::profile::CChannelSequence sequence(2, skip);
        int given = 0;
        for (; sequence.Current(); sequence.Advance(), ++given)
            Require(skip.count(*sequence.Current()) == 0, "a skipped channel is never given");
        // Channels 2 to 90 are 89 in number. Skipping 5 and 7 must give 87, and 87 + 2 = 89. The
        // sum also fails when the list was accepted with a channel outside the range, since that
        // one takes nothing from the sequence.
        Require(given + static_cast<int>(skip.size()) == 89, "every other channel is given once");
        return;
    }
    std::vector<qlx::profile::SPlanRow> rows;
    const qlx::profile::SProblem problem = qlx::profile::ParsePlanText(text, &rows);
    if (!problem.Ok()) {
        RequireReadable(qlx::cli::PlanFileMessage(problem, "fuzz.csv"));
        return;
    }
    // A file without a single row has to be reported as a problem, not accepted as an empty plan.
    Require(!rows.empty(), "an accepted plan has rows");
    for (const qlx::profile::SPlanRow& row : rows)
        RequirePlanRow(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no selector, and size - 1 would wrap around to a huge length.
    if (size == 0)
        return 0;
    // The first byte chooses the parser: 0 a profile, 1 NAME=VALUE text, 2 a
    // production plan, 3 a skip list.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Only the two low bits count, so any byte is a valid selector: 6 acts as 2 and 7 as 3. Bit 0
    // then tells the skip list from the plan.
    if (data[0] & 2) {
        FuzzPlan(data[0] & 1, text);
        return 0;
    }
    // Bit 1 is clear from here on, so bit 0 alone separates 1 from 0.
    if (data[0] & 1) {
        qlx::profile::SAssignment change;
        const qlx::profile::SProblem problem = qlx::profile::ParseAssignment(text, &change);
        if (problem.Ok())
            RequireInRange(change);
        else
            RequireReadable(qlx::cli::AssignmentMessage(problem, text));
        return 0;
    }
    qlx::profile::SProfile profile;
    const qlx::profile::SProblem problem = qlx::profile::ParseProfile(text, &profile);
    // A refused profile is judged by its message only; whatever was filled in before the error is
    // not looked at.
    if (!problem.Ok()) {
        RequireReadable(qlx::cli::ProfileMessage(problem, "fuzz.json"));
        return 0;
    }
    for (const qlx::profile::SAssignment& change : profile.assignments)
        RequireInRange(change);
    // The family is optional, and a profile without one is accepted.
    if (profile.family)
        Require(*profile.family >= 0 && *profile.family <= 2, "the family is one of three");
    return 0;
}
