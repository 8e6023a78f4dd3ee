/*
 * Times the gaps between message loop turns: Start clears the figures and sets the first reference
 * point, Turn measures from the previous one, and Stop ends measuring but leaves the figures
 * readable.
 */
#include "win/loop_stall_meter.h"

namespace qlx::win
{

void CLoopStallMeter::Start()
{
    QueryPerformanceFrequency(&m_frequency);
    QueryPerformanceCounter(&m_last);
    m_longestMs = 0;
    m_turns = 0;
    m_longGaps = 0;
    // A thread timer: its WM_TIMER turns the loop when nothing else does.
    m_timer = SetTimer(nullptr, 0, kTickMs, nullptr);
}

void CLoopStallMeter::Stop()
{
    if (m_timer != 0)
        KillTimer(nullptr, m_timer);
    m_timer = 0;
}

void CLoopStallMeter::Turn()
{
    if (m_timer == 0)
        return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // At 10,000,000 counts a second, 500,000 counts give 50 ms, which is already a long gap.
    const double gapMs = static_cast<double>(now.QuadPart - m_last.QuadPart) * 1000.0 /
                         static_cast<double>(m_frequency.QuadPart);
    if (gapMs > m_longestMs)
        m_longestMs = gapMs;
    if (gapMs >= kLongGapMs)
        ++m_longGaps;
    m_last = now;
    ++m_turns;
}

} // namespace qlx::win
