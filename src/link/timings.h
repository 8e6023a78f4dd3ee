// Timings of the serial link to the base station, in milliseconds.
//
// The defaults are the link's standard numbers, which the station's command
// interpreter is built for; against a real station they are never changed.
// Tests, and testing aids against simulated stations, shorten them
// (SerialSetTimings) to run the same dialogues faster.
#pragma once

namespace qlx
{

struct SLinkTimings {
    int bytePauseMs = 50;         // pause after every byte written: the station reads slowly
    int byteWriteTimeoutMs = 100; // a byte not written within this fails the write (-2)
    int readCycleMs = 1200;       // a read cycle ends this long after it began...
    int interByteGapMs = 500;     // ...or this long after the last byte once one arrived
    int takeWaitMs = 1500;        // SerialRead waits this long for a chunk
    int closeJoinMs = 2000;     // SerialClose waits this long before it warns about a stuck thread
    int writeDownPauseMs = 100; // the write-down waits this long after its last reply: the
                                // station applies the last setting before the page reads
    // A take that knows its answer (SerialRead with a test) returns once the
    // answer is in and the line has been quiet this long. A USB-serial
    // adapter hands a burst over in frames up to its latency timer apart
    // (16 ms by default on the common chips), and a busy computer delivers
    // each frame a little late: the longest quiet time inside one answer
    // measured on the loaded 2-core build machine was 29 ms
    // (bench_link_frame_gaps). A frame later still cannot shorten an answer:
    // a take's test needs the answer's line end, so such a frame holds only
    // what follows that line, and the next take gets it.
    int answerSettleMs = 40;
};

// The link shortened for simulated stations only: test rigs (qlxbs-cli
// --fast-link), the screenshots and the quick benchmark runs read a station
// back in about a second. A real station's command interpreter needs the
// standard timings.
inline SLinkTimings ShortenedLinkTimings()
{
    SLinkTimings timings;
    timings.bytePauseMs = 2;
    timings.readCycleMs = 400;
    timings.interByteGapMs = 60;
    timings.takeWaitMs = 800;
    timings.writeDownPauseMs = 10;
    return timings;
}

} // namespace qlx
