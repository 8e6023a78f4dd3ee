// The events of a production run's worker (`qlxbs-cli write --events`): one
// JSON object a line, written by the worker and read by the window's batch
// page. Events carry names, codes and data only, never a sentence: each front
// end words a cause in its own language. The names on the wire are fixed
// (docs/cli.md); a reader ignores events and keys it does not know, so a
// newer worker never breaks an older window.
#pragma once

#include "link/port_failure.h"
#include "protocol/settings_table.h"
#include "station_profile/problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::profile
{

enum class EEvent {
    kOpen,       // the port is open; waiting for a station
    kStation,    // a banner: a station powered on
    kLogin,      // it confirmed the login
    kStep,       // before each line of a dialogue
    kRead,       // the read-back before writing ended well
    kPlanWanted, // one stdin line is read next (--plan -)
    kWritten,    // the write-down ended well
    kVerify,     // the verify's read-back ended
    kResult,     // the station is done, green or red
    kWaiting,    // waiting for the next station (--repeat)
    kPortLost,   // the port went away
    kError,      // the run cannot go on
    kEnd,        // the last line
    kUnknown,    // a name this build does not know: ignored
    kNotJson,    // not a JSON object with an "event" name: a worker's problem
};

// Why a station ended red (result) or the run could not go on (error).
enum class ECause {
    kNone,
    // A dialogue failed or stopped; the result names its dialogue and step.
    kNoAnswer,
    kUnexpectedAnswer,
    kNotLoggedIn,
    kPortLost,
    kStopped,
    kRestarted,  // the station printed a new banner mid dialogue
    kReadFailed, // any other: the station's replies were incomplete
    // Nothing was written.
    kSwapped,    // a new banner after the read-back, before the write
    kOutOfRange, // the station reports a value it cannot be set to: outOfRange
    kUnread,     // the read-back could not read a setting: unread
    kPlan,       // a malformed stdin row: problem
    // The station was written, then:
    kVerify, // the verify found differences
    // Errors.
    kPort,      // the port could not be opened: failure, system
    kSimulator, // the simulated station could not be started: system
    kNoLogin,   // no station logged in within the wait: bannerSeen, wait
    kUnknown,   // a cause this build does not know
};

// The dialogue a step or a failure belongs to.
enum class EPhase {
    kNone,
    kRead,   // the read-back before writing
    kWrite,  // the write-down
    kVerify, // the read-back that verifies
};

enum class EEndReason { kStopped, kPlanUsedUp, kDone, kError, kUnknown };

// The names on the wire ("plan-wanted", "no-answer", "verify", "plan-used-up")
// and back; a name this build does not know gives kUnknown (EPhase: kNone).
const char* EventName(EEvent kind);
EEvent EventFromName(std::string_view name);
const char* CauseName(ECause cause);
ECause CauseFromName(std::string_view name);
const char* PhaseName(EPhase phase);
EPhase PhaseFromName(std::string_view name);
const char* EndReasonName(EEndReason reason);
EEndReason EndReasonFromName(std::string_view name);

// The core's cause of a failed dialogue step (EStepCause) and back;
// a core cause without its own name is kReadFailed.
ECause CauseOfStep(int stepCause);
int StepCauseOf(ECause cause); // kCauseNone when it is no dialogue's cause

struct SSettingChange {
    std::string setting; // member name
    long long before = 0;
    long long after = 0;
};

struct SVerifyDifference {
    std::string setting;
    long long written = 0;
    std::optional<long long> read; // nullopt: the verify could not read it back
};

struct SSettingValue {
    std::string setting;
    long long value = 0;
};

// One event. Each kind uses the members named beside them; the others keep
// their defaults. Decoding is tolerant: a key that is missing or of another
// type keeps its default, unknown keys are ignored.
struct SEvent {
    EEvent kind = EEvent::kUnknown;
    std::string name;                    // the "event" as written (kUnknown: which one)
    std::string time;                    // "HH:MM:SS", local time
    int station = 0;                     // every event of a station, numbered from 1 per worker
    std::string port;                    // open: the path opened; error (port): the port
    std::string family;                  // station: "QLX-BS"
    int version = 0;                     // station: decimal firmware version
    EPhase dialogue = EPhase::kNone;     // step; result of a dialogue's failure
    int step = 0;                        // step; result of a dialogue's failure (0: none)
    int steps = 0;                       // step; result of a dialogue's failure
    std::string setting;                 // step; result of a dialogue's failure
    std::optional<SBsSettings> settings; // read, written (with family and version)
    bool ok = false;                     // verify, result
    std::vector<SVerifyDifference> differences; // verify; result (verify)
    std::optional<int> channel;                 // result: the channel the station was given
    ECause cause = ECause::kNone;               // result, error
    std::string causeName;                      // as written (kUnknown: which one)
    bool partlyWritten = false;                 // result
    std::vector<SSettingChange> changes;        // written; result: what the station took
    bool hasChanges = false;                    // "changes" was given
    std::vector<std::string> unread;            // result (unread): member names
    std::vector<SSettingValue> outOfRange;      // result (out-of-range)
    SProblem problem;                           // result (plan): code, field, value
    EPortFailure failure = EPortFailure::kNone; // error (port)
    std::string system;                         // error (port, simulator), port-lost: system's text
    bool bannerSeen = false;                    // error (no-login): a station started
    int waitSeconds = 0;                        // error (no-login)
    EEndReason reason = EEndReason::kUnknown;   // end
    int served = 0;                             // end
    int failed = 0;                             // end
    std::string raw;                            // the line as read (kNotJson: what to show)
};

// Whether the station of a result may hold the channel it names: it ended
// green, or red after its write-down began (the channel is the write-down's
// first line). Such a channel is given to no other station of the run.
inline bool ChannelWentIn(const SEvent& result)
{
    return result.ok || result.partlyWritten;
}

// One line without its line end: "event" first, "time" second, then the
// kind's keys in a fixed order. Bytes that are not UTF-8 in a text (a
// system's or a station's) are replaced, so the line is always valid JSON.
std::string EncodeEvent(const SEvent& event);

// Never throws, whatever the bytes.
SEvent DecodeEvent(std::string_view line);

} // namespace qlx::profile
