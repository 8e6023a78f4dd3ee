// A station's line as the dialogues see it: the only way a read-back, a
// write-down or a script import touches the station, learns about its
// connection, waits and tells the pages.
//
// The station link (station_link.h) is the real one: a serial channel with its
// receive thread, the link's connection under a lock, real time. A
// simulation gives its own, whose clock and order it drives, so that the same
// dialogues run under thousands of seeded fault schedules in seconds.
//
// Threads: a dialogue calls these from its own thread (a worker, or the front
// end's main thread); State, LineOpen, Losses, StopRequested and Post from any
// thread.
#pragma once

#include "link/serial.h"
#include "link/timings.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"

#include <cstdint>

namespace qlx
{

// What came of a line a dialogue asked to send.
enum class ESendResult {
    kSent,            // every byte went out
    kFailed,          // the port is closed or lost, or a byte could not be written
    kOtherConnection, // the connection is no longer the one asked for: nothing was sent
};

class IStationIo
{
public:
    virtual ~IStationIo() = default;

    // The link state now (family, version, banners, the connection's number).
    virtual SLinkState State() const = 0;
    // Whether the port is open and can carry a line: false as soon as it is
    // being closed, and once it was lost.
    virtual bool LineOpen() const = 0;
    // Times the open port went away since the link was made.
    virtual unsigned Losses() const = 0;
    virtual SLinkTimings Timings() const = 0;
    // A front end asked the link's dialogues to stop at their next step.
    virtual bool StopRequested() const = 0;

    // One dialogue at a time: waits until no other dialogue holds the line,
    // then holds it until EndDialogue.
    virtual void BeginDialogue() = 0;
    virtual void EndDialogue() = 0;

    // Sends `line` with the link's byte pacing, but only while the station's
    // connection is still `connection` (0: whichever is current). The check
    // and the line are one: no new connection's login line can come between
    // them, so a line checked before a restart is sent before the login, and
    // every line after the login is checked against the new connection.
    // The receive text is emptied right before the line goes: whatever came
    // before it answers an earlier line (a late or cut answer), never this
    // one.
    virtual ESendResult Send(const char* line, uint32_t connection) = 0;

    // A take (the serial channel's SerialRead): everything received since the
    // last take, once the answer `complete` waits for is in (an empty test:
    // once a chunk arrives), or the take's wait is over. 0 when a text was
    // taken, -2 when nothing came.
    virtual int Take(char* dest, int capacity, const SAnswerTest& complete) = 0;

    // Waits up to `ms` for the banner count to pass `banners` (a station that
    // restarts goes quiet first); ends at once when the port closes or a stop
    // is asked for. True when a new banner came.
    virtual bool AwaitBanner(uint32_t banners, int ms) = 0;

    // Waits `ms` (the write-down's pause after its last reply).
    virtual void Pause(int ms) = 0;

    // Posts one notification to the link's sink.
    virtual void Post(SNotification note) = 0;
};

} // namespace qlx
