// One device of a flash broadcast and how it fared: its status (0 while in
// good standing), the messages it should have counted since its diagnostic
// counters were cleared, and the messages to it that timed out (a device may
// or may not have counted those).
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

class FshDevInfo : public CObject {
    CALDX_DECLARE_SERIAL(FshDevInfo)

public:
    FshDevInfo() = default;
    explicit FshDevInfo(WORD address) : m_nAddress(address) {}
    // Address, message count and status; the time-out count starts again.
    FshDevInfo(const FshDevInfo& other)
        : CObject(other), m_nAddress(other.m_nAddress), m_nStatus(other.m_nStatus), m_nMsgCount(other.m_nMsgCount) {}
    FshDevInfo& operator=(const FshDevInfo& other) = default;

    WORD m_nAddress = 0;
    int32_t m_nStatus = 0;
    DWORD m_nMsgCount = 0;
    WORD m_nTimeoutCount = 0;
};
