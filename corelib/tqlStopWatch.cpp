/*
 * Measures elapsed wall-clock milliseconds from a stored start time.
 */
#include "corelib/tqlStopWatch.h"

tqlStopWatch::tqlStopWatch(const std::string& message) : m_strMessage(message) { KorTime::SetTime(m_start); }

void tqlStopWatch::Reset(const std::string& message) {
    KorTime::SetTime(m_start);
    m_strMessage = message;
}

int tqlStopWatch::DisplayElapsedTime(const std::string&, int restart) {
    Timeb64 now;
    KorTime::SetTime(now);
    // From 10 s 900 ms to 12 s 100 ms: 2000 + 100 - 900 = 1200.
    int ms = static_cast<int>((now.time - m_start.time) * 1000 + now.millitm - m_start.millitm);
    if (restart == 1) m_start = now;
    return ms;
}
