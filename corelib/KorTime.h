// A device time counter kept in tenths of an hour (units of 6 minutes), shown
// as "days hours:minutes", and millisecond stamps for elapsed-time checks.
#pragma once
#include <cstdint>
#include <string>

// A wall-clock stamp: seconds since 1970 and milliseconds.
struct Timeb64 {
    int64_t time = 0;
    uint16_t millitm = 0;
    int16_t timezone = 0;
    int16_t dstflag = 0;
};

class KorTime {
public:
    explicit KorTime(unsigned count = 0) { SetTime(count); }
    KorTime& operator=(const KorTime& other) = default;
    KorTime(const KorTime& other) = default;

    void SetTime(unsigned count);
    unsigned GetDays() const { return m_nDays; }
    unsigned GetHours() const { return m_nHours; }
    unsigned GetMinutes() const { return m_nMinutes; }
    unsigned GetCount() const { return m_nCount; }
    // "%d %d:%d" of days, hours and minutes (no zero padding).
    std::string GetTimeString() const;

    // stamp = now.
    static void SetTime(Timeb64& stamp);
    // Milliseconds from start to now, as a signed 32-bit number.
    static int GetElapsedTime(Timeb64 start);

private:
    uint32_t m_nCount = 0;
    uint32_t m_nDays = 0;
    uint32_t m_nHours = 0;
    uint32_t m_nMinutes = 0;
};
