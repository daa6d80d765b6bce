/*
 * Measures elapsed time as the difference between two stored marks of the steady clock and
 * converts between counts and milliseconds. Start must come before End or DiffCountsToNow, which
 * moves the end mark to the present.
 */
#include "netbus/MbPerformanceCounter.h"

#include <chrono>

MbPerformanceCounter::MbPerformanceCounter() : m_counterEnabled(TRUE), m_frequency(1000000000LL), m_end(0), m_start(0) {
    // The monotonic clock counts nanoseconds and is always present.
}

int64_t MbPerformanceCounter::Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MbPerformanceCounter::Start() { m_start = Now(); }
void MbPerformanceCounter::End() { m_end = Now(); }
int64_t MbPerformanceCounter::DiffCounts() const { return m_end - m_start; }

int64_t MbPerformanceCounter::DiffCountsToNow() {
    End();
    return DiffCounts();
}

// The product is cut to whole counts before the integer division: at the default rate 1.5 ms gives
// 1500000.
int64_t MbPerformanceCounter::MiliSecToCount(float ms) const {
    return static_cast<int64_t>(static_cast<double>(m_frequency) * ms) / 1000;
}

// A rate of zero gives 0 instead of a division by zero.
float MbPerformanceCounter::CountToMiliSec(int64_t counts) const {
    if (m_frequency == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(counts * 1000) / static_cast<double>(m_frequency));
}
