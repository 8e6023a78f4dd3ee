// A station link: its channel with the station's connection hooked on, its
// sink, and the dialogues' line over real time and threads.
#include "protocol/station_link.h"

#include "protocol/dialogue.h"
#include "protocol/station_link_inner.h"

#include <chrono>
#include <thread>
#include <utility>

namespace qlx
{

CStationLink::CStationLink(INotifySink* sink)
    : m_state(std::make_unique<detail::SStationLinkState>())
{
    m_state->sink = sink;
    // The link lives at one address for its whole life, so the hooks may
    // hold it; they run only while the channel is open (the line hook on the
    // owner's thread inside the open and the close), and the link closes the
    // channel before it goes.
    SerialSetChunkHook(m_state->channel, [this](char* chunk) { HandleChunk(chunk); });
    SerialSetLostHook(m_state->channel, [this](const char* why) {
        SConnectionEffects effects;
        {
            std::lock_guard lock(m_state->stateMutex);
            effects = m_state->connection.Lost(why);
        }
        CarryOut(effects);
    });
    SerialSetLineHook(m_state->channel, [this](bool open) {
        SConnectionEffects effects;
        {
            std::lock_guard lock(m_state->stateMutex);
            effects = m_state->connection.LineChanged(open);
        }
        CarryOut(effects);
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

void CStationLink::HandleChunk(char* chunk)
{
    SConnectionEffects effects;
    {
        std::lock_guard lock(m_state->stateMutex);
        effects = m_state->connection.Chunk(chunk);
    }
    CarryOut(effects);
}

void CStationLink::CarryOut(const SConnectionEffects& effects)
{
    // The chunk that brought a banner is stored after this (the receive
    // thread stores it once the hook returns): only what came before goes.
    if (effects.discardReceived)
        SerialDiscardReceived(m_state->channel);
    for (const SNotification& note : effects.notes)
        Post(note);
    if (!effects.login.empty()) {
        // After every line checked against the connection before this one;
        // takes a second (20 paced bytes) on the receive thread.
        std::lock_guard lock(m_state->sendMutex);
        SerialWrite(m_state->channel, effects.login.c_str());
    }
    for (const SNotification& note : effects.afterLogin)
        Post(note);
}

SLinkState CStationLink::State() const
{
    std::lock_guard lock(m_state->stateMutex);
    return m_state->connection.State();
}

bool CStationLink::LineOpen() const
{
    return SerialIsUsable(m_state->channel);
}

unsigned CStationLink::Losses() const
{
    std::lock_guard lock(m_state->stateMutex);
    return m_state->connection.Losses();
}

SLinkTimings CStationLink::Timings() const
{
    return SerialTimings(m_state->channel);
}

bool CStationLink::StopRequested() const
{
    return m_state->stopRequested.load();
}

void CStationLink::BeginDialogue()
{
    m_state->dialogueMutex.lock();
    m_state->dialogueRunning.store(true);
}

void CStationLink::EndDialogue()
{
    m_state->dialogueRunning.store(false);
    m_state->dialogueMutex.unlock();
}

ESendResult CStationLink::Send(const char* line, uint32_t connection)
{
    std::lock_guard send(m_state->sendMutex);
    if (connection != 0) {
        std::lock_guard lock(m_state->stateMutex);
        if (!m_state->connection.CanWrite(connection))
            return ESendResult::kOtherConnection;
    }
    SerialDiscardReceived(m_state->channel);
    return SerialWrite(m_state->channel, line) == 0 ? ESendResult::kSent : ESendResult::kFailed;
}

int CStationLink::Take(char* dest, int capacity, const SAnswerTest& complete)
{
    return SerialRead(m_state->channel, dest, capacity, complete);
}

bool CStationLink::AwaitBanner(uint32_t banners, int ms)
{
    // A short poll: the banner is counted on the receive thread, and a
    // closed port or a stop must end the wait at once.
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (State().banners == banners && LineOpen() && !StopRequested() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPoll);
    return State().banners != banners;
}

void CStationLink::Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CStationLink::Post(SNotification note)
{
    std::lock_guard lock(m_state->sinkLock);
    if (m_state->sink != nullptr)
        m_state->sink->Post(std::move(note));
}

} // namespace qlx
