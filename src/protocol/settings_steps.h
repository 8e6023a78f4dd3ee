// Helpers shared by the read-back and the write-down: the capability gates as
// one dialogue sees them, the key-word tests on a reply, and the reports.
// Internal to the protocol folder.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/settings.h"

namespace qlx
{
class IStationIo;
}

namespace qlx::detail
{

// The gates' answers for one dialogue on `link`. Each gate is asked once,
// just before the first step it covers, and that answer holds for the rest of
// the run, so a station that restarts half-way cannot make steps 6 and 7
// disagree.
class GateAnswers
{
public:
    explicit GateAnswers(const IStationIo& io) : m_io(io) {}
    bool Offered(EGate gate);

private:
    const IStationIo& m_io;
    int m_answer[kGateCount] = {-1, -1, -1, -1}; // -1 not asked yet, else 0 or 1
};

// Tells whether the station restarted since the dialogue began (a new banner).
// The first time it did, the warning is logged; the dialogue then ends as at a
// failed step, because the station lost its login and the lines sent to it.
class RestartWatch
{
public:
    explicit RestartWatch(IStationIo& io);
    bool Restarted(const char* dialogue);
    // After a take that got nothing, or an answer the step cannot use: a
    // station that restarts goes quiet or answers with its start-up output,
    // and its banner may come a moment later. Waits up to `waitMs` (ms) for
    // that banner, no longer once the port is closed or a stop is asked for;
    // true (and logged) when the station restarted.
    bool RestartedSoon(const char* dialogue, int waitMs);

private:
    IStationIo& m_io;
    uint32_t m_banners;
};

// Byte-wise, case-sensitive substring test over the whole reply.
bool Contains(const char* text, const char* word);

// Whether a line end (CR or LF) follows the first `word` in `text`: the
// answer's line is whole, not cut before its end.
bool LineEndsAfter(const char* text, const char* word);

// Takes and drops whatever the station sends until two whole take waits pass
// in silence, or the port is closed: the rest of an answer cut in two, or an
// answer that came late, must not be taken as the next line's answer. False
// when the station did not fall quiet within kQuietTakes takes with text (it
// floods the line).
bool AwaitQuietLine(IStationIo& io);
inline constexpr int kQuietTakes = 4;
inline constexpr int kQuietSilentTakes = 2;

// A report goes to the log file at level 1 and to the settings page's pane.
void Report(IStationIo& io, const std::string& text);

// `format` holds one "%d" (and possibly "%%"); `value` fills it.
std::string FormatValue(const char* format, int64_t value);

// A setting's value as its report shows it: the transmit power is shown from
// 1 (the station's 0 to 4 becomes 1 to 5), every other value as it is. In 64
// bits, so that a broken station's largest level shows as the next number.
int64_t ReportedValue(ESetting setting, int32_t value);

// Longest command line of either dialogue: "set 110 -2147483648\n" and its zero.
inline constexpr int kCommandLineSize = 32;

// The reply buffer of the read-back and the write-down (2048 bytes, taken with
// capacity 2047: its last byte stays zero).
inline constexpr int kReplyBufferSize = 2048;
inline constexpr int kReplyCapacity = kReplyBufferSize - 1;

} // namespace qlx::detail

namespace qlx
{

struct SBsSettings;

// What a reply made of its step.
enum class EReplyVerdict { kGoOn, kEnd };

// The read-back's steps one by one, apart from the link, so that a reply can
// be judged without a station (tests, fuzzing). Steps are counted from 0 in
// the read-back's order.
int ReadBackStepCount();
bool ReadBackStepOffered(int step, detail::GateAnswers& gates);

// Judges the reply to step `step` exactly as the read-back does on `io`: the
// presence test (its failure text logged, WM_CFG_GETRESULT 0 posted), then the
// value stored in `settings` and reported. kEnd: the read-back ends here.
EReplyVerdict JudgeReadBackReply(IStationIo& io, int step, const char* reply,
                                 SBsSettings& settings);

} // namespace qlx
