/*
 * Models a serial line on a virtual clock, in both directions. Bytes from the station gather in a
 * read cycle; when it ends they become a chunk, which the connection judges and which is then
 * stored for a take. Lines towards the station queue for one wire and hold it as long as their
 * bytes need. Dialogues block in waits on the world until an event or another call wakes them with
 * a reason. Closing or losing the port raises a wire epoch, by which events already scheduled see
 * that they are out of date.
 */
#include "virtual_line.h"

#include "link/serial.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qlx::simtest
{
namespace
{

// What woke a wait.
enum EWhy : int {
    kDeadline = 0,
    kChunk = 1,
    kLineGone = 2,
    kSent = 10,
    kSendFailed = 11,
    kOtherConnection = 12,
    kTurn = 20,
};

// A quarter of the range, so that adding an ordinary duration to it cannot overflow.
constexpr SimTime kForever = std::numeric_limits<SimTime>::max() / 4;

// A text for the trace, its control characters escaped.
std::string Shown(const std::string& text)
{
    std::string shown = "\"";
    // Taken as unsigned, or a byte from 0x80 up could turn negative and index before the digits.
    // Byte 0x1b gives 1 and 11, shown as \x1b.
    for (unsigned char c : text) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c < 0x20 || c >= 0x7f)
            shown += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                     std::string(1, "0123456789abcdef"[c & 15]);
        else
            shown += static_cast<char>(c);
    }
    return shown + "\"";
}

} // namespace

CVirtualLine::CVirtualLine(CSimWorld& world, SLinkTimings timings)
    : m_world(world), m_timings(timings)
{
}

CVirtualLine::~CVirtualLine() = default;

int CVirtualLine::ActorId() const
{
    const auto found = m_actorIds.find(CSimWorld::Current());
    return found != m_actorIds.end() ? found->second : 0;
}

bool CVirtualLine::Open()
{
    // A lost line still counts as open, so after HangUp the owner must call Close before Open can
    // succeed.
    if (m_open)
        return false;
    m_open = true;
    m_lost = false;
    // The connection learns of the open line before the station does, so bytes the station
    // delivers from PortOpened meet a connection that is ready for them.
    CarryOut(m_connection.LineChanged(true), {});
    if (m_station != nullptr)
        m_station->PortOpened();
    return true;
}

void CVirtualLine::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_lost = false;
    // A line on the wire keeps m_wireBusy until its own event runs; the new epoch tells that event
    // the line was cut. Until then StartNextSend leaves the queue alone.
    ++m_wireEpoch;
    m_cycleBytes.clear();
    m_cycleFrom.clear();
    m_chunks.clear();
    // A login that is cut or refused never runs its whenSent, so without this reset no chunk would
    // be processed after the next Open.
    m_receiveBusy = false;
    CarryOut(m_connection.LineChanged(false), {});
    // Lines waiting for the wire fail as a closed port's writes do.
    StartNextSend();
    // A take woken here still returns text already stored, and -2 only if there is none.
    WakeTakes(kLineGone);
    for (const Waiter& w : m_bannerWaits)
        m_world.Wake(w, kLineGone);
    if (m_station != nullptr)
        m_station->PortClosed();
}

void CVirtualLine::HangUp(const std::string& why)
{
    if (!m_open || m_lost)
        return;
    // Set before StartNextSend below, which fails the queued lines because of it. m_open stays
    // true.
    m_lost = true;
    ++m_wireEpoch;
    m_cycleBytes.clear();
    m_cycleFrom.clear();
    m_chunks.clear();
    m_receiveBusy = false;
    CarryOut(m_connection.Lost(why.c_str()), {});
    StartNextSend();
    WakeTakes(kLineGone);
    for (const Waiter& w : m_bannerWaits)
        m_world.Wake(w, kLineGone);
}

void CVirtualLine::RequestStop(bool on)
{
    // Only banner waits are cut short; takes and sends run on to their own end.
    m_stop = on;
    if (on)
        for (const Waiter& w : m_bannerWaits)
            m_world.Wake(w, kLineGone);
}

void CVirtualLine::Deliver(const std::string& bytes, int startup)
{
    if (!m_open || m_lost)
        return;
    // The receive thread reads in cycles: a cycle ends readCycleMs after it
    // began, or interByteGapMs after its last byte. Idle cycles run all the
    // time, so the first byte falls anywhere into one.
    if (m_cycleBytes.empty())
        m_cycleEnd = m_world.Now() + m_world.Uniform(1, std::max(1, m_timings.readCycleMs));
    m_cycleBytes += bytes;
    m_cycleFrom.insert(startup);
    m_gapEnd = m_world.Now() + m_timings.interByteGapMs;
    if (m_cycleBytes.size() >= static_cast<size_t>(kSerialBufferSize)) {
        EndCycleAt(m_world.Now());
        return;
    }
    // The gap moves with each burst, the cycle's end does not. With a gap of 20 and a cycle end
    // drawn at 50, bursts at 0, 15 and 34 set the end to 20, then 35, then 50.
    SimTime end = std::min(m_cycleEnd, m_gapEnd);
    if (AnswerIn())
        end = std::min(end, m_world.Now() + m_timings.answerSettleMs);
    EndCycleAt(end);
}

bool CVirtualLine::AnswerIn() const
{
    // Cut at a zero byte as ProcessChunks will cut it, so the test sees the text a take would get.
    // Without a zero byte, find gives npos and the whole cycle counts.
    const std::string text = m_received + m_cycleBytes.substr(0, m_cycleBytes.find('\0'));
    for (const STakeWait& take : m_takes)
        if (take.waiter->pending && take.complete != nullptr && *take.complete &&
            (*take.complete)(std::string_view(text).substr(0, static_cast<size_t>(take.capacity))))
            return true;
    return false;
}

void CVirtualLine::EndCycleAt(SimTime at)
{
    // Scheduled events are not withdrawn; a newer token makes the earlier ones return without
    // effect, so only the latest end set for a cycle counts.
    const uint64_t token = ++m_cycleToken;
    m_world.At(at, [this, token] {
        if (token != m_cycleToken || m_cycleBytes.empty())
            return;
        std::string chunk = std::move(m_cycleBytes);
        std::set<int> from = std::move(m_cycleFrom);
        m_cycleBytes.clear();
        m_cycleFrom.clear();
        // A cycle that filled the whole read is dropped whole.
        if (chunk.size() >= static_cast<size_t>(kSerialBufferSize) || !m_open || m_lost)
            return;
        m_chunks.emplace_back(std::move(chunk), std::move(from));
        ProcessChunks();
    });
}

void CVirtualLine::ProcessChunks()
{
    while (!m_receiveBusy && !m_chunks.empty() && m_open && !m_lost) {
        auto [bytes, from] = std::move(m_chunks.front());
        m_chunks.pop_front();
        // The channel's rules for a chunk: cut at a zero byte, none of 0 or
        // 2048 bytes and more.
        bytes.resize(std::strlen(bytes.c_str()));
        // "ab", a zero byte and "cd" leave "ab"; a chunk that starts with a zero byte is empty now
        // and skipped.
        if (bytes.empty() || bytes.size() >= static_cast<size_t>(kSerialBufferSize))
            continue;
        std::vector<char> chunk(bytes.begin(), bytes.end());
        chunk.push_back('\0');
        // The count is compared around Chunk: a change means this chunk held a banner.
        const uint32_t bannersBefore = m_connection.State().banners;
        SConnectionEffects effects = m_connection.Chunk(chunk.data());
        if (m_connection.State().banners != bannersBefore)
            for (const Waiter& w : m_bannerWaits)
                m_world.Wake(w, kChunk);
        // Read back from the buffer after Chunk, so a change the connection makes to the text is
        // what gets stored.
        const std::string stored(chunk.data());
        const bool login = !effects.login.empty();
        // Set before CarryOut, since the login may have to wait for the wire; later chunks stay in
        // m_chunks until whenSent clears it.
        m_receiveBusy = login;
        // What a banner's chunk keeps is the new start-up's alone.
        if (login || effects.discardReceived)
            from = {*from.rbegin()};
        // Runs at once without a login, otherwise after the login is sent. The epoch also catches
        // a line closed and reopened in between, which m_open alone would not show.
        CarryOut(effects, [this, stored, from, epoch = m_wireEpoch] {
            if (epoch != m_wireEpoch || !m_open)
                return;
            // Stored after the hook, as the receive thread does.
            if (m_received.size() + stored.size() < static_cast<size_t>(kSerialBufferSize)) {
                // Text that would reach the buffer size is left out whole, start-ups included; a
                // waiting take is woken all the same.
                m_received += stored;
                m_receivedFrom.insert(from.begin(), from.end());
            }
            // One waiting take is released per chunk.
            for (const STakeWait& take : m_takes)
                if (take.waiter->pending) {
                    // A take already woken stays in m_takes until its actor runs, so the pending
                    // test passes over it to the next one.
                    m_world.Wake(take.waiter, kChunk);
                    break;
                }
        });
        if (login)
            return; // the rest waits for the login to be sent
    }
}

void CVirtualLine::CarryOut(const SConnectionEffects& effects, std::function<void()> then)
{
    // Discarding comes first, so that the chunk stored by `then` survives its own banner's
    // discard.
    if (effects.discardReceived) {
        m_received.clear();
        m_receivedFrom.clear();
    }
    for (const SNotification& note : effects.notes)
        Post(note);
    if (effects.login.empty()) {
        for (const SNotification& note : effects.afterLogin)
            Post(note);
        if (then)
            then();
        return;
    }
    SPendingSend login;
    login.line = effects.login;
    login.whenSent = [this, after = effects.afterLogin, then = std::move(then)] {
        for (const SNotification& note : after)
            Post(note);
        // Cleared before ProcessChunks, which would otherwise return at once and leave the queued
        // chunks lying.
        m_receiveBusy = false;
        if (then)
            then();
        ProcessChunks();
    };
    m_sends.push_back(std::move(login));
    StartNextSend();
}

void CVirtualLine::StartNextSend()
{
    // Refused lines take no time on the wire, so the loop goes on until a line occupies it or the
    // queue is empty.
    while (!m_wireBusy && !m_sends.empty()) {
        SPendingSend send = std::move(m_sends.front());
        m_sends.pop_front();
        const bool dialogue = send.waiter != nullptr;
        // Checked as the line takes the wire, as the link checks it under its
        // send lock: a line queued behind a new connection's login is refused.
        if (dialogue && send.tag.connection != 0 && !m_connection.CanWrite(send.tag.connection)) {
            // This comes before the test for an open port, so an outdated connection is reported
            // as such even on a closed line. Connection 0 skips the check.
            m_world.Wake(send.waiter, kOtherConnection);
            continue;
        }
        if (!m_open || m_lost) {
            if (dialogue)
                m_world.Wake(send.waiter, kSendFailed);
            continue;
        }
        // Text from before the line is dropped, so the next take cannot mistake it for the answer.
        // A login leaves the text alone.
        if (dialogue) {
            m_received.clear();
            m_receivedFrom.clear();
        }
        m_wireBusy = true;
        // Five bytes, line feed included, at a pause of 10 ms hold the wire for 50 ms.
        const SimTime takes = static_cast<SimTime>(send.line.size()) * m_timings.bytePauseMs;
        m_world.After(takes, [this, send = std::move(send), epoch = m_wireEpoch] {
            m_wireBusy = false;
            const bool cut = epoch != m_wireEpoch;
            m_world.Trace("  line " + Shown(send.line) + (cut ? " cut" : " sent") +
                          (send.waiter != nullptr
                               ? " by dialogue " + std::to_string(send.tag.actorId)
                               : std::string(" (login)")));
            if (!cut && m_station != nullptr)
                m_station->LineArrived(send.line, send.tag);
            if (send.waiter != nullptr)
                m_world.Wake(send.waiter, cut ? kSendFailed : kSent);
            else if (!cut && send.whenSent)
                send.whenSent();
            // whenSent may already have started another line through ProcessChunks; m_wireBusy
            // then makes this call do nothing.
            StartNextSend();
        });
    }
}

void CVirtualLine::WakeTakes(int why)
{
    for (const STakeWait& take : m_takes)
        m_world.Wake(take.waiter, why);
}

void CVirtualLine::BeginDialogue()
{
    if (!m_dialogueBusy) {
        m_dialogueBusy = true;
        return;
    }
    Waiter waiter = m_world.NewWaiter();
    m_dialogueQueue.push_back(waiter);
    // On waking, the line already belongs to this dialogue: EndDialogue leaves m_dialogueBusy set
    // when it passes the turn on, so no newcomer can slip in.
    m_world.Wait(waiter, kForever);
}

void CVirtualLine::EndDialogue()
{
    if (m_dialogueQueue.empty()) {
        m_dialogueBusy = false;
        return;
    }
    // The line passes straight to the next dialogue waiting.
    Waiter next = m_dialogueQueue.front();
    m_dialogueQueue.pop_front();
    m_world.Wake(next, kTurn);
}

ESendResult CVirtualLine::Send(const char* line, uint32_t connection)
{
    // An empty line counts as sent without waiting for the wire or clearing the received text.
    if (line == nullptr || line[0] == '\0')
        return ESendResult::kSent;
    SPendingSend send;
    send.line = line;
    send.tag.connection = connection;
    send.tag.actorId = ActorId();
    send.waiter = m_world.NewWaiter();
    Waiter waiter = send.waiter;
    m_sends.push_back(std::move(send));
    StartNextSend();
    // StartNextSend can refuse the line at once, so the waiter may have been woken before this
    // wait begins.
    switch (m_world.Wait(waiter, kForever)) {
    case kSent:
        return ESendResult::kSent;
    case kOtherConnection:
        return ESendResult::kOtherConnection;
    default:
        return ESendResult::kFailed;
    }
}

int CVirtualLine::Take(char* dest, int capacity, const SAnswerTest& complete)
{
    if (dest == nullptr || capacity < 0)
        return -2;
    // An answer already whole in the received text is taken at once.
    const bool answered =
        complete && complete(std::string_view(m_received).substr(0, static_cast<size_t>(capacity)));
    if (m_open && !m_lost && !answered) {
        Waiter waiter = m_world.NewWaiter();
        // Registered before AnswerIn is asked, because that looks only at the takes in this list.
        m_takes.push_back(STakeWait{waiter, &complete, capacity});
        // The receive side looks again as the take begins waiting.
        if (!m_cycleBytes.empty() && AnswerIn())
            EndCycleAt(std::min({m_cycleEnd, m_gapEnd, m_world.Now() + m_timings.answerSettleMs}));
        // The reason for waking is not looked at: after a chunk, a time-out or a lost line, the
        // stored text alone decides the result.
        m_world.Wait(waiter, m_world.Now() + m_timings.takeWaitMs);
        m_takes.erase(std::remove_if(m_takes.begin(), m_takes.end(),
                                     [&](const STakeWait& t) { return t.waiter == waiter; }),
                      m_takes.end());
    }
    if (m_received.empty())
        return -2;
    const size_t n = std::min(m_received.size(), static_cast<size_t>(capacity));
    std::memset(dest, 0, static_cast<size_t>(capacity));
    std::memcpy(dest, m_received.data(), n);
    dest[n] = '\0';
    std::set<int>& taken = m_takenFrom[ActorId()];
    taken.insert(m_receivedFrom.begin(), m_receivedFrom.end());
    m_world.Trace("  dialogue " + std::to_string(ActorId()) + " takes " + Shown(m_received));
    // Cleared whole: text beyond the capacity is not kept for the next take.
    m_received.clear();
    m_receivedFrom.clear();
    return 0;
}

bool CVirtualLine::AwaitBanner(uint32_t banners, int ms)
{
    // A banner that came after the caller read the count is reported without waiting, even if the
    // line has closed since.
    if (m_connection.State().banners != banners)
        return true;
    if (!m_open || m_lost || m_stop)
        return false;
    Waiter waiter = m_world.NewWaiter();
    m_bannerWaits.push_back(waiter);
    m_world.Wait(waiter, m_world.Now() + ms);
    m_bannerWaits.erase(std::remove(m_bannerWaits.begin(), m_bannerWaits.end(), waiter),
                        m_bannerWaits.end());
    // Judged by the count, so a banner still counts when a stop or a close ended the wait.
    return m_connection.State().banners != banners;
}

void CVirtualLine::Pause(int ms)
{
    m_world.SleepUntil(m_world.Now() + ms);
}

void CVirtualLine::Post(SNotification note)
{
    if (m_sink)
        m_sink(std::move(note));
}

} // namespace qlx::simtest
