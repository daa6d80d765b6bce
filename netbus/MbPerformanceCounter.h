// High-resolution stopwatch around one exchange: a start mark and an end mark
// on the monotonic clock, counted in nanoseconds.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>

class MbPerformanceCounter {
public:
    MbPerformanceCounter();
    ~MbPerformanceCounter() = default;
    MbPerformanceCounter(const MbPerformanceCounter&) = default;
    // Assignment copies nothing: each owner keeps its own marks.
    MbPerformanceCounter& operator=(const MbPerformanceCounter&) { return *this; }

    void Start();
    void End();
    int64_t DiffCounts() const;
    int64_t DiffCountsToNow();
    int64_t MiliSecToCount(float ms) const;
    float CountToMiliSec(int64_t counts) const;
    static int64_t LargeInteger2Int64(const int64_t* value) { return value ? *value : 0; }
    BOOL CounterEnabled() const { return m_counterEnabled; }
    int64_t Frequency() const { return m_frequency; }

protected:
    // Lets tests and callers work with another counter rate.
    void SetFrequency(int64_t countsPerSecond) { m_frequency = countsPerSecond; }

private:
    static int64_t Now();
    BOOL m_counterEnabled;
    int64_t m_frequency;
    int64_t m_end;
    int64_t m_start;
};
