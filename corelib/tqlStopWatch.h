// A stopwatch for timing measurements, with a message text.
#pragma once
#include "corelib/KorTime.h"

#include <string>

class tqlStopWatch {
public:
    tqlStopWatch() : tqlStopWatch("TBD") {}
    explicit tqlStopWatch(const std::string& message);
    tqlStopWatch(const tqlStopWatch&) = default;
    tqlStopWatch& operator=(const tqlStopWatch&) = default;
    virtual ~tqlStopWatch() = default;

    void Reset(const std::string& message);
    void SetMessage(const std::string& message) { m_strMessage = message; }
    const std::string& GetMessage() const { return m_strMessage; }
    // Reads the clock; restart starts the watch again at that moment. Shows
    // nothing; returns the milliseconds measured.
    int DisplayElapsedTime(const std::string& message, int restart);
    const Timeb64& GetStart() const { return m_start; }

private:
    Timeb64 m_start;
    std::string m_strMessage;
};

// A scope marker; constructing or destroying it has no further effect.
class tqlThreadSafe {
public:
    explicit tqlThreadSafe(const std::string& text = {}) : m_strText(text) {}
    virtual ~tqlThreadSafe() = default;

private:
    std::string m_strText;
};
