// The serial channel to the base station: one per process.
//
// 115200 baud, 8 data bits, no parity, one stop bit. On Linux the line is
// raw without flow control; on Windows every other setting of the line
// (handshake, DTR and RTS, XON/XOFF) stays as the port's driver has it.
// A receive thread reads the line in cycles (see SLinkTimings): a cycle ends
// readCycleMs after it began, interByteGapMs after the last byte once one has
// arrived, or when 2048 bytes arrived. A cycle of 0 or 2048 bytes is dropped
// whole; otherwise the chunk, cut at its first zero byte, is shown to the chunk
// hook (outside any lock) and then appended to the receive accumulator (at
// most 2047 characters; a chunk that does not fit is dropped) and the data
// pulse is set. The data pulse that no take consumed is reset at the start of
// every cycle, so a take only returns early for a chunk that arrives while it
// waits.
//
// Thread use: SerialOpen/SerialClose on the user-interface thread (or the
// front end's main thread); SerialWrite from any thread (lines from two
// threads never interleave); SerialRead from dialogue workers.
#pragma once

#include "link/port_failure.h"
#include "link/timings.h"

#include <string>

namespace qlx
{

// Size of the receive accumulator, the chunk buffer and the reply buffer.
inline constexpr int kSerialBufferSize = 2048;

// Called on the receive thread with every accepted chunk, before it is stored.
// The hook may shorten the chunk in place and may call SerialWrite.
using SChunkHook = void (*)(char* chunk);
// Called once, on the receive thread, when the open device hangs up or fails
// (adapter pulled out). `why` is a short system text.
using SLostHook = void (*)(const char* why);

void SerialSetChunkHook(SChunkHook hook);
void SerialSetLostHook(SLostHook hook);

// Opens `portName`: on Linux a bare name (ttyUSB0) becomes /dev/ttyUSB0 and
// an absolute path is used as given; on Windows a name such as COM5 is opened
// as \\.\COM5. The name of an in-process line (CInProcessLine) opens that
// line. Returns 0 when open with the receive thread running, or:
//  -1 the port could not be opened (absent, no permission, held by another
//     program or already open here),
//  -2 reading the line settings failed, -3 applying them failed,
//  -4 reading the time-outs failed, -5 applying them failed (Windows),
//  -6 the wake-up could not be made, -7 the receive thread could not be
//     started.
// After a failure the channel is closed; SerialLastFailure says why.
int SerialOpen(const char* portName);

// Why the last SerialOpen failed or the open port was lost (cause kNone
// after a successful open), with the system's number and text.
SPortFailure SerialLastFailure();

// The system's number of the last failure (errno or GetLastError; 0 after a
// success).
int SerialLastError();

// The device path SerialOpen opens for `portName` ("/dev/ttyUSB0",
// "\\.\COM5"; an in-process line keeps its name).
std::string SerialDevicePath(const std::string& portName);

// Wakes the receive thread at once, joins it, then closes the port. Always 0;
// does nothing on a closed channel. Text left in the accumulator stays for the
// next take.
int SerialClose();

// True while the channel is open (also after the device was lost, until
// SerialClose).
bool SerialIsOpen();

// Sends `text` one byte at a time with bytePauseMs after each byte. Returns 0
// when every byte was written (or the text is empty), -2 when a byte could not
// be written within byteWriteTimeoutMs or the channel is closed or lost.
// Whole calls are serialised: concurrent lines never interleave.
int SerialWrite(const char* text);

// A take: waits up to takeWaitMs for the data pulse, then hands out everything
// stored since the last take. `dest` holds capacity + 1 bytes; at most
// `capacity` characters are copied and the text is always zero-terminated; the
// whole accumulator is emptied. Returns 0 when a text was taken, -2 when
// nothing arrived and the accumulator is empty (dest untouched). On a closed
// channel it does not wait.
int SerialRead(char* dest, int capacity);

// Replaces the link timings (tests only; call while the channel is closed).
void SerialSetTimings(const SLinkTimings& timings);
const SLinkTimings& SerialTimings();

// Counters of the receive thread since program start (tests and benchmarks):
// read cycles begun and waits on the line made. An idle channel, or one whose
// device was lost, adds only a few of each per second.
struct SSerialRxStats {
    unsigned long long cycles = 0;
    unsigned long long waits = 0;
};
SSerialRxStats SerialRxStats();

// The shared reply buffer of the read-back and the write-down (2048 bytes,
// taken with capacity 2047; its last byte stays zero). Used by one dialogue at
// a time under the dialogue lock.
char* SerialReplyBuffer();

} // namespace qlx
