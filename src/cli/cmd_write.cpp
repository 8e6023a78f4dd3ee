// `qlxbs-cli write`: log in, read back, apply a profile and NAME=VALUE
// changes, write the settings down, and optionally read them back to verify.
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/messages.h"
#include "station_profile/channels.h"
#include "station_profile/profile.h"
#include "station_profile/verify.h"

#include <set>

namespace qlx::cli
{

// Applies the changes to the record read back. A member the station does not
// offer is left alone (the write-down would not send it anyway); asking for
// a value there is worth a warning.
void ApplyChanges(const SLinkState& station, const SWritePlan& plan, SBsSettings* record)
{
    std::set<const SSettingInfo*> warned;
    for (const profile::SAssignment& change : plan.changes) {
        if (!SettingOffered(*change.setting, station.family, station.version)) {
            if (change.value != record->*change.setting->field &&
                warned.insert(change.setting).second)
                ConsoleMessage(std::string("Warning: this station does not offer '") +
                               change.setting->name + "' (" + change.origin +
                               "); it is not written.");
            continue;
        }
        record->*change.setting->field = change.value;
        SetReadMark(record, change.setting->field, EReadMark::kRead);
    }
}

// A step that goes on past a failed presence test, or finds no value in its
// reply, leaves its member unread: writing the record back would send a value
// that is not the station's as if it were. Such a member must be set by the
// profile or NAME=VALUE, or nothing is written. Returns the number of such
// members, each named (and in `names`).
int RefuseUnchosenUnread(const SLinkState& station, const SBsSettings& record,
                         std::vector<std::string>* names)
{
    int refused = 0;
    for (const SSettingInfo& member : SettingTable()) {
        if (!SettingOffered(member, station.family, station.version) ||
            ReadMarkOf(record, member.field) != EReadMark::kUnread)
            continue;
        ConsoleMessage(std::string("The station's reply held no value for '") + member.name +
                       "'; give " + member.name + "=VALUE to write it.");
        if (names != nullptr)
            names->push_back(member.name);
        ++refused;
    }
    return refused;
}

// A station with a failing board or a noisy cable can report a value that no
// control of the page offers (a power level of 2147483647). Writing the record
// back would send it to the station as if the operator had chosen it, so such
// a value must be set by the operator or nothing is written. Returns the
// number of such members, each named with its value (and in `names`).
int RefuseUnchosenOutOfRange(const SLinkState& station, const SWritePlan& plan,
                             const SBsSettings& record, std::vector<std::string>* names)
{
    int refused = 0;
    for (const SSettingInfo& member : SettingTable()) {
        if (!SettingOffered(member, station.family, station.version))
            continue;
        bool chosen = false;
        for (const profile::SAssignment& change : plan.changes)
            chosen = chosen || change.setting == &member;
        const int32_t value = record.*member.field;
        // An unread member is named by RefuseUnchosenUnread, not here: its
        // value is nobody's.
        if (chosen || ReadMarkOf(record, member.field) == EReadMark::kUnread ||
            InSettingRange(member, value))
            continue;
        ConsoleMessage(std::string("The station reports '") + member.name + "' as " +
                       std::to_string(value) + ", outside the values it can be set to; give " +
                       member.name + "=VALUE to write it.");
        if (names != nullptr)
            names->push_back(member.name);
        ++refused;
    }
    return refused;
}

// Members that the station holds differently from what was written, each
// told on stderr (and kept in `found`).
int ReportDifferences(const SLinkState& station, const SBsSettings& written,
                      const SBsSettings& readBack, std::vector<SDifference>* found)
{
    // The window's verify and its marks make the same comparison.
    int differences = 0;
    const std::vector<const SSettingInfo*> differing =
        profile::DifferingSettings(written, readBack, station.family, station.version);
    profile::LogVerifyOutcome(differing, written, readBack);
    for (const SSettingInfo* member : differing) {
        const int32_t want = written.*member->field;
        const int32_t have = readBack.*member->field;
        const bool read = ReadMarkOf(readBack, member->field) != EReadMark::kUnread;
        ConsoleMessage(std::string("verify: '") + member->name + "' was written as " +
                       std::to_string(want) +
                       (read ? " but the station reports " + std::to_string(have)
                             : std::string(" but could not be read back")));
        if (found != nullptr)
            found->push_back({member, want, have, read});
        ++differences;
    }
    return differences;
}

namespace
{

// The per-station overrides, checked in full (a plan file read and every row
// checked) before the port is opened.
std::string PrepareOverrides(const SWriteOptions& options, SWritePlan* plan)
{
    if (options.json && IsProductionRun(options))
        return "--json prints one station's settings; a production run reports each station "
               "with --events";
    if (options.channelFrom != 0 && !options.planPath.empty())
        return "give either --channel-from or --plan, not both";
    if (!options.channelSkip.empty() && options.channelFrom == 0)
        return "--channel-skip goes with --channel-from N";
    if (options.channelFrom != 0) {
        if (options.channelFrom < profile::kPlanChannelMin ||
            options.channelFrom > profile::kPlanChannelMax)
            return "--channel-from must be a channel from " +
                   std::to_string(profile::kPlanChannelMin) + " to " +
                   std::to_string(profile::kPlanChannelMax);
        if (!options.channelSkip.empty())
            if (profile::SProblem problem =
                    profile::ParseChannelList(options.channelSkip, &plan->channelSkip);
                !problem.Ok())
                return SkipListMessage(problem);
        if (!profile::NextChannel(options.channelFrom, plan->channelSkip))
            return "--channel-skip leaves no channel from " + std::to_string(options.channelFrom) +
                   " to " + std::to_string(profile::kPlanChannelMax);
        plan->channelFrom = options.channelFrom;
    }
    if (options.allowSharedChannels && (options.planPath.empty() || options.planPath == "-"))
        return "--allow-shared-channels goes with --plan FILE.csv";
    if (options.planPath == "-") {
        plan->planFromStdin = true;
    } else if (!options.planPath.empty()) {
        if (std::string problem = PlanFileMessage(
                profile::LoadPlanFile(options.planPath, &plan->planRows), options.planPath);
            !problem.empty())
            return problem;
        // A row without a channel keeps the channel the profile (or
        // NAME=VALUE) sets: two such rows give it to two stations, as do
        // two rows that name one channel. A shell cannot be asked, so the
        // run is refused unless the user said it is meant.
        const profile::SAssignment* emptyField =
            profile::LastChangeOf(plan->changes, ESetting::kChannel);
        const std::vector<profile::SChannelClash> clashes = profile::ChannelClashes(
            plan->planRows,
            emptyField != nullptr ? std::optional<int>(emptyField->value) : std::nullopt);
        if (!clashes.empty() && !options.allowSharedChannels)
            return ChannelClashMessage(clashes, options.planPath, emptyField);
    }
    return {};
}

} // namespace

std::string PrepareWrite(const SWriteOptions& options, SWritePlan* plan)
{
    SWritePlan prepared;
    if (!options.profilePath.empty()) {
        profile::SProfile loaded;
        if (profile::SProblem problem = profile::LoadProfile(options.profilePath, &loaded);
            !problem.Ok())
            return ProfileMessage(problem, options.profilePath);
        // Where a warning says a setting came from.
        for (profile::SAssignment& change : loaded.assignments)
            change.origin = "profile '" + ShownText(options.profilePath, 200) + "'";
        prepared.changes = std::move(loaded.assignments);
        prepared.profileFamily = loaded.family;
    }
    for (const std::string& text : options.assignments) {
        profile::SAssignment change;
        if (profile::SProblem problem = profile::ParseAssignment(text, &change); !problem.Ok())
            return AssignmentMessage(problem, text);
        prepared.changes.push_back(change);
    }
    const bool overrides = options.channelFrom != 0 || !options.planPath.empty();
    if (options.profilePath.empty() && options.assignments.empty() && !overrides)
        return "nothing to write: give --profile FILE and/or NAME=VALUE settings";
    if (std::string problem = PrepareOverrides(options, &prepared); !problem.empty())
        return problem;
    *plan = std::move(prepared);
    return {};
}

bool IsProductionRun(const SWriteOptions& options)
{
    return options.events || options.repeat || options.channelFrom != 0 ||
           !options.planPath.empty();
}

int RunWrite(const SWriteOptions& options, const SWritePlan& plan)
{
    if (IsProductionRun(options))
        return RunProduction(options, plan);
    CStationSession session;
    if (int result = session.Connect(options.connect); result != kExitOk)
        return result;

    // Settings the plan leaves alone keep what the station holds now. A
    // read-back that reached its end has read the station, whatever steps it
    // went on past: those leave their members unread, named below.
    SBsSettings record;
    if (!session.ReadBack(&record)) {
        ConsoleMessage("Reading the settings failed; nothing was written.");
        return kExitFailed;
    }
    const SLinkState station = session.Link().State();
    const int family = station.family;
    const int version = station.version;
    if (plan.profileFamily && *plan.profileFamily != family)
        ConsoleMessage(std::string("Warning: the profile was read from a ") +
                       profile::FamilyName(*plan.profileFamily) + " station; this station is " +
                       profile::FamilyName(family) + ". Its settings are written all the same.");
    ApplyChanges(station, plan, &record);
    const int unread = RefuseUnchosenUnread(station, record);
    if (unread + RefuseUnchosenOutOfRange(station, plan, record) > 0) {
        ConsoleMessage("Nothing was written.");
        return kExitFailed;
    }

    if (!session.WriteDown(&record)) {
        ConsoleMessage("Writing the settings failed; the station may hold some of them.");
        return kExitFailed;
    }
    int result = kExitOk;
    if (options.verify) {
        ConsoleMessage("verify: reading the settings back…");
        SBsSettings check;
        if (!session.ReadBack(&check)) {
            ConsoleMessage("verify: reading the settings back failed.");
            result = kExitFailed;
        } else if (check.connection != record.connection) {
            // What it read belongs to a station that started up after the
            // write: the same one restarted, or another one swapped in.
            // Either way it does not tell what the written one holds.
            ConsoleMessage("verify: the station restarted after the write; what was read back "
                           "does not tell what it holds.");
            result = kExitFailed;
        } else if (int differences = ReportDifferences(session.Link().State(), record, check);
                   differences > 0) {
            ConsoleMessage("verify: " + std::to_string(differences) +
                           " setting(s) differ from what was written.");
            result = kExitFailed;
        } else {
            ConsoleMessage("verify: the station holds every setting as written.");
        }
    }
    session.Close();
    if (options.json)
        ConsoleResult(profile::ProfileText(record, family, version));
    else
        ConsoleResult(SettingsTable(record, family, version));
    return result;
}

} // namespace qlx::cli
