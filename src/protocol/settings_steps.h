// Helpers shared by the read-back and the write-down: the capability gates as
// one dialogue sees them, the key-word tests on a reply, and the reports.
// Internal to the protocol folder.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/settings.h"

namespace qlx::detail
{

// Which capability gate covers a step.
enum class EGate { kNone, kSwitcherModel, kReturnVolume, kEchoCancel };

// The gates' answers for one dialogue. Each gate is asked once, just before
// the first step it covers, and that answer holds for the rest of the run, so
// a station that restarts half-way cannot make steps 6 and 7 disagree.
class GateAnswers
{
public:
    bool Offered(EGate gate);

private:
    int m_answer[4] = {-1, -1, -1, -1}; // -1 not asked yet, else 0 or 1
};

// What the gates say at this moment, without keeping the answer: used only to
// tell the pages how many lines a dialogue is about to send.
bool GateOfferedNow(EGate gate);

// Byte-wise, case-sensitive substring test over the whole reply.
bool Contains(const char* text, const char* word);

// A report goes to the log file at level 1 and to the settings page's pane.
void Report(const std::string& text);

// `format` holds one "%d" (and possibly "%%"); `value` fills it.
std::string FormatValue(const char* format, int32_t value);

// The transmit power is shown from 1: the station's 0 to 4 becomes 1 to 5. The
// addition wraps like the station's 32-bit arithmetic instead of overflowing.
int32_t ShownPower(int32_t level);

// The member's name in SBsSettings ("channel"), as profiles and the pages
// name it.
const char* MemberName(int32_t SBsSettings::*member);

// Longest command line of either dialogue: "set 110 -2147483648\n" and its zero.
inline constexpr int kCommandLineSize = 32;

// Capacity of a take into the shared reply buffer: its last byte stays zero.
inline constexpr int kReplyCapacity = 2047;

} // namespace qlx::detail
