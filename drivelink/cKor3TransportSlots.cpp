// Option slots of the drive transport: the motion and Ethernet modules, the
// revisions Ethernet use needs, and the Ethernet priority switch.
#include "drivelink/cKor3Transport.h"

#include "drivelink/DevInfo.h"
#include "drivelink/DdfUtil.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIds.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace {
const char* kFindSource = "[cKor3Transport::FindXol4SlotForDevice]";
const char* kTouchSource = "[cKor3Transport::_TouchComPriority]";

void SleepMs(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The four octets of a dotted IPv4 address; false when the text is not one.
bool ParseIp(const std::string& text, BYTE out[4]) {
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    out[0] = static_cast<BYTE>(a);
    out[1] = static_cast<BYTE>(b);
    out[2] = static_cast<BYTE>(c);
    out[3] = static_cast<BYTE>(d);
    return true;
}
}  // namespace

// Traces the problem, then throws it as a CDisconnectException3. It does not return, so the checks
// below need no way out after calling it.
void cKor3Transport::_Fail(const std::string& problem, const char* source, const char* solution) {
    tqlTraceDlg::PostMsg("%s Error:%s", problem.c_str(), source);
    throw CDisconnectException3(problem, source, solution);
}

// Reads by holding register rather than over CMP, so no CMP slot has to be known yet. Slots count
// from 1, and the result is in hundredths: the caller treats 100 as revision 1.00.
UINT cKor3Transport::_GetEthernetModuleRev(UINT modbusId, UINT slot) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                   "[cKor3Transport::_GetEthernetModuleRev] Read Ethernet Revision, Ethernet Slot=%d, Menu.%d.2",
                                   slot, 14 + slot);
    return ReadParameterMB(modbusId, static_cast<BYTE>(MbCatalog::SlotMenu(static_cast<int>(slot))),
                           MbCatalog::kSlotFirmwareParameter);
}

// Returns the last value read, matching or not, so the caller must judge it: 0 means the COM port
// is primary, anything else Ethernet. The time is checked after a read, so 6.50 is read at least
// once even with a timeout of 0.
UINT cKor3Transport::_Verify650(UINT modbusId, bool comWanted) {
    const DWORD deadline = GetSystemTick() + m_nVerifyTimeoutMs;
    UINT value = 0;
    for (;;) {
        value = ReadParameterMB(modbusId, 6, 50);
        if (comWanted ? value == 0 : value != 0) break;
        // The signed difference keeps the test right when the tick counter wraps. Starting at
        // 4294967000 with 5000 ms, the deadline wraps to 4704; at tick 4294967100 the difference
        // is -4900 and the loop goes on, where a plain comparison would end it at once.
        if (static_cast<int32_t>(GetSystemTick() - deadline) >= 0) break;
        SleepMs(m_nVerifyPauseMs);
    }
    return value;
}

// Besides returning the motion module's slot, this refreshes m_nEthernetSlot, m_eComPriority and
// m_bEthernetManaged, and throws when the drive or module cannot carry the connection. Its own
// reads go by holding register, so they do not depend on the CMP slot being looked for. The second
// argument is ignored.
UINT cKor3Transport::FindXol4SlotForDevice(UINT modbusId, int) {
    if (!GetModbus() || !m_bUseCmp) return m_nCmpSlot;
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cKor3Transport::FindXol4SlotForDevice] Read Slot Options Menu.<15,16,17>.1");
    using namespace MbCatalog;
    UINT ids[kSlots];
    for (int s = 0; s < kSlots; ++s)
        ids[s] = ReadParameterMB(modbusId, static_cast<BYTE>(SlotMenu(s + 1)), kSlotCodeParameter);
    // With no motion module found, the slot known so far stands. SetDeviceId and _PostConnect set
    // it to 0 beforehand, so for them a missing module gives 0. With several modules the lowest
    // slot wins.
    UINT motionSlot = m_nCmpSlot;
    for (int s = 0; s < kSlots; ++s) {
        if (ids[s] == kMotionModuleCode) {
            motionSlot = static_cast<UINT>(s + 1);
            break;
        }
    }
    // A question about another device returns that device's slot but leaves this connection's CMP
    // target alone.
    if (modbusId == m_nDeviceId) m_nCmpSlot = motionSlot;

    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[cKor3Transport::FindXol4SlotForDevice] Look for Ethernet Module.");
    const UINT driveVersion = ReadParameterMB(modbusId, kFirmwareMenu, kFirmwareParameter);
    m_nEthernetSlot = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (ids[s] == kEthernetModuleCode) {
            m_nEthernetSlot = static_cast<uint16_t>(s + 1);
            break;
        }
    }
    // The order of the tests matters: the revision is read only over TCP and only once a slot is
    // known, since slot 0 has no module menu.
    if (m_eMode == MODE_TCP && m_nEthernetSlot != 0 && _GetEthernetModuleRev(modbusId, m_nEthernetSlot) == 100)
        _Fail("Ethernet Module F/W revision(1.00) must be greater than be 1.00", kFindSource, "Upgrade your ethernet module");

    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cKor3Transport::FindXol4SlotForDevice] Read Drive Type, Menu.99.15");
    const UINT driveType = ReadParameterMB(modbusId, kDriveTypeMenu, kDriveTypeParameter);
    // Cleared before the checks, so a search that throws does not leave the flag of an earlier
    // drive standing. While it is 0, _TouchComPriority does nothing.
    m_bEthernetManaged = 0;
    // The mask ignores bits 0 to 2 and 8 to 13 of the drive type: 0x98 to 0x9F and 0x039A all
    // reduce to 0x98 and qualify, while 0x4098 does not. Any other type needs firmware 106, which
    // is 1.06.
    const bool qualifies = (driveType & 0xC0F8) == 0x98 || driveVersion >= 106;
    // The minimum drive revision matters only where Ethernet is in play: a
    // module fitted or a TCP connection. A serial drive without one goes on.
    const bool ethernetInPlay = m_nEthernetSlot != 0 || m_eMode == MODE_TCP;
    // An older serial drive without a module passes this test, skips the whole priority block and
    // goes on to the settling pause.
    if (!qualifies && ethernetInPlay)
        _Fail(ddf::Printf("Xol-Ethernet requires the Rk-Ostrel to be a mimimum revision of 1.06.00 (this drive is %.2f.xx )",
                  driveVersion / 100.0),
              kFindSource, "Upgrade your Ostrel Firmware");
    if (qualifies) {
        // This and the flag below must be set before _InitializeXolEthernetModule runs: its call
        // to _TouchComPriority returns at once without the flag and takes the switch position from
        // m_eComPriority.
        m_eComPriority = m_eMode;
        m_bEthernetManaged = 1;
        if (m_eMode == MODE_TCP && m_nEthernetSlot == 0) {
            m_eComPriority = MODE_SERIAL;
            tqlTraceDlg::PostMsg("[cKor3Transport::FindXol4SlotForDevice] Error: Ethernet Module not found");
            _Fail("Ethernet Module not found", kFindSource, "Try Serial communications, or Cycle power and try again");
        }
        // Without a module there is no switch to set, and 6.50 is only checked below.
        if (m_nEthernetSlot != 0) m_eComPriority = _InitializeXolEthernetModule(modbusId, m_nEthernetSlot);

        const bool comWanted = m_eComPriority == MODE_SERIAL;
        UINT value = 0;
        try {
            // _TouchComPriority merely traces a 6.50 that stays wrong. The value read here is the
            // one that decides whether the search fails.
            value = _Verify650(modbusId, comWanted);
        } catch (CDisconnectException3& e) {
            // The exception is changed through the reference and passed on by a bare throw, so the
            // caller gets the same object with the new text. The _Fail calls further down stand
            // outside this try and keep their own wording.
            e.m_strProblem = "Reading Menu.6.50 failed";
            e.m_strSource = kFindSource;
            e.m_strSolution = "Insure the Ostrel is upgraded to support Ethernet";
            throw;
        } catch (...) {
            tqlTraceDlg::PostMsg("[cKor3Transport::FindXol4SlotForDevice] An exception has been caught, and passed on up.");
            throw;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[cKor3Transport::FindXol4SlotForDevice] Menu6.50 verified to be %s ",
                                       value == 0 ? "(Com port priority)" : "(ethernet priority)");
        if (comWanted && value != 0)
            _Fail(ddf::Printf("Menu 6.50(value=%d) did not go to 0, to indicate primary comm path is COM port", value), kFindSource,
                  "Cycle power and try again, Set ethernet Menu.x.37=off");
        if (!comWanted && value == 0)
            _Fail(ddf::Printf("Menu 6.50(value=%d) did not go to 1, 2 or 3, to indicate primary comm path is ethernet slot", value),
                  kFindSource, "Cycle power and try again");
    }
    SleepMs(m_nSettleMs);
    return motionSlot;
}

// Over TCP, waits until the module reports the address the application connected to, then sets the
// priority switch. A serial connection skips the address check. The result is the connection's own
// mode, which the caller stores as the priority.
CTransportLayer::enumMode cKor3Transport::_InitializeXolEthernetModule(UINT modbusId, UINT ethernetSlot) {
    const UINT menu = 14 + ethernetSlot;
    if (m_eMode == MODE_TCP) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                       "[cKor3Transport::_InitializeXolEthernetModule] Read Ethernet Addresses Menu.%d.<10,11,12,13>",
                                       menu);
        BYTE want[4] = {0, 0, 0, 0};
        // Text that is not a dotted IPv4 address, such as a host name, leaves wantOk false. The
        // comparison then never holds, and the setup fails after all the waits.
        const bool wantOk = ParseIp(m_strIpAddress, want);
        auto readAddress = [&](BYTE got[4]) {
            for (int i = 0; i < 4; ++i)
                got[i] = static_cast<BYTE>(ReadParameterMB(modbusId, static_cast<BYTE>(menu), static_cast<BYTE>(10 + i)));
        };
        // Addresses are compared as numbers: "192.168.001.010" is 192.168.1.10.
        auto same = [&](const BYTE got[4]) {
            return wantOk && got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && got[3] == want[3];
        };
        BYTE got[4];
        readAddress(got);
        auto text = [](const BYTE a[4]) { return ddf::Printf("%d.%d.%d.%d", a[0], a[1], a[2], a[3]); };
        // Up to 11 more reads follow the first, each after a pause: at the default 1000 ms the
        // module has at least 11 seconds to take on its address.
        for (int i = 0; i < 11 && !same(got); ++i) {
            SleepMs(m_nAddressWaitMs);
            readAddress(got);
            tqlTraceDlg::PostMsgWithFilter(
                TRACE_DOWNLOAD_UPLOAD,
                "[cKor3Transport::_InitializeXolEthernetModule] Waiting Ethernet Addresses Menu.%d.<10,11,12,13> to Match application(App:%s)(Drive:%s)",
                menu, m_strIpAddress.c_str(), text(got).c_str());
        }
        if (!same(got))
            _Fail(ddf::Printf("Unexpected Ethernet Addresses in Menu.%d.<10,11,12,13> (Expected App:%s)(Module set at:%s)", menu,
                      m_strIpAddress.c_str(), text(got).c_str()),
                  kTouchSource, "Cycle Power and try again");
    }
    // Both stamps restart here, so the delta times traced later count from this setup. The set
    // count restarts too, and the call below makes it 1.
    m_dwLastPacketTime = m_dwPrevPacketTime = GetSystemTick();
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cKor3Transport::_InitializeXolEthernetModule] Call _TouchComPriority()");
    m_nPrioritySetCount = 0;
    _TouchComPriority(modbusId);
    return m_eMode;
}

// Writes the switch only when it differs from the path in use, reads it back until it agrees, then
// watches 6.50 follow. A switch that does not take throws; a 6.50 that does not follow is only
// traced, so a caller that depends on it must check it again.
void cKor3Transport::_TouchComPriority(UINT modbusId) {
    if (!m_bUseCmp || !m_bEthernetManaged || m_nEthernetSlot == 0) return;
    const UINT menu = 14 + m_nEthernetSlot;
    const UINT wanted = m_eComPriority == MODE_TCP ? 1 : 0;
    const char* onOff = wanted ? "on(ethernet priority)" : "off(Com priority)";
    // The clock starts before the first read, so time lost there counts against the timeout.
    DWORD deadline = GetSystemTick() + m_nVerifyTimeoutMs;
    ++m_nPrioritySetCount;
    UINT readBack = wanted ? 0 : 1;
    try {
        readBack = ReadParameterMB(modbusId, static_cast<BYTE>(menu), 37);
        if (readBack != wanted)
            tqlTraceDlg::PostMsgWithFilter(
                TRACE_DOWNLOAD_UPLOAD,
                "[cKor3Transport::_TouchComPriority] Enter %d.37 was equal to  %d  (1-Ethernet mode), [Set count= %d, Delta Time=%d ms]",
                menu, readBack, m_nPrioritySetCount, static_cast<int>(GetSystemTick() - m_dwPrevPacketTime));
    } catch (CDisconnectExceptionBase&) {
        // A failed first read is tolerated by pretending the switch is in the opposite position,
        // which forces a write below. Failures inside the write loop are not caught and reach the
        // caller.
        tqlTraceDlg::PostMsg("[cKor3Transport::_TouchComPriority] Exception caught Reading Menu and ignored.");
        readBack = wanted ? 0 : 1;
    }
    bool first = true;
    while (readBack != wanted && static_cast<int32_t>(GetSystemTick() - deadline) < 0) {
        // A pause between tries, so a drive that is slow to take the switch
        // is not flooded with writes.
        if (!first) SleepMs(m_nPriorityRetryPauseMs);
        first = false;
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[cKor3Transport::_TouchComPriority] Set Menu%d.37 to %s, Verify using menu.6.50", menu,
                                       onOff);
        WriteParameterMB(modbusId, static_cast<BYTE>(menu), 37, static_cast<WORD>(wanted));
        // The loop trusts only this echo, not the write itself, so a write the drive has not yet
        // taken up is repeated until the deadline.
        readBack = ReadParameterMB(modbusId, static_cast<BYTE>(menu), 37);
    }
    if (readBack != wanted)
        _Fail(ddf::Printf("Echo verification shows Failed to set Menu%d.37 to %s ", menu, onOff), kTouchSource,
              "Cycle Power and try again");

    const bool comWanted = m_eComPriority == MODE_SERIAL;
    try {
        if (comWanted) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::_TouchComPriority]Read Menu.6.50 to verify Ostrel primary input COMPort=0");
            UINT v = _Verify650(modbusId, true);
            tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, v == 0 ? "[cKor3Transport::_TouchComPriority]FYI Menu.6.50 correctly set to 0 (drive)"
                                                             : "[cKor3Transport::_TouchComPriority]Error Menu.6.50 did not get set to 0(drive)");
        } else {
            tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::_TouchComPriority]Read Menu.6.50 to verify Ostrel primary input Ethernet=1");
            UINT v = _Verify650(modbusId, false);
            tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, v != 0 ? "[cKor3Transport::_TouchComPriority]FYI Menu.6.50 correctly set to 1,2,3 (ethernet slot)"
                                                             : "[cKor3Transport::_TouchComPriority]Error Menu.6.50 did not get set to 1,2,3(ethernet slot)");
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, " ");
    } catch (CDisconnectException3& e) {
        // Only the text changes; the type stays, so handlers further up still match. Other
        // exceptions pass through as they are.
        e.m_strProblem = "Reading Menu.6.50 failed";
        e.m_strSource = kTouchSource;
        e.m_strSolution = "Insure the Ostrel is upgraded mimimum Revision of 1.06.00 to support Ethernet";
        throw;
    } catch (...) {
        tqlTraceDlg::PostMsg("[cKor3Transport::_TouchComPriority] Exception caught and passed on up.");
        throw;
    }
}

// The caller's name serves only the trace, and the number of tries left is ignored. An exception
// from _TouchComPriority passes through to the caller.
void cKor3Transport::Handle8006(const std::string& callerName, UINT modbusId, int) {
    tqlTraceDlg::PostMsg("[cKor3Transport::Handle8006] Called by %s", callerName.c_str());
    // Traced before the stamps are renewed below; afterwards the delta would be about 0.
    tqlTraceDlg::PostMsg("[cKor3Transport::Handle8006] Ethernet.37 Setcount =%d, Delta time= %d ms", m_nPrioritySetCount,
                         static_cast<int>(GetSystemTick() - m_dwPrevPacketTime));
    m_dwLastPacketTime = m_dwPrevPacketTime = GetSystemTick();
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[cKor3Transport::Handle8006] Call _TouchComPriority()");
    _TouchComPriority(modbusId);
}

void cKor3Transport::SetDeviceId(UINT id) {
    // Repeating the same id costs no traffic once its slot is known. With the slot still 0 the
    // search runs again.
    if (id == m_nDeviceId && m_nCmpSlot != 0) return;
    m_nDeviceId = id;
    // Cleared so that the search cannot fall back on the previous device's slot. The id is stored
    // first because the search compares it with the one it is given.
    m_nCmpSlot = 0;
    m_nCmpSlot = FindXol4SlotForDevice(id, 1);
}

// Finds the option slots first, then restarts the registry stream's numbering. Disconnect
// exceptions of the two types named below leave the connect; other failures of the slot search
// become a status.
CTransportLayer::enumStatus cKor3Transport::_PostConnect() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::_PostConnect] - Enter");
    m_nCmpSlot = 0;
    enumStatus status = STATUS_OK;
    if (m_bUseCmp) {
        try {
            m_nCmpSlot = FindXol4SlotForDevice(m_nDeviceId, 0);
        } catch (CDisconnectException2&) {
            tqlTraceDlg::PostMsg("[cKor3Transport::_PostConnect]  CDisconnectException2 detected, Upgrade Xol-Ethernet required.");
            throw CDisconnectException(14648, 14649);
        } catch (CDisconnectException3&) {
            tqlTraceDlg::PostMsg("[cKor3Transport::_PostConnect]  CDisconnectException3 detected, Upgrade Xol-Ethernet required.");
            throw;
        } catch (...) {
            status = STATUS_FAILED;
        }
    }
    if (IsRegistrySupported()) {
        // Over Modbus TCP the restart goes ahead of the next message's first
        // block, in its round trip, where the master can send it so.
        MbModbus* const master = GetModbus();
        // The null test must come before SendsAhead. Once the device has shown that it does not
        // answer a block sent behind a restart, m_bNoRestartAhead makes restarts go alone again.
        const bool ahead = m_eMode == MODE_TCP && master && master->SendsAhead() && !m_bNoRestartAhead;
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, ahead ? "[cKor3Transport::_PostConnect] - the registry protocol counters are reset ahead of the first block"
                                                           : "[cKor3Transport::_PostConnect] - call _ResetStream to reset registry protocol counters");
        bool ok = false;
        try {
            // An exception here counts the same as FALSE: a failed restart is traced and does not
            // end the connect.
            ok = _ResetStream(ahead) != FALSE;
        } catch (CDisconnectExceptionBase&) {
            ok = false;
        }
        if (!ok) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[cKor3Transport::_PostConnect]_ResetStream () failed, but am returning STATUS_OK ");
            status = STATUS_OK;
        }
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::_PostConnect] - Exit");
    return status;
}

// Identifies the drive over CMP: rated current and voltage give the model, and the slots give the
// motion option. The result is a new object returned by raw pointer and not kept here.
DevInfo* cKor3Transport::GetDeviceInfo(UINT modbusId) {
    if (!m_bUseCmp) return CTransportLayer::GetDeviceInfo(modbusId);
    m_nIdentityResult = 0;
    // A use of the master first, then the transfer lock, in the order every
    // multi-message operation takes them: a disconnect that waits for the
    // uses to end can then never stand between the two. Both guards are
    // released on every way out, a failed read included.
    ModbusUse use(*this);
    TransferBusy busy(*this, "[cKor3Transport::GetDeviceInfo]Error: m_bTransferBusy flag set after 5 seconds, continue anyway");
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::GetDeviceInfo] using CMP");
    UINT dt = 0;
    using namespace MbCatalog;
    const UINT current = ReadParameter(modbusId, 0, kRatingsMenu, kRatingsParameter, dt);
    const UINT voltage = ReadParameter(modbusId, 0, kRatingsMenu, kRatingsParameter + 1, dt);
    // A motion module in slot 3 marks the Z variant of the first-family models.
    const int slot3 = ReadParameter(modbusId, 0, SlotMenu(3), kSlotCodeParameter, dt) == kMotionModuleCode ? 3 : 0;
    const UINT model = static_cast<UINT>(
        ProductIdForMotionSlot(static_cast<int>(m_modelLookup.LookupPID(voltage, current)), slot3));
    // This is the full search, priority check included, and it may throw. It runs before the
    // DevInfo is allocated, so nothing needs freeing then.
    const UINT motionSlot = FindXol4SlotForDevice(modbusId, 1);
    auto* info = new DevInfo(kRkProductGroup, kRkProductSubGroup, static_cast<WORD>(model),
                             motionSlot ? kMotionModuleOption : 0, 0, 0);
    info->m_nAddress = modbusId;
    if (motionSlot) {
        try {
            // The module's menu is 14 plus its slot, so slot 2 is read at 16.51. This read can
            // throw while info is held by a raw pointer, hence the delete before passing the
            // exception on.
            info->SetInterfaceRevOption(static_cast<WORD>(ReadParameter(modbusId, 0, static_cast<BYTE>(14 + motionSlot), 51, dt)));
        } catch (...) {
            delete info;
            throw;
        }
        info->SetInterfaceRevBase(11);
    }
    return info;
}
