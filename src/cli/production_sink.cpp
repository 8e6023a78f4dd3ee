// The production run's sink.
#include "cli/production_sink.h"

#include "protocol/dialogue.h"

namespace qlx::cli
{

// Sorts notifications by code: link events update the facts and wake WaitFor, dialogue events
// update the station's record, and progress also goes out as a step event. State changes under
// m_factsLock, which the getters take too. After BeginStation, progress is not emitted until
// SetPhase names a phase.
void CProductionSink::Post(SNotification note)
{
    switch (note.code) {
    case WM_LINK_BANNER: {
        std::lock_guard lock(m_factsLock);
        ++m_facts.banners;
        m_facts.family = note.flag;
        m_facts.version = note.step;
        m_factsChanged.notify_all();
        break;
    }
    case WM_CFG_CONNECTED: {
        std::lock_guard lock(m_factsLock);
        // Ties the login to the newest banner: after two banners this stores 2, and a third banner
        // then makes the counts differ.
        m_facts.loginBanner = m_facts.banners;
        m_factsChanged.notify_all();
        break;
    }
    case WM_LINK_LOST: {
        std::lock_guard lock(m_factsLock);
        ++m_facts.losses;
        m_facts.lostWhy = note.text;
        m_factsChanged.notify_all();
        break;
    }
    case WM_DLG_PROGRESS: {
        std::unique_lock lock(m_factsLock);
        if (note.flag == kDialogueWriteDown)
            m_writeBegun = true;
        profile::SEvent step;
        step.kind = profile::EEvent::kStep;
        step.dialogue = m_phase;
        step.station = m_station;
        // Released before Emit, so writing the event does not hold up WaitFor or the getters.
        lock.unlock();
        step.step = note.step;
        step.steps = note.steps;
        step.setting = note.text;
        // The dialogues run on the run's own thread, so these come in
        // order with the other events of the station.
        if (step.dialogue != profile::EPhase::kNone)
            m_events->Emit(step);
        break;
    }
    case WM_DLG_FAILED: {
        std::lock_guard lock(m_factsLock);
        m_failure = note;
        break;
    }
    case WM_DLG_STEP_DONE: {
        std::lock_guard lock(m_factsLock);
        if (note.flag == kDialogueWriteDown)
            m_confirmed.push_back(note.text);
        break;
    }
    default:
        break;
    }
    // Has to come last: the cases above still copy from the note.
    CConsoleSink::Post(std::move(note));
}

} // namespace qlx::cli
