// The drive transport with its option-slot logic: after every connect it
// finds the motion module (the target of CMP traffic) and the Ethernet module
// in the drive's three option slots, checks the revisions that Ethernet use
// needs, and keeps the drive's primary communication path (parameter 6.50)
// on the path of the connection by the Ethernet module's priority switch.
#pragma once
#include "drivelink/cKor3Transport.h"

#include <atomic>
#include <cstdio>
#include <string>

class QWidget;

class cKor3SlotTransport : public cKor3Transport {
public:
    // Module ids shown in parameter (14 + slot).1.
    static constexpr UINT kMotionModuleId = 303;
    static constexpr UINT kEthernetModuleId = 410;

    enum enumSignal { eSignalDPF = 0, eSignalCCF = 1 };

    cKor3SlotTransport() = default;
    ~cKor3SlotTransport() override;

    UINT FindXol4SlotForDevice(UINT modbusId, int unused);
    void SetDeviceId(UINT id) override;
    DevInfo* GetDeviceInfo(UINT modbusId) override;
    UINT GetEthernetSlot() const { return m_nEthernetSlot; }
    UINT GetCmpSlot() const { return m_nCmpSlot; }
    UINT _GetEthernetModuleRev(UINT modbusId, UINT slot);
    void Handle8006(const std::string& callerName, UINT modbusId, int triesLeft) override;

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
    // A transfer whose byte count does not move for this long is given up.
    DWORD m_nTransferStallMs = 30000;

protected:
    void StartWork() override;
    void DoWork() override;
    void EndWork() override;
    enumStatus _PostConnect() override;
    enumMode _InitializeXolEthernetModule(UINT modbusId, UINT ethernetSlot);
    void _TouchComPriority(UINT modbusId) override;

private:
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

    std::FILE* m_pcFile = nullptr;
    bool m_bWorkerStarted = false;
    std::atomic<bool> m_bTransferOver{true};
};
