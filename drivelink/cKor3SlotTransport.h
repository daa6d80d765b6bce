// The drive transport with its option-slot logic: after every connect it
// finds the motion module (the target of CMP traffic) and the Ethernet module
// in the drive's three option slots, checks the revisions that Ethernet use
// needs, and keeps the drive's primary communication path (parameter 6.50)
// on the path of the connection by the Ethernet module's priority switch.
#pragma once
#include "drivelink/cKor3Transport.h"

#include <string>

class cKor3SlotTransport : public cKor3Transport {
public:
    // Module ids shown in parameter (14 + slot).1.
    static constexpr UINT kMotionModuleId = 303;
    static constexpr UINT kEthernetModuleId = 410;

    cKor3SlotTransport() = default;
    ~cKor3SlotTransport() override = default;

    UINT FindXol4SlotForDevice(UINT modbusId, int unused);
    void SetDeviceId(UINT id) override;
    DevInfo* GetDeviceInfo(UINT modbusId) override;
    UINT GetEthernetSlot() const { return m_nEthernetSlot; }
    UINT GetCmpSlot() const { return m_nCmpSlot; }
    UINT _GetEthernetModuleRev(UINT modbusId, UINT slot);
    void Handle8006(const std::string& callerName, UINT modbusId, int triesLeft) override;

    // Pauses of the priority loops (milliseconds); tests may shorten them.
    DWORD m_nVerifyPauseMs = 100;
    DWORD m_nVerifyTimeoutMs = 5000;
    DWORD m_nPriorityRetryPauseMs = 50;
    DWORD m_nAddressWaitMs = 1000;
    DWORD m_nSettleMs = 500;

protected:
    enumStatus _PostConnect() override;
    enumMode _InitializeXolEthernetModule(UINT modbusId, UINT ethernetSlot);
    void _TouchComPriority(UINT modbusId) override;

private:
    [[noreturn]] void _Fail(const std::string& problem, const char* source, const char* solution);
    // Reads 6.50 until it shows the wanted path or the time is up; the last value.
    UINT _Verify650(UINT modbusId, bool comWanted);
};
