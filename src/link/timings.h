// Timings of the serial link to the base station, in milliseconds.
//
// The defaults are the link's standard numbers, which the station's command
// interpreter is built for; the programs never change them. Tests may shorten
// them (SerialSetTimings) to run the same dialogues faster.
#pragma once

namespace qlx {

struct SLinkTimings {
    int bytePauseMs = 50;        // pause after every byte written: the station reads slowly
    int byteWriteTimeoutMs = 100; // a byte not written within this fails the write (-2)
    int readCycleMs = 1200;      // a read cycle ends this long after it began...
    int interByteGapMs = 500;    // ...or this long after the last byte once one arrived
    int takeWaitMs = 1500;       // SerialRead waits this long for a chunk
    int closeJoinMs = 2000;      // SerialClose waits this long before it warns about a stuck thread
};

} // namespace qlx
