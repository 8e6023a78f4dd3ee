// The state of one station link, shared by the protocol's files. Not for use
// outside src/protocol.
#pragma once

#include "link/serial.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"

#include <atomic>
#include <mutex>

namespace qlx::detail
{

struct SStationLinkState {
    // The link state: written by OnRxBanner on the receive thread, one banner
    // under the lock, so that a snapshot never mixes two banners.
    mutable std::mutex stateMutex;
    SLinkState state; // guarded by stateMutex

    // Port losses the channel reported: a dialogue that fails a take after one
    // names the lost port as the cause.
    std::atomic<unsigned> losses{0};

    // Held around every Post so that SetSink(nullptr) cannot return while a
    // post is still inside the old sink. Recursive because a sink may itself
    // post (a front end that reports a notification it could not deliver).
    std::recursive_mutex sinkLock;
    INotifySink* sink = nullptr; // guarded by sinkLock

    // One dialogue at a time (dialogue.h); the stop request is a lock-free
    // flag, so that a signal handler may set it.
    std::mutex dialogueMutex;
    std::atomic<bool> dialogueRunning{false};
    std::atomic<bool> stopRequested{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

    // The reply buffer of the read-back and the write-down (2048 bytes, taken
    // with capacity 2047; its last byte stays zero). Used by one dialogue at a
    // time, under the dialogue lock.
    char replyBuffer[kSerialBufferSize] = {};

    // Last, so that it goes first: its receive thread ends before the state
    // its hooks use.
    CSerialChannel channel;
};

} // namespace qlx::detail
