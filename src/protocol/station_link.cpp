// A station link: its channel with the start-up detector and the loss report
// hooked on, its sink and its link state.
#include "protocol/station_link.h"

#include "protocol/station_link_inner.h"

#include <utility>

namespace qlx
{

CStationLink::CStationLink(INotifySink* sink)
    : m_state(std::make_unique<detail::SStationLinkState>())
{
    m_state->sink = sink;
    // The link lives at one address for its whole life, so the hooks may
    // hold it; they run only while the channel is open, and the link closes
    // the channel before it goes.
    SerialSetChunkHook(m_state->channel, [this](char* chunk) { OnRxBanner(*this, chunk); });
    SerialSetLostHook(m_state->channel, [this](const char* why) {
        m_state->losses.fetch_add(1);
        SNotification note;
        note.code = WM_LINK_LOST;
        note.text = CutAtCharBoundary(why != nullptr ? why : "", kCfgTextMax);
        NotifyPost(*this, std::move(note));
    });
}

CStationLink::~CStationLink()
{
    SerialClose(m_state->channel);
}

CSerialChannel& CStationLink::Channel()
{
    return m_state->channel;
}

const CSerialChannel& CStationLink::Channel() const
{
    return m_state->channel;
}

void CStationLink::SetSink(INotifySink* sink)
{
    std::lock_guard lock(m_state->sinkLock);
    m_state->sink = sink;
}

SLinkState CStationLink::State() const
{
    std::lock_guard lock(m_state->stateMutex);
    return m_state->state;
}

} // namespace qlx
