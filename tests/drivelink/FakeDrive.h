// A drive behind a scripted master: holding registers by menu.parameter,
// CMP parameter reads of the drive (slot 0), and the Ethernet module's
// priority switch, which moves the primary path (6.50) to its slot.
#pragma once
#include "drivelink/cKor3Transport.h"
#include "tests/drivelink/TransportFixture.h"

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace dltest {

// Each request runs through Handle, which answers from the register map and logs what it saw; the
// public flags choose which requests are refused or left unanswered. Tests set the flags before
// the exchange and read the logs after it, since neither is guarded by a lock on the test's side.
class FakeDrive {
public:
    FakeDrive() {
        Set(11, 29, 106);
        Set(99, 15, 0);
        Set(6, 50, 0);
        Set(15, 1, 0);
        Set(16, 1, 0);
        Set(17, 1, 0);
        Set(11, 32, 25);
        Set(11, 33, 400);
    }
    void Set(int menu, int param, WORD v) {
        std::lock_guard<std::mutex> l(m);
        // Menu and parameter map to menu * 100 + parameter - 1, so 11.29 is register 1128 and 6.50
        // is register 649.
        regs[menu * 100 + param - 1] = v;
    }
    WORD Get(int menu, int param) {
        std::lock_guard<std::mutex> l(m);
        return regs[menu * 100 + param - 1];
    }
    // An Ethernet module in slot s with the given address.
    void FitEthernet(int slot, std::vector<int> ip, WORD rev = 110) {
        // A slot's parameters lie in menu 14 + slot, so slot 1 uses menu 15. The address takes
        // parameters 10 to 13, one number each, so ip needs four entries.
        Set(14 + slot, 1, 410);
        Set(14 + slot, 2, rev);
        for (int i = 0; i < 4; ++i) Set(14 + slot, 10 + i, static_cast<WORD>(ip[i]));
        Set(14 + slot, 37, 0);
        ethSlot = slot;
    }
    // The caller owns the returned object. It calls back into this drive, so the drive has to
    // outlive it.
    dltest::FakeModbus* Master() {
        return new dltest::FakeModbus([this](std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD, WORD* got) {
            return Handle(q, n, r, got);
        });
    }
    std::vector<std::pair<int, WORD>> writes;  // register, value
    std::vector<std::chrono::steady_clock::time_point> writeTimes;  // when each write came
    std::vector<int> reads;                    // registers read
    int ethSlot = 0;
    bool switchSticks = true;   // the module takes the priority switch
    bool pathFollows = true;    // 6.50 follows the switch
    // CMP class-1 commands received (file transfer, signals) and their answers.
    std::vector<std::vector<BYTE>> commands;
    bool refuseOpen = false;
    bool refuseClose = false;
    // Number of data blocks accepted before the refusals start; -1 refuses none. With 1, the first
    // block is accepted and the second refused.
    int refuseDataAfter = -1;
    int dataCount = 0;
    bool ackSignals = true;

private:
    WORD Handle(std::vector<BYTE>& q, WORD n, std::vector<BYTE>& r, WORD* got) {
        // Held for the whole request. The mutex is not recursive, so the code below uses regs
        // directly; calling Get or Set here would deadlock.
        std::lock_guard<std::mutex> l(m);
        if (q[1] == 3) {
            int reg = (q[2] << 8) | q[3];
            // Logged before the lookup, so reads also holds registers that do not exist.
            reads.push_back(reg);
            if (!regs.count(reg)) return 0x8002;
            WORD v = regs[reg];
            return dltest::Answer(r, got, {q[0], 3, 2, static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)});
        }
        if (q[1] == 6) {
            int reg = (q[2] << 8) | q[3];
            WORD v = static_cast<WORD>((q[4] << 8) | q[5]);
            writes.push_back({reg, v});
            writeTimes.push_back(std::chrono::steady_clock::now());
            // The switch is parameter 37 of the module's menu: register 1536 for slot 1. The two
            // flags act separately, so the path in 6.50 can move although the switch value did not
            // stick, and the other way round. The write is logged and echoed in either case.
            if (ethSlot && reg == (14 + ethSlot) * 100 + 36) {
                if (switchSticks) regs[reg] = v;
                if (pathFollows) regs[6 * 100 + 49] = v ? static_cast<WORD>(ethSlot) : 0;
            } else {
                regs[reg] = v;
            }
            return dltest::Answer(r, got, std::vector<BYTE>(q.begin(), q.begin() + 6));
        }
        if (q[1] == 0x40 && q[4] == 0x01) {
            // Copies the n bytes sent, so tests can check a command's exact length.
            std::vector<BYTE> cmd(q.begin(), q.begin() + n);
            commands.push_back(cmd);
            BYTE c = q[7];
            // dataCount moves only for 0x32 commands while refuseDataAfter is not negative,
            // because the conditions before it cut the evaluation short.
            bool refuse = (c == 0x31 && refuseOpen) || (c == 0x35 && refuseClose) ||
                          (c == 0x32 && refuseDataAfter >= 0 && dataCount++ >= refuseDataAfter);
            if ((c == 0x24 && !ackSignals) || (c == 0x15 && !ackSignals)) return 2;  // time-out
            std::vector<BYTE> rep(8, 0);
            rep[0] = q[0];
            rep[1] = 0x40;
            // A refusal is an ordinary reply with 2 in this byte, not a transport error.
            rep[5] = refuse ? 2 : 1;
            return dltest::Answer(r, got, rep);
        }
        if (q[1] == 0x40 && n >= 11 && q[4] == 0x11) {
            int reg = q[9] * 100 + q[8] - 1;
            // The value comes low byte first here, unlike functions 3 and 6 above. This path adds
            // nothing to writes.
            regs[reg] = static_cast<WORD>(q[12] | (q[13] << 8));
            std::vector<BYTE> rep(16, 0);
            rep[0] = q[0];
            rep[1] = 0x40;
            rep[5] = 1;
            rep[11] = 4;
            return dltest::Answer(r, got, rep);
        }
        if (q[1] == 0x40 && n >= 11 && q[4] == 0x10) {
            int reg = q[9] * 100 + q[8] - 1;
            // An unset register reads as 0 here, where function 3 returns 0x8002.
            UINT v = regs.count(reg) ? regs[reg] : 0;
            std::vector<BYTE> rep(16, 0);
            rep[0] = q[0];
            rep[1] = 0x40;
            rep[5] = 1;
            rep[11] = 4;
            rep[12] = static_cast<BYTE>(v);
            rep[13] = static_cast<BYTE>(v >> 8);
            return dltest::Answer(r, got, rep);
        }
        return 0x8001;
    }
    std::mutex m;
    std::map<int, WORD> regs;
};

// The transport with its protected state and short pauses.
class SlotTransport : public cKor3Transport {
public:
    SlotTransport() {
        // Runs after the base constructor, so these short times replace its values and keep
        // retries and time-outs quick.
        m_nVerifyPauseMs = 5;
        m_nVerifyTimeoutMs = 300;
        m_nPriorityRetryPauseMs = 5;
        m_nAddressWaitMs = 5;
        m_nSettleMs = 0;
        m_progressPeriods = kQuickProgress;
    }
    using cKor3Transport::_PostConnect;
    using cKor3Transport::_SetModbus;
    using cKor3Transport::GetEvent;
    using cKor3Transport::m_bEthernetManaged;
    using cKor3Transport::m_bTransferBusy;
    using cKor3Transport::m_eComPriority;
    using cKor3Transport::m_modelLookup;
    using cKor3Transport::m_nCmpSlot;
    using cKor3Transport::m_nDeviceId;
    // A method in spite of its name: it sets the protected slot number that has no using
    // declaration above.
    void m_nEthernetSlot_ForTest(int slot) { m_nEthernetSlot = static_cast<uint16_t>(slot); }
};

}  // namespace dltest
