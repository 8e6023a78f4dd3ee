// The commands of qlxbs-cli. Each returns the process's exit status
// (EExitCode). The caller has opened the log; the commands open the port.
#pragma once

#include "cli/settings_report.h"
#include "cli/station_session.h"
#include "station_profile/assignment.h"
#include "station_profile/plan.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qlx::cli
{

// `ports`: the serial ports that can be opened now.
int RunPorts(bool json);

struct SReadOptions {
    SConnectOptions connect;
    bool json = false;
};

// `read`: log in, read the station back, print its settings.
int RunRead(const SReadOptions& options);

struct SWriteOptions {
    SConnectOptions connect;
    std::string profilePath;              // --profile: JSON as `read --json` prints
    std::vector<std::string> assignments; // NAME=VALUE, applied after the profile
    bool verify = false;                  // read back again and compare
    bool json = false;                    // print the settings written as JSON
    // Production runs (station after station on one port):
    bool events = false;     // JSON lines on stdout, nothing else there
    bool repeat = false;     // serve the next station after each one, until stopped
    int channelFrom = 0;     // >0: first station's channel, the next ones count up
    std::string channelSkip; // channels --channel-from leaves out: "5,7,20-25"
    std::string planPath;    // rows CHANNEL[,PASSWORD] per station; "-" = from stdin
    // A plan file may give one channel to more than one station.
    bool allowSharedChannels = false;
};

// True when the write is a production run (any of its options given).
bool IsProductionRun(const SWriteOptions& options);

// What a write will change, checked in full before anything is opened.
struct SWritePlan {
    std::vector<profile::SAssignment> changes; // profile first, then NAME=VALUE in order
    std::optional<int> profileFamily;          // family the profile was read from
    // Per-station overrides of a production run, applied after `changes`.
    std::vector<profile::SPlanRow> planRows; // --plan FILE.csv
    std::optional<int> channelFrom;          // --channel-from
    std::set<int> channelSkip;               // --channel-skip
    bool planFromStdin = false;              // --plan -
};

// A member the station holds differently from what was written.
struct SDifference {
    const SSettingInfo* member;
    int32_t written;
    int32_t read;
    bool readBack = true; // false: the verify's read-back did not read it (`read` means nothing)
};

// The steps of a write that a production run shares with the single one:
// applying the plan's changes to the record read back (each member set is
// known from then on); refusing to write back a member the read-back did not
// read, or a value the station reported out of range, that nothing set
// (count, names in `names`); comparing the verify read-back (count, each in
// `found`). Each tells the user on stderr. `station` is the link state of
// the station they are for: it decides which members it offers.
void ApplyChanges(const SLinkState& station, const SWritePlan& plan, SBsSettings* record);
int RefuseUnchosenUnread(const SLinkState& station, const SBsSettings& record,
                         std::vector<std::string>* names = nullptr);
int RefuseUnchosenOutOfRange(const SLinkState& station, const SWritePlan& plan,
                             const SBsSettings& record, std::vector<std::string>* names = nullptr);
int ReportDifferences(const SLinkState& station, const SBsSettings& written,
                      const SBsSettings& readBack, std::vector<SDifference>* found = nullptr);

// `write` in a production run: the event stream, --repeat and the overrides.
int RunProduction(const SWriteOptions& options, const SWritePlan& plan);

// Reads the profile and checks every value. Returns "" with `plan` filled, or
// a message naming what is wrong (the caller exits with kExitUsage).
std::string PrepareWrite(const SWriteOptions& options, SWritePlan* plan);

// `write`: log in, read back, apply the plan, write down, optionally verify.
int RunWrite(const SWriteOptions& options, const SWritePlan& plan);

struct SImportOptions {
    SConnectOptions connect;
    std::string scriptPath;
};

// `import`: log in, replay the script, print each pair's outcome.
int RunImport(const SImportOptions& options);

} // namespace qlx::cli
