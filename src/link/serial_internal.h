// What the portable channel (serial_channel.cpp) shares with the hand-over of
// replies (serial_accumulator.cpp). Not for use outside src/link.
#pragma once

namespace qlx::detail
{

// Start of a read cycle: a data pulse that no take consumed ends here.
void RxResetPulse();

// One accepted chunk (1 to 2047 bytes read, zero-terminated at the count):
// shows it to the chunk hook, appends it to the accumulator when it fits and
// sets the data pulse. Receive thread only.
void RxDeliverChunk(char* chunk);

// Whether a take may still expect a chunk. False while the channel is closed
// or after the device was lost: a waiting take then ends at once.
void RxSetLive(bool live);

} // namespace qlx::detail
