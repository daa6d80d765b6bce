// The transport of the parameter-registry drive families: drive parameters by
// menu.parameter as holding registers, the CMP parameter channel (function
// 0x40) to the drive and its option modules, and registry stream messages in
// numbered blocks (function 0x5A, or CMP command 0x50).
#pragma once
#include "drivelink/CTransportLayer.h"
#include "drivelink/CTransportLayerItem.h"
#include "xmlwrap/cOstModelLookup.h"

#include <functional>
#include <string>
#include <vector>

struct CPoint {
    int x = 0;
    int y = 0;
};

class cKor3Transport : public CTransportLayer {
public:
    cKor3Transport();
    ~cKor3Transport() override;

    // Drive parameter menu.parameter as holding register menu * 100 + parameter - 1.
    UINT ReadParameterMB(UINT modbusId, BYTE menu, BYTE parameter, int isTcp = 0);
    void WriteParameterMB(UINT modbusId, BYTE menu, BYTE parameter, WORD value);

    // The CMP channel: slot 0 is the drive, 1 to 3 an option slot.
    UINT ReadParameter(UINT modbusId, UINT slot, BYTE menu, BYTE parameter, UINT& dataType, int unused = 0);
    UINT ReadParameter(UINT modbusId, BYTE menu, BYTE parameter, UINT& dataType, int unused = 0);
    void WriteParameter(UINT modbusId, UINT slot, BYTE menu, BYTE parameter, UINT value);
    void WriteParameter(UINT modbusId, BYTE menu, BYTE parameter, UINT value);
    HRESULT RequestReadParameter(BYTE menu, BYTE parameter);
    BOOL IsRequestMenuParam() const { return m_pCmpItem != nullptr ? TRUE : FALSE; }
    HRESULT GetLastError(CCmpItemStatusEnum& status) const;
    CTransportLayerItem* GetCCmpItem() const { return m_pCmpItem; }
    enumStatus DoesDeviceExist(UINT modbusId);
    // True when the last failed CMP read was answered by the device (bad
    // status or length) rather than lost on the way.
    bool LastReadWasRefused() const { return m_bLastFailureWasRefusal; }
    static BOOL IsCmpBeingUsed() { return FALSE; }

    // Registry stream messages.
    HRESULT SendRegistryPacket(const std::vector<BYTE>& message, std::vector<BYTE>& reply);
    BOOL ResetStreamIds();
    BOOL IsRegistrySupported() const { return m_bRegistrySupported; }
    void WarmStart();

    // Bounds of one registry message: header-only continuation packets, stream
    // resynchronisations, and the largest reply buffer.
    static constexpr int kMaxContinuations = 1024;
    static constexpr int kMaxResyncs = 3;
    static constexpr int kMaxRxBufferSize = 8192;
    // Reply capacity of a CMP parameter exchange.
    static constexpr WORD kCmpReplyCapacity = 512;
    // Most socket recoveries a parameter write repeats without using up a try.
    static constexpr int kMaxFreeRecoveries = 3;

protected:
    HRESULT _SendRegistryPacket(std::vector<BYTE>& packet, BYTE length, std::vector<BYTE>& reply);
    CPoint _GetNextBlockID();
    BOOL _ResetStream();
    // Re-asserts the drive's communication priority after a busy reply or a
    // pause in registry traffic; no-ops until the option-slot logic fills them.
    virtual void Handle8006(const std::string& callerName, UINT modbusId, int triesLeft);
    virtual void _TouchComPriority(UINT modbusId);

    // The result-code table shared by the retry loops. Returns true to try
    // again; false ends the loop, with detail set when it ends in failure.
    struct RetryContext {
        const char* caller8006;  // caller name for Handle8006
        DWORD busyPauseMs;       // pause after a busy reply
        std::function<void(int)> timeoutTrace;     // tries left, after the try was used
        std::function<void(WORD, int)> otherTrace;  // unhandled code, tries left
        int* freeRecoveries = nullptr;              // non-null: recovered sockets retry without a try
    };
    bool _RetryPolicy(WORD code, const std::string& lastError, int& tries, RetryContext& ctx, std::string& detail);

    // Drive models by rated voltage and current, from "ostrel.xml".
    cOstModelLookup m_modelLookup;
    int m_bRegistrySupported = 1;
    DWORD m_dwLastPacketTime = 0;
    DWORD m_dwPrevPacketTime = 0;
    DWORD m_dwPacketDelta = 0;
    uint16_t m_nEthernetSlot = 0;
    enumMode m_eComPriority = MODE_UNKNOWN;
    int m_bEthernetManaged = 0;
    int m_nPrioritySetCount = 0;

private:
    [[noreturn]] void _FailParameter(const char* problemFormat, const char* source, const char* solution,
                                     int a, int b, int c, const std::string& detail, bool withSlot);
    bool m_bInReset = false;
};
