// The serial channel to a base station: one CSerialChannel per station line,
// any number of them in one process.
//
// 115200 baud, 8 data bits, no parity, one stop bit. On Linux the line is
// raw without flow control; on Windows every other setting of the line
// (handshake, DTR and RTS, XON/XOFF) stays as the port's driver has it.
// A receive thread reads the line in cycles (see SLinkTimings): a cycle ends
// readCycleMs after it began, interByteGapMs after the last byte once one has
// arrived, or when 2048 bytes arrived; and, while a take waits that knows its
// answer (SerialRead with a test), as soon as the answer is in and the line
// has been quiet for answerSettleMs. A cycle of 0 or 2048 bytes is dropped
// whole; otherwise the chunk, cut at its first zero byte, is shown to the chunk
// hook (outside any lock) and then appended to the receive accumulator (at
// most 2047 characters; a chunk that does not fit is dropped) and the data
// pulse is set. The data pulse that no take consumed is reset at the start of
// every cycle, so a take only returns early for a chunk that arrives while it
// waits.
//
// A channel owns its port, its receive thread, the accumulator with its data
// pulse, its timings, its hooks, its last failure and its receive counters.
// The calls keep the system's names and take the channel first, the way
// libserialport hands its port to every call.
//
// Thread use: SerialOpen/SerialClose on the thread that owns the channel (the
// user-interface thread, or the front end's main thread); SerialWrite from any
// thread (lines from two threads never interleave); SerialRead from dialogue
// workers; the hooks and the timings are set while the channel is closed.
// The channel must outlive every thread that calls it; destroying it closes it.
#pragma once

#include "link/port_failure.h"
#include "link/timings.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qlx
{

// Size of the receive accumulator, the chunk buffer and the reply buffer.
inline constexpr int kSerialBufferSize = 2048;

namespace detail
{
struct SSerialState; // serial_internal.h
}

class CSerialChannel
{
public:
    CSerialChannel();
    ~CSerialChannel(); // SerialClose
    CSerialChannel(const CSerialChannel&) = delete;
    CSerialChannel& operator=(const CSerialChannel&) = delete;

    // The channel's state, for the channel's own files (src/link).
    detail::SSerialState& Inner() const { return *m_state; }

private:
    std::unique_ptr<detail::SSerialState> m_state;
};

// Called on the receive thread with every accepted chunk, before it is stored.
// The hook may shorten the chunk in place and may call SerialWrite.
using SChunkHook = std::function<void(char* chunk)>;
// Called once, on the receive thread, when the open device hangs up or fails
// (adapter pulled out). `why` is a short system text.
using SLostHook = std::function<void(const char* why)>;
// Called on the owner's thread by SerialOpen (true) once the port is open and
// before the receive thread reads, and by SerialClose (false) once the
// receive thread has ended: each begins a new connection to whatever station
// is on the line.
using SLineHook = std::function<void(bool open)>;

// Set the hooks while the channel is closed; the hooks in force at SerialOpen
// serve that open. False (nothing changed) while the channel is open.
bool SerialSetChunkHook(CSerialChannel& channel, SChunkHook hook);
bool SerialSetLostHook(CSerialChannel& channel, SLostHook hook);
bool SerialSetLineHook(CSerialChannel& channel, SLineHook hook);

// Opens `portName`: on Linux a bare name (ttyUSB0) becomes /dev/ttyUSB0 and
// an absolute path is used as given; on Windows a name such as COM5 is opened
// as \\.\COM5. The name of an in-process line (CInProcessLine) opens that
// line. Returns 0 when open with the receive thread running, or:
//  -1 the port could not be opened (absent, no permission, held by another
//     program, by another channel or already open on this one),
//  -2 reading the line settings failed, -3 applying them failed,
//  -4 reading the time-outs failed, -5 applying them failed (Windows),
//  -6 the wake-up could not be made, -7 the receive thread could not be
//     started.
// After a failure the channel is closed; SerialLastFailure says why.
int SerialOpen(CSerialChannel& channel, const char* portName);

// Why the last SerialOpen failed or the open port was lost (cause kNone
// after a successful open), with the system's number and text.
SPortFailure SerialLastFailure(const CSerialChannel& channel);

// The device path SerialOpen opens for `portName` ("/dev/ttyUSB0",
// "\\.\COM5"; an in-process line keeps its name). Any thread.
std::string SerialDevicePath(const std::string& portName);

// Wakes the receive thread at once, joins it, then closes the port. Always 0;
// does nothing on a closed channel, or when called from the channel's own
// receive thread (a hook). The receive text is emptied, as it is by a
// successful SerialOpen: what a station said belongs to its connection, and a
// late answer must never be taken as the first answer of the next station.
int SerialClose(CSerialChannel& channel);

// Empties the receive text (the accumulator): what was received so far
// belongs to a connection that has ended. The chunk hook calls it when a new
// start-up banner arrives. Any thread.
void SerialDiscardReceived(CSerialChannel& channel);

// True while the channel is open (also after the device was lost, until
// SerialClose). Any thread.
bool SerialIsOpen(const CSerialChannel& channel);

// True while the channel is open and can still carry a line: false from the
// moment a SerialClose begins, and after the device was lost. A take that
// fails then failed because the port went, not because the station was
// silent. Any thread.
bool SerialIsUsable(const CSerialChannel& channel);

// Sends `text` one byte at a time with bytePauseMs after each byte. Returns 0
// when every byte was written (or the text is empty), -2 when a byte could not
// be written within byteWriteTimeoutMs or the channel is closed or lost.
// Whole calls are serialised: concurrent lines never interleave.
int SerialWrite(CSerialChannel& channel, const char* text);

// A take: waits up to takeWaitMs for the data pulse, then hands out everything
// stored since the last take. `dest` holds capacity + 1 bytes; at most
// `capacity` characters are copied and the text is always zero-terminated; the
// whole accumulator is emptied. Returns 0 when a text was taken, -2 when
// nothing arrived and the accumulator is empty (dest untouched). On a closed
// channel it does not wait.
int SerialRead(CSerialChannel& channel, char* dest, int capacity);

// Whether the answer a take waits for is in. `received` is what the take
// would hand out now: the accumulator's text and the bytes of the read cycle
// in progress, cut as the store and the take cut them (at a zero byte, at
// the take's capacity). Called on the receive thread while the take waits,
// under the channel's locks: it must be quick and touch nothing shared.
using SAnswerTest = std::function<bool(std::string_view received)>;

// A take that knows the answer it waits for: as above, but once the text
// passes `complete` and no byte has come for answerSettleMs, the receive
// thread ends its read cycle and the take returns at once, also when the
// answer came whole before the take began. Text that does not pass is taken
// by the rules above (the gap, the cycle, the wait). An empty test is the
// take above.
int SerialRead(CSerialChannel& channel, char* dest, int capacity, const SAnswerTest& complete);

// Replaces the channel's link timings (tests, and testing aids against
// simulated stations; call while the channel is closed). Negative numbers
// count as 0; a read cycle lasts at least 1 ms.
void SerialSetTimings(CSerialChannel& channel, const SLinkTimings& timings);
SLinkTimings SerialTimings(const CSerialChannel& channel);

// Counters of the channel's receive thread since the channel was made (tests
// and benchmarks): read cycles begun and waits on the line made. An idle
// channel, or one whose device was lost, adds only a few of each per second.
struct SSerialRxStats {
    unsigned long long cycles = 0;
    unsigned long long waits = 0;
};
SSerialRxStats SerialRxStats(const CSerialChannel& channel);

} // namespace qlx
