// The drive link's transport on a master of fuzzed replies (FuzzMaster.h),
// with every pause it takes between tries and polls made zero.
#pragma once
#include "FuzzMaster.h"
#include "drivelink/cKor3Transport.h"

#include <memory>
#include <string>

namespace fuzz {

class FuzzTransport : public cKor3Transport {
public:
    FuzzTransport() {
        m_nSettleMs = 0;
        m_nWarmStartPollMs = 0;
        m_nSignalPollMs = 0;
        m_nRecoverPauseMs = 0;
        m_nVerifyPauseMs = 0;
        m_nVerifyTimeoutMs = 0;
        m_nPriorityRetryPauseMs = 0;
        m_nAddressWaitMs = 0;
    }
    void Use(std::unique_ptr<MbModbus> master, bool cmp, UINT slot) {
        _SetModbus(std::move(master));
        m_bUseCmp = cmp ? 1 : 0;
        m_nCmpSlot = slot;
        m_nDeviceId = 1;
    }
    // The worker's steps on this thread: open, at most `blocks` data
    // blocks, close.
    void Transfer(const std::string& pcFile, const std::string& deviceFile, int blocks) {
        m_strPcFile = pcFile;
        m_strDeviceFile = deviceFile;
        StartWork();
        for (int i = 0; i < blocks && m_nTransferDone <= m_nTransferTotal; ++i) DoWork();
        EndWork();
    }

protected:
    // The priority switch is another exchange sequence with pauses of its own.
    void Handle8006(const std::string&, UINT, int) override {}
    void _TouchComPriority(UINT) override {}
};

}  // namespace fuzz
