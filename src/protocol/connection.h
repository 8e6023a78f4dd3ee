// A station's connection: what the tool knows of the station on one line, and
// the one place that decides when that knowledge ends.
//
// A connection begins with every open of the port, every close and every
// start-up banner, and each has a number of its own that only grows.
// Whatever the tool learnt in one connection (the station's answers, a
// read-back's record, the values a page shows) carries that number, and a
// write-down whose values carry another number than the current one sends
// nothing (CanWrite): a station that restarted, or another station swapped in,
// never receives the values of the one before.
//
// The object makes the connection's decisions and does no I/O: it is fed the
// events (the port opened, closed or lost, a chunk received) and answers with
// what to do (empty the receive text, the notifications to post, the login
// line to send), the way a protocol machine without I/O is built. The station
// link (station_link.h) drives it from its receive thread and its owner's
// open and close under one lock; a simulation drives it from a clock of its
// own. Not thread-safe by itself.
#pragma once

#include "protocol/link_state.h"
#include "protocol/notify.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlx
{

// What an event asks of the link, in this order: empty the receive text, post
// `notes`, send `login` (when not empty), then post `afterLogin`.
struct SConnectionEffects {
    // What was received before belongs to the connection that ended: no take
    // may hand it out.
    bool discardReceived = false;
    // The pages hear of a new start-up before the login line goes, so that
    // they drop the values of the connection before it while it logs in.
    std::vector<SNotification> notes;
    std::string login; // the 20-byte login line; "" for none
    std::vector<SNotification> afterLogin;
};

class CConnection
{
public:
    // The port was opened (true) or closed (false): a new connection.
    SConnectionEffects LineChanged(bool open);

    // The open port went away (adapter pulled out): WM_LINK_LOST with `why`.
    // The connection ends when the port is closed.
    SConnectionEffects Lost(const char* why);

    // One chunk the receive thread accepted, before it is stored. A chunk with
    // a start-up banner begins a new connection: the chunk is cut to the
    // banner and its four version characters (what came before it, the
    // previous station's last words or the boot chatter, belongs to nobody's
    // take; what followed it in the chunk is the rest of the banner line) and
    // the login line is to be sent. A chunk with "Enter system mode" tells
    // the pages that the station logged in.
    SConnectionEffects Chunk(char* chunk);

    // The link state, with the current connection's number.
    const SLinkState& State() const { return m_state; }
    uint32_t Number() const { return m_state.connection; }
    // Port losses seen so far.
    unsigned Losses() const { return m_losses; }

    // Whether values that carry `connection` may be written now: only to the
    // connection they were read in. 0 (values read in no connection) never may.
    bool CanWrite(uint32_t connection) const
    {
        return connection != 0 && connection == m_state.connection;
    }

private:
    void Begin(SConnectionEffects& effects);

    SLinkState m_state;
    unsigned m_losses = 0;
};

} // namespace qlx
