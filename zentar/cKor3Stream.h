// The stream of the device families that speak the registry protocol: every
// flushed registry packet goes whole to the drive-link transport (numbered
// blocks of the vendor stream function, or the CMP tunnel) and the device's
// answer is queued for the registry. Drive parameters by menu and parameter
// number go through the CMP channel; a read runs on the stream thread while
// the caller waits for it.
#pragma once
#include "drivelink/cKor3Transport.h"
#include "zentar/cBaseStream.h"

#include <memory>
#include <mutex>

class cKor3Stream : public cBaseStream {
public:
    // A parameter read is given up after readWaitMs.
    explicit cKor3Stream(std::unique_ptr<cKor3Transport> transport = std::make_unique<cKor3Transport>(),
                         DWORD readWaitMs = kEventWaitMs);
    ~cKor3Stream() override;

    // -1 when the transport says the device lacks the registry protocol,
    // even though it connected.
    int OpenStream() override;
    int Purge() override;
    // Restarts the device's block numbering.
    void OnResync(WPARAM, LPARAM) override;
    // Restarts it unless the transport knows it in step.
    void OnResyncUnlessInStep() override;
    int TransmitMsg(const std::vector<BYTE>& packet, int* status) override { return _TransmitMsg(packet, status); }
    // With the CMP flag and a connection only; -1 otherwise or when the read
    // is not done within the read wait (the read is then abandoned: its late
    // answer completes no other read).
    int ReadParameter(BYTE menu, BYTE parameter, int* type, int* value) override;
    // Written on the caller's thread; a lost connection is thrown as the
    // transport's disconnect exception.
    int WriteParameter(BYTE menu, BYTE parameter, int reserved, UINT value) override;
    int GetLastErrorCode(int* code) override;
    // Text of the pending read's status: "" (0), "Timeout", "Unknown",
    // "No thread", "Not found", "Fail"; -1 unless the read is done.
    int GetLastErrorText(std::string* text) override;

    int _ReadParameterWithThread(BYTE menu, BYTE parameter, int* type, int* value);

protected:
    int _TransmitMsg(const std::vector<BYTE>& packet, int* status);
    cKor3Transport& _Transport() { return static_cast<cKor3Transport&>(*m_pTransport); }
    bool _CmpUsable() { return m_open.useCmp && m_pTransport->IsConnected(); }

private:
    void _Resync(bool unlessInStep);
    const DWORD m_readWaitMs;
};
