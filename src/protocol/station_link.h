// A station link: everything the tool keeps about one base station on one
// serial line. Any number of them may live in one process, each with its own
// port, dialogues and notification target.
//
// The link owns its serial channel (port, receive thread, reply accumulator,
// timings), the station's connection (connection.h: the link state the
// start-up detector fills, the connection numbers, the port losses), the
// one-dialogue-at-a-time lock with its stop request and the notification
// sink. It hooks the connection onto its channel when it is made: the
// channel's open and close, every chunk its receive thread reads and the loss
// of its port all reach the connection, and the link carries out what the
// connection answers. It is the dialogues' real line (station_io.h).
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
#include "protocol/station_io.h"

#include <memory>

namespace qlx
{

namespace detail
{
struct SStationLinkState; // station_link_inner.h
}
struct SConnectionEffects; // connection.h

class CStationLink : public IStationIo
{
public:
    // `sink` (may be null) receives the link's notifications; it must outlive
    // the link or be removed first.
    explicit CStationLink(INotifySink* sink = nullptr);
    // Closes the channel (its receive thread ends) before anything goes.
    ~CStationLink() override;
    CStationLink(const CStationLink&) = delete;
    CStationLink& operator=(const CStationLink&) = delete;

    CSerialChannel& Channel();
    const CSerialChannel& Channel() const;

    // Replaces the sink (nullptr removes it). Once SetSink returns, the old
    // sink receives no further call: a front end removes its sink before its
    // pages go away. Notifications posted while no sink is set are dropped.
    // Any thread.
    void SetSink(INotifySink* sink);

    // The station's line, for the dialogues (station_io.h).
    SLinkState State() const override; // a snapshot; any thread
    bool LineOpen() const override;
    unsigned Losses() const override;
    SLinkTimings Timings() const override;
    bool StopRequested() const override;
    void BeginDialogue() override;
    void EndDialogue() override;
    ESendResult Send(const char* line, uint32_t connection) override;
    int Take(char* dest, int capacity, const SAnswerTest& complete) override;
    bool AwaitBanner(uint32_t banners, int ms) override;
    void Pause(int ms) override;
    void Post(SNotification note) override;

    // Hands one received chunk to the connection and carries out its answer
    // (OnRxBanner). Receive thread.
    void HandleChunk(char* chunk);

    // The link's state, for the protocol's own files (src/protocol).
    detail::SStationLinkState& Inner() const { return *m_state; }

private:
    void CarryOut(const SConnectionEffects& effects);

    std::unique_ptr<detail::SStationLinkState> m_state;
};

} // namespace qlx
