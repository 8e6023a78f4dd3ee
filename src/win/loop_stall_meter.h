// How long the window's thread goes without a turn of its message loop: the
// longest time a click or a repaint would have waited. While measuring, a
// timer of the thread ticks every kTickMs so that an idle loop still turns;
// a gap between two turns beyond the tick is time the thread spent in a
// handler. User-interface thread only (benchmarks).
#pragma once

#include <windows.h>

namespace qlx::win
{

class CLoopStallMeter
{
public:
    static constexpr UINT kTickMs = 5;
    // A gap this long is one a user notices.
    static constexpr double kLongGapMs = 50;

    void Start();
    void Stop();
    // Called by the message loop on every message it takes.
    void Turn();

    // The longest gap between two turns since Start, in milliseconds.
    double LongestGapMs() const { return m_longestMs; }
    long long Turns() const { return m_turns; }
    // How many gaps were kLongGapMs or longer: on a loaded machine the
    // longest gap alone says more about the machine than about the window.
    long long LongGaps() const { return m_longGaps; }

private:
    UINT_PTR m_timer = 0;
    LARGE_INTEGER m_frequency{};
    LARGE_INTEGER m_last{};
    double m_longestMs = 0;
    long long m_turns = 0;
    long long m_longGaps = 0;
};

} // namespace qlx::win
