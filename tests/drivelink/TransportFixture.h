// Shared pieces of the transport tests: a private INI file under a private
// HOME, a transport with its protected state reachable, and a scripted
// Modbus master.
#pragma once
#include "Env.h"
#include "TestUtil.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"
#include "netbus/MbModbus.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "trace/Utils.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace dltest {

class TestTransport : public cKor3Transport {
public:
    // No settling pause after the option-slot search of every connect.
    TestTransport() {
        m_nSettleMs = 0;
        m_nWarmStartPollMs = 5;
        m_nRecoverPauseMs = 10;
    }
    using cKor3Transport::_GetNextBlockID;
    using cKor3Transport::_SetModbus;
    using cKor3Transport::m_bUseCmp;
    using cKor3Transport::m_bTransferBusy;
    using cKor3Transport::m_eLastError;
    using cKor3Transport::m_nBlockId;
    using cKor3Transport::m_nCmpSlot;
    using cKor3Transport::m_nRxBufferSize;
    using cKor3Transport::m_nRecoverPauseMs;
    using cKor3Transport::m_nRetriesExecuted;
    std::atomic<int> busyCalls{0};
    // The pauses between tries, in the order they were taken.
    std::vector<DWORD> Pauses() {
        std::lock_guard<std::mutex> l(m_pausesLock);
        return m_pauses;
    }

protected:
    void Handle8006(const std::string&, UINT, int) override { ++busyCalls; }
    void _RetryPause(DWORD ms) override {
        std::lock_guard<std::mutex> l(m_pausesLock);
        m_pauses.push_back(ms);
    }

private:
    std::mutex m_pausesLock;
    std::vector<DWORD> m_pauses;
};

// A master whose exchanges a test scripts. Its destructor marks a flag that
// outlives it, so a test can tell when the transport deleted it.
class FakeModbus : public MbModbus {
public:
    using Handler = std::function<WORD(std::vector<BYTE>& q, WORD qlen, std::vector<BYTE>& r, WORD rlen, WORD* got)>;
    explicit FakeModbus(Handler h, std::shared_ptr<std::atomic<bool>> deleted = nullptr)
        : m_handler(std::move(h)), m_deleted(std::move(deleted)) {}
    ~FakeModbus() override {
        if (m_deleted) *m_deleted = true;
    }
    WORD TxRxMessage(std::vector<BYTE>& q, WORD qlen, std::vector<BYTE>& r, WORD rlen, WORD* got) override {
        ++exchanges;
        return m_handler(q, qlen, r, rlen, got);
    }
    BOOL IsActive() override { return TRUE; }
    BOOL Recover() override {
        ++recoveries;
        return recoverResult;
    }
    std::string GetLastErrorMsg() override { return "fake error"; }

    std::atomic<int> exchanges{0};
    std::atomic<int> recoveries{0};
    BOOL recoverResult = TRUE;

private:
    Handler m_handler;
    std::shared_ptr<std::atomic<bool>> m_deleted;
};

// Progress-window timers that fire within a few milliseconds, so that a
// transfer's window ends its image without the pause a user sees.
inline constexpr CTransferProgress2::Periods kQuickProgress{20, 10, 10, 5};

// Points the connection settings at a simulated device: TCP at its port
// with the given answer time-out, serial port 7 at its pseudo-terminal.
inline void PointAtSimulatedDevice(IniEnv& ini, int tcpPort, const std::string& rtuPath, int tcpTimeoutMs) {
    ini.Set("TCP", "Port", std::to_string(tcpPort));
    ini.Set("TCP", "NormalTimeout", std::to_string(tcpTimeoutMs));
    ini.Set("Serial", "Port", "7");
    ini.Set("Serial", "Baud Rate", "38400");
    plat::MapComPort(7, rtuPath);
}

// Puts a reply (unit first) into the response as a transport would.
inline WORD Answer(std::vector<BYTE>& r, WORD* got, const std::vector<BYTE>& reply) {
    r = reply;
    if (r.size() < 1024) r.resize(1024, 0);
    if (got) *got = static_cast<WORD>(reply.size());
    return 0;
}

// The problem text of the drive-link exception f throws, or "<no exception>".
inline std::string ProblemOf(const std::function<void()>& f) {
    try {
        f();
    } catch (CDisconnectException3& e) {
        return e.m_strProblem;
    }
    return "<no exception>";
}

}  // namespace dltest
