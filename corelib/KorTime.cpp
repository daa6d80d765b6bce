/*
 * Splits a count of six-minute units into days, hours and minutes, and measures elapsed wall-clock
 * milliseconds.
 */
#include "corelib/KorTime.h"

#include <chrono>
#include <cstdio>

void KorTime::SetTime(unsigned count) {
    m_nCount = count;
    // A day is 240 units and an hour 10, so 1234 gives 5 days, 3 hours and 24 minutes.
    m_nDays = count / 240;
    m_nHours = (count / 10) % 24;
    m_nMinutes = (count % 10) * 6;
}

std::string KorTime::GetTimeString() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d %d:%d", static_cast<int>(m_nDays), static_cast<int>(m_nHours),
                  static_cast<int>(m_nMinutes));
    return buf;
}

void KorTime::SetTime(Timeb64& stamp) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    stamp.time = ms / 1000;
    stamp.millitm = static_cast<uint16_t>(ms % 1000);
    stamp.timezone = 0;
    stamp.dstflag = 0;
}

int KorTime::GetElapsedTime(Timeb64 start) {
    Timeb64 now;
    SetTime(now);
    // The millisecond difference may be negative: 4.900 s to 5.100 s gives 1000 + 100 - 900 = 200.
    int64_t ms = (now.time - start.time) * 1000 + now.millitm - start.millitm;
    return static_cast<int>(static_cast<int32_t>(ms));
}
