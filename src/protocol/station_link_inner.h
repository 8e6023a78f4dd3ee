// The state of one station link, shared by the protocol's files. Not for use
// outside src/protocol.
#pragma once

#include "link/serial.h"
#include "protocol/connection.h"
#include "protocol/notify.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qlx::detail
{

struct SStationLinkState {
    // The station's connection (connection.h): fed by the receive thread (its
    // chunks and the loss) and by the owner (open, close), one event at a
    // time under the lock, so that a snapshot never mixes two connections.
    mutable std::mutex stateMutex;
    CConnection connection; // guarded by stateMutex

    // Held from a dialogue line's connection check to the end of that line,
    // and around the login line: a line checked against a connection goes out
    // before the next connection's login, never after it.
    std::mutex sendMutex;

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

    // Last, so that it goes first: its receive thread ends before the state
    // its hooks use.
    CSerialChannel channel;
};

} // namespace qlx::detail
