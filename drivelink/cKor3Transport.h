// The transport of the parameter-registry drive families: drive parameters by
// menu.parameter as holding registers, the CMP parameter channel (function
// 0x40) to the drive and its option modules, and registry stream messages in
// numbered blocks (function 0x5A, or CMP command 0x50).
//
// After every connect it finds the motion module (the target of CMP traffic)
// and the Ethernet module in the drive's three option slots, checks the
// revisions that Ethernet use needs, and keeps the drive's primary
// communication path (parameter 6.50) on the path of the connection by the
// Ethernet module's priority switch. It also sends files to the motion
// module and signals its firmware.
#pragma once
#include "drivelink/CTransferProgress2.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/CTransportLayerItem.h"
#include "xmlwrap/cOstModelLookup.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct CPoint {
    int x = 0;
    int y = 0;
};

class cKor3Transport : public CTransportLayer {
public:
    enum enumSignal { eSignalDPF = 0, eSignalCCF = 1 };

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
    // What ended the calling thread's last registry message that failed
    // (StreamFault): a wrong size or block id is a wrong answer.
    StreamFailure LastStreamFailure() const { return {static_cast<StreamFault>(m_eStreamFault.Get()), m_strStreamFault}; }
    BOOL ResetStreamIds();
    // The same restart, left out while the numbering is known in step: the
    // last message on this connection had its whole reply, in step, and no
    // block has gone since. For a caller that knows that message ended the
    // device's datagrams (the device holds nothing unfinished), so that a
    // restart would tell the device nothing.
    BOOL ResetStreamIdsUnlessInStep();
    BOOL IsRegistrySupported() const { return m_bRegistrySupported; }
    // Sends the warm-start command and polls until the device reports that
    // it started (at most kWarmStartPolls polls, m_nWarmStartPollMs apart).
    // FALSE when the command or a poll fails or the device never starts.
    BOOL WarmStart();
    static constexpr int kWarmStartPolls = 15;

    // Bounds of one registry message: header-only continuation packets, stream
    // resynchronisations, and the largest reply buffer.
    static constexpr int kMaxContinuations = 1024;
    static constexpr int kMaxResyncs = 3;
    static constexpr int kMaxRxBufferSize = 8192;
    // A stream block inside the CMP channel: 8 bytes of CMP header, then the
    // block header.
    static constexpr size_t kCmpStreamHeader = 12;
    // Reply capacity of a CMP parameter exchange.
    static constexpr WORD kCmpReplyCapacity = 512;
    // Most socket recoveries a parameter write repeats without using up a try.
    static constexpr int kMaxFreeRecoveries = 3;

    // Option slots.
    UINT FindXol4SlotForDevice(UINT modbusId, int unused);
    void SetDeviceId(UINT id) override;
    DevInfo* GetDeviceInfo(UINT modbusId) override;
    UINT GetEthernetSlot() const { return m_nEthernetSlot; }
    UINT GetCmpSlot() const { return m_nCmpSlot; }
    UINT _GetEthernetModuleRev(UINT modbusId, UINT slot);
    // Re-asserts the drive's communication priority after a busy reply or a
    // pause in registry traffic.
    virtual void Handle8006(const std::string& callerName, UINT modbusId, int triesLeft);

    // File transfer to the motion module over CMP, on the worker thread,
    // with the progress window. S_OK only when the whole file went out.
    HRESULT FileSend(UINT unused, const std::string& pcFile, const std::string& deviceFile, int overallTotal);
    // S_OK only when the module acknowledged the signal.
    HRESULT SignalFirmware(const std::string& signal);
    HRESULT SignalFirmware(int signal);
    void StopTransfer();
    void StartFileTransfer(DWORD total);
    void FinishFileTransfer() { m_bTransferActive = 0; }
    BOOL GetTransferStatus(DWORD& done, DWORD& total) const;
    void SetTransferStatus(DWORD done) { m_nTransferDone = done; }
    // True once the worker of the last FileSend has ended.
    bool IsTransferOver() const { return m_bTransferOver.load(); }
    void StartTransferProgressDialog(UINT images, DWORD overallTotal, int unused);
    void EndTransferProgressDialog();
    int GetTransferState() const;
    BOOL IsTransferAborted() const;
    void SetTransferProgressMessage(const std::string& text);
    CTransferProgress2* GetProgressDialog() const { return m_pProgressDlg; }

    // Pauses of the priority loops (milliseconds); tests may shorten them.
    DWORD m_nVerifyPauseMs = 100;
    DWORD m_nVerifyTimeoutMs = 5000;
    DWORD m_nPriorityRetryPauseMs = 50;
    DWORD m_nAddressWaitMs = 1000;
    DWORD m_nSettleMs = 500;
    DWORD m_nSignalPollMs = 100;
    DWORD m_nWarmStartPollMs = 2000;
    // A transfer whose byte count does not move for this long is given up.
    DWORD m_nTransferStallMs = 30000;
    // The timer periods of the progress window a file transfer opens.
    CTransferProgress2::Periods m_progressPeriods;

protected:
    // With restartAhead, its first try sends that restart block ahead of the
    // packet, in one round trip.
    HRESULT _SendRegistryPacket(std::vector<BYTE>& packet, BYTE length, std::vector<BYTE>& reply,
                                const std::vector<BYTE>* restartAhead = nullptr);
    // Takes the answer to a restart sent ahead of a block: true when the
    // device took the restart.
    bool _TakeRestartAnswer(const MbModbus::Ahead& restart);
    // The device answered a restart but not the block sent behind it before
    // that answer: every restart of this transport goes alone.
    std::atomic<bool> m_bNoRestartAhead{false};
    CPoint _GetNextBlockID();
    // Restarts the registry stream's numbering: the restart block sent now
    // and answered, or, ahead, owed ahead of the next message's first block
    // and sent in that block's round trip (a master that can send ahead only).
    BOOL _ResetStream(bool ahead = false);
    // Sets the Ethernet module's priority switch to the path in use and
    // waits until 6.50 shows it.
    virtual void _TouchComPriority(UINT modbusId);
    void StartWork() override;
    void DoWork() override;
    void EndWork() override;
    enumStatus _PostConnect() override;
    enumMode _InitializeXolEthernetModule(UINT modbusId, UINT ethernetSlot);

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
    // Repeats one exchange (its result code returned) under the retry policy.
    // True once an exchange succeeds; false when the policy gives up, with
    // detail saying why. noConnection is called, and must throw, when the
    // connection is gone before a try.
    bool _RunWithRetries(RetryContext& ctx, std::string& detail, const std::function<void()>& noConnection,
                         const std::function<WORD()>& exchange);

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
    // The calling thread's last registry message failed so (LastStreamFailure).
    void _KeepStreamFault(StreamFault fault, std::string detail);
    // The same for an exchange that ended with this result code.
    void _KeepStreamFault(WORD code);
    plat::PerThread<int> m_eStreamFault;
    plat::PerThread<std::string> m_strStreamFault;

    [[noreturn]] void _FailParameter(const char* problemFormat, const char* source, const char* solution,
                                     int a, int b, int c, const std::string& detail, bool withSlot);
    // Sends one CMP command of class 1; true when a reply of at least 8
    // bytes came, its bytes in reply.
    bool _SendCmpCommand(const std::vector<BYTE>& command, std::vector<BYTE>& reply);
    std::vector<BYTE> _CmpHeader(BYTE command) const;
    static bool _CheckResponse(const std::vector<BYTE>& reply) { return reply.size() >= 8 && reply[5] == 1; }
    void _FailTransfer();
    void _WaitForWorker();
    [[noreturn]] void _Fail(const std::string& problem, const char* source, const char* solution);
    // Reads 6.50 until it shows the wanted path or the time is up; the last value.
    UINT _Verify650(UINT modbusId, bool comWanted);

    bool m_bInReset = false;
    std::FILE* m_pcFile = nullptr;
    bool m_bWorkerStarted = false;
    std::atomic<bool> m_bTransferOver{true};
};
