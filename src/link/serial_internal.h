// The state of one serial channel, shared by the portable channel
// (serial_channel.cpp) and the hand-over of replies (serial_accumulator.cpp).
// Not for use outside src/link.
#pragma once

#include "link/serial.h"
#include "link/serial_port.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qlx::detail
{

// The receive accumulator and the data pulse: what the receive thread hands
// to the takes.
struct SRxHandOver {
    // The accumulator and its lock outlive every open and close of the
    // channel; the open and the close empty it (a station's text belongs to
    // its connection).
    std::mutex accMutex;
    char acc[kSerialBufferSize] = {};
    int accLen = 0; // guarded by accMutex

    // The data pulse, an auto-reset event: one waiting take is released per
    // chunk. A chunk that finds a take waiting releases it for good (a grant):
    // the receive thread resets the pulse at the start of its next cycle,
    // which may come before the released take has woken up. A chunk that
    // finds no take waiting leaves the pulse set until that reset. `live` is
    // false while no chunk can come (channel closed or device lost). All
    // guarded by pulseMutex.
    std::mutex pulseMutex;
    std::condition_variable pulseCv;
    bool pulse = false;
    int waitingTakes = 0;
    int grants = 0;
    bool live = false;

    // The tests of the takes that wait now knowing their answer, each with
    // the capacity it hands out. Guarded by pulseMutex: the receive thread
    // runs the tests under it, so a take never leaves while its test runs.
    struct SWaitingAnswer {
        const SAnswerTest* complete;
        int capacity;
    };
    std::vector<SWaitingAnswer> answers;

    // The port whose wait a take cuts short when it begins to wait for its
    // answer; set while the channel is open. A lock of its own: a take must
    // not wait for an open, a close or a write to reach it.
    std::mutex nudgeMutex;
    ISerialPort* nudgePort = nullptr; // guarded by nudgeMutex
};

struct SSerialState {
    // Open and close come from the thread that owns the channel; the lock
    // keeps them apart should a front end ever call them from two threads.
    // The hooks are written under it while the channel is closed and read by
    // the receive thread, which the open starts after them.
    std::mutex lifeMutex;
    std::thread rxThread;             // guarded by lifeMutex
    ISerialPort* portForRx = nullptr; // guarded by lifeMutex
    SChunkHook chunkHook;             // guarded by lifeMutex, fixed while open
    SLostHook lostHook;               // guarded by lifeMutex, fixed while open
    SLineHook lineHook;               // guarded by lifeMutex, fixed while open
    std::atomic<bool> open{false};

    mutable std::mutex failureMutex;
    SPortFailure lastFailure; // guarded by failureMutex

    // Set by the close (stop) and by the receive thread when the device is
    // gone (lost); both make every later write fail at once.
    std::atomic<bool> stop{false};
    std::atomic<bool> lost{false};

    // Whole SerialWrite calls are serialised: the login line that the receive
    // thread sends when a station restarts must not interleave with a
    // worker's command, or the station sees two broken lines. The same lock
    // guards the port the writers use, so the close never takes it away from
    // a write in progress; such a write sees the wake-up and gives up at once.
    // The receive thread and the close use the port without this lock (the
    // thread reads while a write runs, the close wakes a write in progress):
    // the port lives from the open to the end of the close, past the thread.
    std::mutex writeMutex;
    std::unique_ptr<ISerialPort> port; // guarded by writeMutex

    // The receive thread says here that it has ended, so that the close can
    // warn about one that does not end in time (it still waits for it: the
    // port must not be released while the thread can use it).
    std::mutex rxDoneMutex;
    std::condition_variable rxDoneCv;
    bool rxDone = false; // guarded by rxDoneMutex

    mutable std::mutex timingsMutex;
    SLinkTimings timings; // guarded by timingsMutex

    std::atomic<unsigned long long> cycles{0};
    std::atomic<unsigned long long> waits{0};

    SRxHandOver rx;
};

// Start of a read cycle: a data pulse that no take consumed ends here.
void RxResetPulse(SRxHandOver& rx);

// One accepted chunk (1 to 2047 bytes read, zero-terminated at the count):
// shows it to `hook`, appends it to the accumulator when it fits and sets the
// data pulse. Receive thread only.
void RxDeliverChunk(SRxHandOver& rx, const SChunkHook& hook, char* chunk);

// Empties the accumulator. Any thread.
void RxDiscard(SRxHandOver& rx);

// Whether a take may still expect a chunk. False while the channel is closed
// or after the device was lost: a waiting take then ends at once.
void RxSetLive(SRxHandOver& rx, bool live);

// Whether the answer a waiting take knows is in: the accumulator's text and
// the `n` bytes `cycle` of the read cycle in progress, as the store and the
// take would cut them, pass its test. Receive thread only.
bool RxAnswerIn(SRxHandOver& rx, const char* cycle, int n);

// Releases a waiting take whose answer is already whole in the accumulator
// (the cycle that ends has no byte to deliver). Receive thread only.
void RxReleaseAnswer(SRxHandOver& rx);

// The port a waiting take nudges (nullptr once the channel closes).
void RxSetNudgePort(SRxHandOver& rx, ISerialPort* port);

} // namespace qlx::detail
