// A station link: everything the tool keeps about one base station on one
// serial line. Any number of them may live in one process, each with its own
// port, dialogues and notification target.
//
// The link owns its serial channel (port, receive thread, reply accumulator,
// timings), the link state the start-up detector fills (family, version,
// banners seen), the count of port losses, the one-dialogue-at-a-time lock
// with its stop request, the dialogues' reply buffer and the notification
// sink. It hooks the start-up detector (OnRxBanner) and the loss report onto
// its channel when it is made.
//
// Calls on a link keep the system's names and take the link first:
// SerialOpen(link.Channel(), …), GetAllSettings(link, settings),
// SetAllSettings, ImportScript, DialogueGuard, the gates (HasReturnVolume…)
// and the Notify* senders.
//
// Threads: the owner (the user-interface thread, or the front end's main
// thread) makes the link, opens and closes its channel, sets the sink and
// destroys it; the receive thread runs OnRxBanner; dialogues run on workers
// or on the owner's thread. The link must outlive every worker that uses it:
// close the channel, wait for the workers, then let the link go.
#pragma once

#include "link/serial.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"

#include <memory>

namespace qlx
{

namespace detail
{
struct SStationLinkState; // station_link_inner.h
}

class CStationLink
{
public:
    // `sink` (may be null) receives the link's notifications; it must outlive
    // the link or be removed first.
    explicit CStationLink(INotifySink* sink = nullptr);
    // Closes the channel (its receive thread ends) before anything goes.
    ~CStationLink();
    CStationLink(const CStationLink&) = delete;
    CStationLink& operator=(const CStationLink&) = delete;

    CSerialChannel& Channel();
    const CSerialChannel& Channel() const;

    // Replaces the sink (nullptr removes it). Once SetSink returns, the old
    // sink receives no further call: a front end removes its sink before its
    // pages go away. Notifications posted while no sink is set are dropped.
    // Any thread.
    void SetSink(INotifySink* sink);

    // A snapshot of the link state. Any thread.
    SLinkState State() const;

    // The link's state, for the protocol's own files (src/protocol).
    detail::SStationLinkState& Inner() const { return *m_state; }

private:
    std::unique_ptr<detail::SStationLinkState> m_state;
};

} // namespace qlx
