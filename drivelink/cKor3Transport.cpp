/*
 * Carries parameter reads and writes and the registry stream of a drive over one Modbus
 * connection. Parameters travel as holding registers (the MB methods) or as CMP messages; both run
 * their exchange through _RunWithRetries, which leaves the verdict on each error code to
 * _RetryPolicy, and report failure by throwing CDisconnectException3. The stream cuts a message
 * into numbered blocks, gathers the reply across continuation blocks and reports failure by return
 * value plus a kept stream fault. Its numbering, m_nBlockId with the flags m_bStreamFresh,
 * m_bStreamInStep and m_bRestartAhead, is shared by all stream calls, so messages and restarts
 * take the transfer lock. A stream message is refused until _ResetStream has set
 * m_bRegistrySupported.
 */
#include "drivelink/cKor3Transport.h"

#include "drivelink/DdfUtil.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/StreamBlock.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace {

// Zero and negative values return at once, so a poll interval of 0 means polling without a wait.
void SleepMs(long ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The warm start of the option module: two fixed stream messages.
const std::vector<BYTE> kWarmStartCommand = {0x50, 0x12, 0x20, 0x0B, 0x00, 0x05, 0x00, 0x01};
const std::vector<BYTE> kWarmStartPoll = {0x50, 0x06, 0x21, 0xB3, 0x00, 0x04};

// Writes the trace line before throwing, so the failure is logged even when a caller swallows the
// exception, as DoesDeviceExist does. The separator changes the trace text alone; the exception
// carries problem, source and solution.
[[noreturn]] void Throw3(const std::string& problem, const char* source, const char* solution,
                         const char* separator = " Error:") {
    tqlTraceDlg::PostMsg("%s%s%s", source, separator, problem.c_str());
    throw CDisconnectException3(problem, source, solution);
}

}  // namespace

cKor3Transport::cKor3Transport() { m_modelLookup.LoadDocument("ostrel.xml"); }

// Decides what follows a failed exchange: true means send again, false means give up. tries is the
// caller's own counter and is changed here. detail is filled only for failures that end the call
// at once; when it stays empty, _RunWithRetries words the failure as exhausted retries.
bool cKor3Transport::_RetryPolicy(WORD code, const std::string& last, int& tries, RetryContext& ctx,
                                  std::string& detail) {
    // For errors worth repeating: the answer depends on the count that _ReportError leaves in
    // tries.
    auto report = [&](const std::string& text, DWORD pause) {
        _ReportError(text, pause, tries);
        return tries > 0;
    };
    // For errors that a repeat would not cure. tries is zeroed before reporting, so the caller's
    // loop ends whatever the count was.
    auto failNow = [&](const std::string& text, DWORD pause, const std::string& failText) {
        tries = 0;
        _ReportError(text, pause, tries);
        detail = failText;
        return false;
    };
    // A socket error is worth another try only if the connection can be brought back, so Recover
    // runs first. When it fails, or there is no connection, the remaining tries are dropped.
    auto socket = [&](const std::string& text, DWORD pause) {
        BOOL recovered = GetModbus() ? GetModbus()->Recover() : FALSE;
        if (recovered) {
            // A free recovery leaves tries untouched: a write that has 4 tries left still has 4
            // after its socket was recovered. The budget is what keeps a socket that fails and
            // recovers over and over from looping forever. Contexts without a budget go through
            // the normal report.
            if (ctx.freeRecoveries && *ctx.freeRecoveries > 0) {
                --*ctx.freeRecoveries;
                // _ReportError is not called on this path, so the text is kept here for the final
                // message should later tries fail too.
                m_strLastReportError = text;
                return true;
            }
            return report(text, pause);
        }
        tries = 0;
        _ReportError(text, pause, tries);
        // Read after _ReportError, so that the detail handed to the caller matches the last
        // reported text.
        detail = m_strLastReportError.Get();
        return false;
    };
    switch (code) {
        case 0: return false;
        case 1: {
            m_strLastReportError = "ERR_TIMEOUT";
            // The pause grows as tries run out: 4 left gives 1, then 11, 21 and 31 for the last
            // one. The min keeps the value positive if a caller ever starts with more than 4.
            _RetryPause(41 - 10 * std::min(tries, 4));
            if (tries > 0) --tries;
            if (ctx.timeoutTrace) ctx.timeoutTrace(tries);
            // Counted only when another try really follows. Four timeouts in a row lower tries to
            // 3, 2, 1 and 0 and add 3 to the counter, not 4.
            if (tries > 0) ++m_nRetriesExecuted;
            return tries > 0;
        }
        case 2: return report("ERR_INV_RESP- [" + last + "]", 10);
        case 3: return report("ERR_CRC- [" + last + "]", 10);
        case 8: return report("ERR_WR_PORT- [" + last + "]", 10);
        case 9: return report("ERR_RD_PORT- [" + last + "]", 10);
        case 10: return report("ERR_NOT_INT- [" + last + "]", 10);
        case 11: return report("ERR_LOCK_TIME_OUT", 10);
        case 1000: return report("ERR_BUFFER_OVERFLOW", 1);
        case 1001: return socket("ERR_SOCKET_ERROR - [" + last + "]" + (GetModbus() ? GetModbus()->WhoAmI() : ""), 200);
        case 1002: return socket("ERR_WR_SOCK_ERROR", 10);
        case 1003: return socket("ERR_RD_SOCK_ERROR", 10);
        case 1004: return failNow("ERR_SOCK_NOT_CONNECTED", 1, "ERR_SOCK_NOT_CONNECTED");
        // Codes from 0x8001 up are Modbus exception codes with 0x8000 added, so the device or
        // gateway did answer. Refusals of the request itself end the call here, while acknowledge,
        // busy and a silent gateway target (5, 6 and 0x0B) are tried again.
        case 0x8001: return failNow("ERR_ILLEGAL_FUNCTION_CODE", 1, "0x8001 ERR_ILLEGAL_FUNCTION_CODE");
        case 0x8002: return failNow("ERR_ILLEGAL_ADDRESS", 1, "0x8002 ERR_ILLEGAL_ADDRESS");
        case 0x8003: return failNow("ERR_ILLEGAL DATA VALUE", 1, "0x8003 ERR_ILLEGAL DATA VALUE");
        case 0x8004: return failNow("ERR_SERVER_FAILURE", 1, "0x8004 ERR_SERVER_FAILURE");
        case 0x8005: return report("ERR_ACK_NO_RESPONSE", 100);
        case 0x8006:
            Handle8006(ctx.caller8006, m_nDeviceId, tries);
            return report("ERR_SERVER_BUSY", ctx.busyPauseMs);
        case 0x800A: return failNow("ERR_GATEWAY_NOT_AVAIL", 1, "0x800A ERR_GATEWAY_NOT_AVAIL");
        case 0x800B: return report("ERR_GATEWAY_TO_PROBLEM", 100);
        // Unknown codes cost one try each and are sent again without a pause; the caller's trace
        // records the code, since m_strLastReportError is not updated here.
        default:
            if (tries > 0) --tries;
            if (ctx.otherTrace) ctx.otherTrace(code, tries);
            if (tries > 0) ++m_nRetriesExecuted;
            return tries > 0;
    }
}

// Runs exchange until it returns 0, the policy gives up or the 4 tries are used. Returns false
// with detail always filled. The exchange is called anew for each try, so it has to clear its own
// output buffers.
bool cKor3Transport::_RunWithRetries(RetryContext& ctx, std::string& detail,
                                     const std::function<void()>& noConnection, const std::function<WORD()>& exchange) {
    int tries = 4;
    while (tries > 0) {
        // Tested again on every round. noConnection has to throw, as the callers' lambdas do: if
        // it returned, the exchange below would use a null connection.
        if (!GetModbus()) {
            m_eLastError = 4;
            noConnection();
        }
        WORD code = exchange();
        // Fetched right after the exchange, before the policy can call Recover on the same
        // connection.
        std::string last = GetModbus()->GetLastErrorMsg();
        if (code == 0) return true;
        if (!_RetryPolicy(code, last, tries, ctx, detail)) break;
    }
    // The policy left no text of its own, so the last reported error is combined with the retry
    // count.
    if (detail.empty())
        detail = ddf::Printf("%s\n - Retries exhausted(total retries executed %d)", m_strLastReportError.Get().c_str(),
                     m_nRetriesExecuted.Get());
    return false;
}

// ----- drive parameters as holding registers -----

UINT cKor3Transport::ReadParameterMB(UINT modbusId, BYTE menu, BYTE parameter, int) {
    // Taken before the first GetModbus() and held to the end of the method, so the connection is
    // covered across all tries.
    ModbusUse use(*this);
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::ReadParameterMB] Read ModbusId.%d, Menu.%d.%d", modbusId,
                                   menu, parameter);
    auto fail = [&](const std::string& detail) {
        Throw3(ddf::Printf("Modbus Protocol, Failed reading Drive Menu.%d.%d\n - %s", menu, parameter, detail.c_str()),
               "[cKor3Transport::ReadParameterMB]", "Check cables and connection, Cycle Power and try again");
    };
    // Menu 0 parameter 0 would give register -1, which becomes 65535 as a WORD, so it is refused
    // before anything is sent.
    if (menu == 0 && parameter == 0) fail("Menu.0.0 is not a drive parameter");
    if (!GetModbus()) {
        m_eLastError = 4;
        fail("Connection is not defined");
    }
    // Each menu takes 100 registers and the register address counts from zero: Menu.1.21 becomes 1
    // * 100 + 21 - 1 = 120. The largest result, 255 * 100 + 255 - 1 = 25754, fits a WORD.
    const WORD reg = static_cast<WORD>(menu * 100 + parameter - 1);
    RetryContext ctx{"ReadParameterMB", 250,
                     [&](int left) {
                         tqlTraceDlg::PostMsgWithFilter(
                             TRACE_MODBUS,
                             "[cKor3Transport::ReadParameterMB]Modbus Protocol, Menu.%d.%d, Timeout. Retries left = %d(total retries executed %d)",
                             menu, parameter, left, m_nRetriesExecuted.Get());
                     },
                     [&](WORD code, int left) {
                         tqlTraceDlg::PostMsg(
                             "[cKor3Transport::ReadParameterMB]Menu.%d.%d failed, Error code(%x) not handled. Retries left = %d(total retries executed %d)",
                             menu, parameter, code, left, m_nRetriesExecuted.Get());
                     }};
    std::string detail;
    // Sized for the single register asked for, so values[0] exists whatever the call does with it.
    std::vector<WORD> values(1, 0);
    if (_RunWithRetries(ctx, detail, [&] { fail("Connection is not defined"); },
                        [&] { return GetModbus()->ReadOutputRegisters(static_cast<WORD>(modbusId), reg, 1, values); }))
        return values[0];
    // fail throws, so the return after it is never reached; it is there because the lambda is not
    // marked as non-returning.
    fail(detail);
    return 0;
}

// Uses the same register mapping and retry path as ReadParameterMB. Success needs only a zero
// result code; the value is not read back.
void cKor3Transport::WriteParameterMB(UINT modbusId, BYTE menu, BYTE parameter, WORD value) {
    ModbusUse use(*this);
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[Kor3Transport::WriteParameterMB] Write ModbusId.%d, Menu.%d.%d=%d",
                                   modbusId, menu, parameter, value);
    auto fail = [&](const std::string& detail) {
        Throw3(ddf::Printf("Modbus Protocol, Failed writing Drive Menu.%d.%d\n - %s", menu, parameter, detail.c_str()),
               "[cKor3Transport::WriteParameterMB]", "Cycle Power and try again");
    };
    if (menu == 0 && parameter == 0) fail("Menu.0.0 is not a drive parameter");
    if (!GetModbus()) {
        m_eLastError = 4;
        fail("Connection is not defined");
    }
    const WORD reg = static_cast<WORD>(menu * 100 + parameter - 1);
    // Writes get a budget of socket recoveries that cost no try, on top of the 4 tries. The
    // context keeps a pointer to this local, so it has to outlive the retry loop. The reads have
    // no such budget.
    int freeRecoveries = kMaxFreeRecoveries;
    RetryContext ctx{"WriteParameterMB", 250,
                     [&](int left) {
                         tqlTraceDlg::PostMsgWithFilter(
                             TRACE_MODBUS,
                             "[cKor3Transport::WriteParameter]Modbus Protocol, Menu.%d.%d, Timeout. Retries left = %d(total retries executed %d)",
                             menu, parameter, left, m_nRetriesExecuted.Get());
                     },
                     [&](WORD code, int left) {
                         tqlTraceDlg::PostMsg(
                             "[cKor3Transport::WriteParameter]Menu.%d.%d, Error code(%x) not handled. Retries left = %d(total retries executed %d)",
                             menu, parameter, code, left, m_nRetriesExecuted.Get());
                     },
                     &freeRecoveries};
    std::string detail;
    if (_RunWithRetries(ctx, detail, [&] { fail("Connection is not defined"); },
                        [&] { return GetModbus()->PresetSingleRegister(static_cast<WORD>(modbusId), reg, value); }))
        return;
    fail(detail);
}

// ----- the CMP channel -----

UINT cKor3Transport::ReadParameter(UINT modbusId, BYTE menu, BYTE parameter, UINT& dataType, int unused) {
    return ReadParameter(modbusId, 0, menu, parameter, dataType, unused);
}

// Sends one CMP read and returns the raw 32-bit value, setting dataType only on success. Both a
// missing answer and a bad one throw; m_bLastFailureWasRefusal tells the two apart afterwards.
UINT cKor3Transport::ReadParameter(UINT modbusId, UINT slot, BYTE menu, BYTE parameter, UINT& dataType, int) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::ReadParameter] Read ModbusId.%d, Slot.%d, Menu.%d.%d",
                                   modbusId, slot, menu, parameter);
    ModbusUse use(*this);
    // Cleared before anything can fail, so a true value left by an earlier read is not taken for
    // this one's outcome.
    m_bLastFailureWasRefusal = false;
    auto fail = [&](const std::string& detail) {
        Throw3(ddf::Printf("CMP protocol, Failed reading Slot%d, Menu.%d.%d\n - %s", slot, menu, parameter, detail.c_str()),
               "[cKor3Transport::ReadParameter]", "Cycle Power and try again");
    };
    if (!GetModbus()) {
        m_eLastError = 4;
        fail("Connection is not defined");
    }
    // Parameter comes before menu in the message: reading slot 0, Menu.11.23 ends in the bytes 23,
    // 11, 0. The 11 bytes here have to match the length given to TxRxMessage below.
    std::vector<BYTE> request = {static_cast<BYTE>(modbusId), 0x40, static_cast<BYTE>(slot), 0, 0x10, 0, 0, 0x01,
                                 parameter, menu, 0};
    RetryContext ctx{"cKor3Transport::ReadParameter", 250,
                     [&](int left) {
                         tqlTraceDlg::PostMsgWithFilter(
                             TRACE_MODBUS,
                             "[cKor3Transport::ReadParameter]CMP Protocol,Slot%d Menu.%d.%d Timeout. Retries left = %d(total retries executed %d)",
                             slot, menu, parameter, left, m_nRetriesExecuted.Get());
                     },
                     [&](WORD code, int left) {
                         tqlTraceDlg::PostMsg(
                             "[cKor3Transport::ReadParameter]CMP Protocol,Menu.%d.%d Error code(%x) not handled. Retries left = %d(total retries executed %d)",
                             menu, parameter, code, left, m_nRetriesExecuted.Get());
                     }};
    std::string detail;
    std::vector<BYTE> reply;
    WORD length = 0;
    if (!_RunWithRetries(ctx, detail, [&] { fail("Connection is not defined"); }, [&] {
            // Reset for every try, so that bytes or a length left by a failed try cannot pass the
            // checks that follow.
            reply.clear();
            length = 0;
            return GetModbus()->TxRxMessage(request, 11, reply, kCmpReplyCapacity, &length);
        }))
        fail(detail);
    // Both the reported length and the bytes actually held are checked, because the code below
    // reads up to index 15. An answer did arrive, so this counts as a refusal rather than a lost
    // connection.
    if (length != 16 || reply.size() < 16) {
        m_eLastError = 4;
        m_bLastFailureWasRefusal = true;
        fail(ddf::Printf("(response of %d chars is not the CMP protocol response of 16)", length));
    }
    // Byte 5 is the CMP status, and 1 is the one value accepted. The others are reported in hex
    // and not retried.
    if (reply[5] != 1) {
        m_eLastError = 4;
        m_bLastFailureWasRefusal = true;
        fail(ddf::Printf("(CMP error code = 0x%x)", reply[5]));
    }
    // Type codes 3 to 8 map to 1 to 6, so 3 gives 1 and 8 gives 6. Anything outside that range
    // gives 0, and the value is still returned.
    dataType = (reply[11] >= 3 && reply[11] <= 8) ? reply[11] - 2u : 0u;
    // The value arrives low byte first: 0x10 0x27 0x00 0x00 gives 0x2710, which is 10000. Widening
    // each byte to UINT before the shift keeps the top byte from running into the sign bit of an
    // int.
    return UINT(reply[12]) | (UINT(reply[13]) << 8) | (UINT(reply[14]) << 16) | (UINT(reply[15]) << 24);
}

void cKor3Transport::WriteParameter(UINT modbusId, BYTE menu, BYTE parameter, UINT value) {
    WriteParameter(modbusId, 0, menu, parameter, value);
}

// Sends one CMP write. Here too an answer with a zero transport code is not enough: the CMP status
// inside it has to be 1 before the method returns normally.
void cKor3Transport::WriteParameter(UINT modbusId, UINT slot, BYTE menu, BYTE parameter, UINT value) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[Kor3Transport::WriteParameter] Write ModbusId.%d, Slot=%d, Menu.%d.%d=%d",
                                   modbusId, slot, menu, parameter, value);
    ModbusUse use(*this);
    const char* source = "[cKor3Transport::WriteParameter]";
    auto noConnection = [&] {
        Throw3(ddf::Printf("CMP Protocol, failed writing Drive Menu.%d.%d - Connection is not defined", menu, parameter), source,
               "Cycle Power and try again", " Error: ");
    };
    if (!GetModbus()) {
        m_eLastError = 4;
        noConnection();
    }
    // The first 11 bytes are laid out as in the read request, apart from 0x11 in place of 0x10 at
    // index 4. The value follows at indexes 12 to 15, low byte first, the same place a read reply
    // has it. All four bytes are sent whatever the parameter's width: 300 goes out as 0x2C 0x01
    // 0x00 0x00.
    std::vector<BYTE> request = {static_cast<BYTE>(modbusId),
                                 0x40,
                                 static_cast<BYTE>(slot),
                                 0,
                                 0x11,
                                 0,
                                 0,
                                 0x01,
                                 parameter,
                                 menu,
                                 0,
                                 2,
                                 static_cast<BYTE>(value),
                                 static_cast<BYTE>(value >> 8),
                                 static_cast<BYTE>(value >> 16),
                                 static_cast<BYTE>(value >> 24)};
    int freeRecoveries = kMaxFreeRecoveries;
    RetryContext ctx{"cKor3Transport::WriteParameter", 250,
                     [&](int left) {
                         tqlTraceDlg::PostMsgWithFilter(
                             TRACE_MODBUS,
                             "[cKor3Transport::WriteParameter]CMP Protocol,Slot%d Menu.%d.%d Timeout. Retries left = %d(total retries executed %d)",
                             slot, menu, parameter, left, m_nRetriesExecuted.Get());
                     },
                     [&](WORD code, int left) {
                         tqlTraceDlg::PostMsg(
                             "[cKor3Transport::WriteParameter]CMP Protocol,Menu.%d.%d Error code(%x) not handled. Retries left = %d(total retries executed %d)",
                             menu, parameter, code, left, m_nRetriesExecuted.Get());
                     },
                     &freeRecoveries};
    std::string detail;
    std::vector<BYTE> reply;
    WORD length = 0;
    auto exchange = [&] {
        reply.clear();
        length = 0;
        WORD code = GetModbus()->TxRxMessage(request, 16, reply, kCmpReplyCapacity, &length);
        // Traces each failed try by name, before the policy decides whether another one follows.
        if (code != 0) tqlTraceDlg::PostMsg("[cKor3Transport::WriteParameter] %s", ResultCodeName(code));
        return code;
    };
    if (!_RunWithRetries(ctx, detail, noConnection, exchange))
        Throw3(ddf::Printf("CMP Protocol,Failed writing Drive Menu.%d.%d\n - %s", menu, parameter, detail.c_str()), source,
               "Cycle Power and try again");
    // Unlike a read, a write needs no value from the reply, so 7 bytes are enough; the minimum
    // also covers the status read at index 5.
    if (length < 7 || reply.size() < 7) {
        m_eLastError = 4;
        Throw3(ddf::Printf("CMP Protocol,Failed writing Drive Menu.%d.%d (echo response of %d chars less that min of 7)", menu,
                   parameter, length),
               source, "Cycle power and try again");
    }
    if (reply[5] != 1) {
        m_eLastError = 4;
        Throw3(ddf::Printf("CMP Protocol,Failed writing Drive Menu.%d.%d\n - (CMP error code = 0x%x)", menu, parameter,
                   reply[5]),
               source, "Cycle Power and try again");
    }
}

// The item is created on the first request and used again for later ones, so GetLastError has
// something to ask only after this has been called.
HRESULT cKor3Transport::RequestReadParameter(BYTE menu, BYTE parameter) {
    if (!m_pCmpItem) m_pCmpItem = new CTransportLayerItem(this);
    return m_pCmpItem->RequestReadParameter(menu, parameter);
}

HRESULT cKor3Transport::GetLastError(CCmpItemStatusEnum& status) const {
    // Without an earlier request there is no status to give: the call fails and leaves the
    // caller's variable unchanged.
    if (!m_pCmpItem) return E_FAIL;
    status = m_pCmpItem->GetLastError();
    return S_OK;
}

// Probes the device with a single CMP read and turns any disconnect exception into a status, so a
// caller looking for devices does not have to catch. m_eLastError doubles as the result, which is
// why it is cleared first.
CTransportLayer::enumStatus cKor3Transport::DoesDeviceExist(UINT modbusId) {
    m_eLastError = 0;
    // Without CMP nothing is sent, so STATUS_OK does not prove that a device answered.
    if (!m_bUseCmp) return STATUS_OK;
    try {
        UINT type = 0;
        ReadParameter(modbusId, 0, 11, 23, type);
    } catch (CDisconnectExceptionBase&) {
        // Whatever the reason (no answer included), the device was not found.
        m_eLastError = STATUS_FAILED;
    }
    return static_cast<enumStatus>(m_eLastError.Get());
}

// ----- registry stream -----

CPoint cKor3Transport::_GetNextBlockID() {
    // x is the number of the block before and y the number of the new one; the header carries
    // both. After a restart m_nBlockId is 0, so the first block goes out with x = 0. Each call
    // uses up a number, even if the block then fails.
    CPoint p;
    p.x = m_nBlockId;
    m_nBlockId = StreamBlock::NextSequence(m_nBlockId);
    p.y = m_nBlockId;
    return p;
}

// Sends one message and appends the device's answer to reply, leaving what the caller had there in
// place. On E_FAIL the reply may hold part of an answer, and m_bStreamInStep can stay false so
// that ResetStreamIdsUnlessInStep restarts the numbering later.
HRESULT cKor3Transport::SendRegistryPacket(const std::vector<BYTE>& message, std::vector<BYTE>& reply) {
    if (!m_bRegistrySupported) {
        m_strLastReportError = "Internal Error: m_bRegistrySupported flag not set";
        return E_FAIL;
    }
    // One use for the whole message: a disconnect waits until it is done.
    ModbusUse use(*this);
    if (!GetModbus()) {
        m_strLastReportError = "Internal Error: Modbus port not defined";
        _KeepStreamFault(StreamFault::Lost, "ERR_COM_CLOSED");
        return E_FAIL;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::SendRegistryPacket]- Enter");
    // Cleared at the start, so a fault found afterwards belongs to this message.
    _KeepStreamFault(StreamFault::None, {});
    // Keeps the blocks of two threads from mixing in one numbering. It has to allow nesting on the
    // same thread: ResetStreamIds already holds it when _ResetStream comes back in here, and so
    // does this method when it resynchronises.
    TransferBusy busy(*this,
                      "[cKor3Transport::SendRegistryPacket]Error: m_bTransferBusy flag set after 5 seconds, still waiting");

    const bool cmp = m_bUseCmp != 0;
    // Data bytes per block, without the header. Block and header together have to stay within 255,
    // because the packet length is passed on as a BYTE.
    const size_t blockSize = cmp ? 80 : 240;
    const size_t header = cmp ? kCmpStreamHeader : StreamBlock::kFrameHeaderSize;
    // Remembered so that a resend can drop only this message's part of the reply.
    const size_t replyStart = reply.size();
    // Declared above the restart label, so the limit holds for the whole message and not for each
    // resend.
    int resyncs = 0;
    const auto blockHeader = [&](CPoint ids, size_t n) {
        std::vector<BYTE> packet;
        if (cmp)
            packet = {static_cast<BYTE>(m_nDeviceId), 0x40, static_cast<BYTE>(m_nCmpSlot), 0, 0x01, 0, 0, 0x50};
        else
            packet = {static_cast<BYTE>(m_nDeviceId), StreamBlock::kFunction};
        // The last four header bytes are status, new block number, previous block number and data
        // size. The code below reaches them as header - 4 to header - 1, for CMP and plain frames
        // alike.
        StreamBlock::AppendHeader(packet, static_cast<BYTE>(ids.y), static_cast<BYTE>(ids.x), n);
        return packet;
    };
    // The restart a connect owes the device, sent ahead of the first block
    // in its round trip.
    std::vector<BYTE> restartAhead;
    // The order of the test matters: during a restart the exchange is skipped and the debt stays.
    // Otherwise the exchange claims it in one step, so just one message carries it.
    if (!m_bInReset && m_bRestartAhead.exchange(false)) {
        tqlTraceDlg::PostMsgWithFilter(
            TRACE_MODBUS, "[cKor3Transport::_ResetStream] Send empty packet with LB=0 to reset the Registry's packet counter sequence");
        // The restart takes the first number after 0 and the message's first block the next one,
        // in the order in which they are sent.
        m_nBlockId = 0;
        restartAhead = blockHeader(_GetNextBlockID(), 0);
        m_nTransferDone += static_cast<DWORD>(header);
    }

restart:
    // first forces one pass for an empty message, which is how _ResetStream sends its header-only
    // packet. For 500 bytes the blocks hold 240, 240 and 20 bytes, or with CMP six times 80 and
    // then 20.
    for (size_t offset = 0, first = 1; first || offset < message.size(); first = 0) {
        CPoint ids = _GetNextBlockID();
        size_t n = std::min(blockSize, message.size() - offset);
        std::vector<BYTE> packet = blockHeader(ids, n);
        // Any block but a restart's own moves the device's numbering on, and
        // until its message has its whole reply the two sides may differ.
        if (!m_bInReset) m_bStreamFresh = false;
        m_bStreamInStep = false;
        packet.insert(packet.end(), message.begin() + offset, message.begin() + offset + n);
        m_nTransferDone += static_cast<DWORD>(n + header);

        DWORD now = GetSystemTick();
        m_dwPacketDelta = now - m_dwPrevPacketTime;
        m_dwLastPacketTime = now;
        // On TCP, _TouchComPriority is called ahead of the first block ever sent and after a gap
        // of 2000 ms or more. It comes before the block goes out, and the delta is then zeroed.
        if (m_eMode == MODE_TCP && (m_dwPacketDelta >= 2000 || m_dwPrevPacketTime == 0)) {
            tqlTraceDlg::PostMsgWithFilter(
                TRACE_CMP,
                "[cKor3Transport::SendRegistryPacket]- 2000 ms timeout(%d ms from last packet sent), call _TouchComPriority",
                m_dwPacketDelta);
            _TouchComPriority(m_nDeviceId);
            m_dwPacketDelta = 0;
        }
        m_dwPrevPacketTime = now;
        tqlTraceDlg::PostMsgWithFilter(TRACE_CMP,
                                       "[cKor3Transport::SendRegistryPacket]Sending packet id=0x%2.2X (at delta time = %d ms)",
                                       ids.y, m_dwPacketDelta);

        // Counted per block, so each block of a long message may have its own run of
        // continuations.
        int continuations = 0;
        // One pass for each packet sent for this block: the block itself, then header-only packets
        // for as long as the device says that more is to come.
        for (;;) {
            HRESULT r = _SendRegistryPacket(packet, static_cast<BYTE>(packet.size()), reply,
                                            restartAhead.empty() ? nullptr : &restartAhead);
            // The restart travels with the first packet only; cleared here, it is not repeated by
            // continuations or by a resend after a resync.
            restartAhead.clear();
            // These three results mean that an answer with a readable header came back. E_FAIL is
            // not counted, even if some bytes arrived.
            if (r == 0 || r == 1000 || r == 1001) ++m_nBlocksAnswered;
            if (r == 0) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::SendRegistryPacket]Packet sent ok");
                break;
            }
            if (r == 1000) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[cKor3Transport::SendRegistryPacket]More data to receive");
                if (++continuations > kMaxContinuations) {
                    m_strLastReportError = "Registry Stream reply never ended";
                    _KeepStreamFault(StreamFault::WrongAnswer, "reply: it never ends");
                    tqlTraceDlg::PostMsg("[cKor3Transport::SendRegistryPacket]Error: more than %d continuation packets",
                                         kMaxContinuations);
                    return E_FAIL;
                }
                // The request for more data is an empty block with numbers of its own. The packet
                // is cut back to its header, so the addressing bytes stay and only status, numbers
                // and size are rewritten.
                CPoint next = _GetNextBlockID();
                packet.resize(header);
                packet[header - 4] = 0;
                packet[header - 3] = static_cast<BYTE>(next.y);
                packet[header - 2] = static_cast<BYTE>(next.x);
                packet[header - 1] = 0;
                continue;
            }
            if (r == 1001) {
                BYTE sent = packet[header - 3];
                // A restart that is itself out of step fails here; without the m_bInReset test it
                // would call _ResetStream again from within itself.
                if (m_bInReset || ++resyncs > kMaxResyncs) {
                    m_strLastReportError = "Registry Stream block out of sync";
                    tqlTraceDlg::PostMsg(
                        "[cKor3Transport::SendRegistryPacket]Error: Registry Stream block out of sync.  sent %d, received %d.",
                        sent, m_nRxBlockId);
                    return E_FAIL;
                }
                if (!_ResetStream()) return E_FAIL;
                tqlTraceDlg::PostMsg(
                    "[cKor3Transport::SendRegistryPacket]Registry Stream block out of sync.  sent %d, received %d.  Resynching\n",
                    sent, m_nRxBlockId);
                // The device may already hold earlier blocks of this message (a
                // reset drops them): send the whole message again from its
                // first block, and drop what its reply had brought so far.
                reply.resize(replyStart);
                goto restart;
            }
            if (r == E_FAIL)
                tqlTraceDlg::PostMsg("[cKor3Transport::SendRegistryPacket]Error: E_FAIL response from _SendRegistryPacket()");
            else
                tqlTraceDlg::PostMsg("[cKor3Transport::SendRegistryPacket]Error: Unexpected response from _SendRegistryPacket()");
            return E_FAIL;
        }
        // Reached only by the break above, when the block's whole reply is in. Every other way out
        // returns or starts the message again.
        offset += n;
    }
    // Set only after the last block has its complete reply. A failure on the way leaves the flag
    // false, which marks the numbering as doubtful.
    m_bStreamInStep = true;
    return S_OK;
}

// Tells whether the restart sent ahead of a block got a proper answer. False does not fail the
// message: the caller uses the result only to judge a missing answer to the block behind it.
bool cKor3Transport::_TakeRestartAnswer(const MbModbus::Ahead& restart) {
    const size_t header = m_bUseCmp ? kCmpStreamHeader : StreamBlock::kFrameHeaderSize;
    const std::vector<BYTE>& answer = restart.response;
    // The length tests stand first because the later ones index into the answer. The restart
    // carried no data, yet the answer's size byte still has to account for its exact length, its
    // end flag has to be set and its numbers have to match those sent.
    const bool taken = restart.result == 0 && restart.actualLength >= header && answer.size() >= header &&
                       restart.actualLength == header + answer[header - 1] && (answer[header - 4] & 0x01) &&
                       StreamBlock::CheckAnswer(restart.query[header - 3], restart.query[header - 2], answer[header - 3],
                                                answer[header - 2]) == StreamBlock::kInStep;
    if (taken) {
        ++m_nBlocksAnswered;
        return true;
    }
    // As after a restart of its own that failed: the block behind it tells
    // whether the device is in step, and an out-of-step answer restarts the
    // numbering again and sends the message anew.
    tqlTraceDlg::PostMsg("[cKor3Transport::_ResetStream] Error: Returning Reset packet failed.");
    return false;
}

void cKor3Transport::_KeepStreamFault(StreamFault fault, std::string detail) {
    m_eStreamFault = static_cast<int>(fault);
    m_strStreamFault = std::move(detail);
}

// Turns a transport result code into a fault and its text, then stores both through the other
// overload.
void cKor3Transport::_KeepStreamFault(WORD code) {
    StreamFailure failure = FailureOfCode(code);
    _KeepStreamFault(failure.fault, std::move(failure.detail));
}

// Sends one block and checks its answer. Returns 0 when the reply is complete, 1000 when more is
// to come, 1001 when the block numbers do not match, otherwise E_FAIL with the stream fault
// usually set. The results 1000 and 1001 share their numbers with the transport codes for buffer
// overflow and socket error, but mean something else here.
HRESULT cKor3Transport::_SendRegistryPacket(std::vector<BYTE>& packet, BYTE length, std::vector<BYTE>& reply,
                                            const std::vector<BYTE>* restartAhead) {
    if (!m_bRegistrySupported) return E_FAIL;
    int tries = 4;
    ModbusUse use(*this);
    if (!GetModbus()) {
        _ReportError("ERR_COM_CLOSED", 1, tries);
        _KeepStreamFault(StreamFault::Lost, "ERR_COM_CLOSED");
        return E_FAIL;
    }
    const size_t header = m_bUseCmp ? kCmpStreamHeader : StreamBlock::kFrameHeaderSize;
    // The block numbers are read and compared at fixed places in the header, so anything shorter
    // is refused.
    if (length < header || packet.size() < header) return E_FAIL;
    const BYTE expected = packet[header - 3];
    // A busy device gets a longer pause here, 1000 against 250 for parameters, and a recovered
    // socket costs a normal try because no free budget is given.
    RetryContext ctx{"cKor3Transport::_SendRegistryPacket", 1000,
                     [&](int left) {
                         tqlTraceDlg::PostMsgWithFilter(
                             TRACE_MODBUS,
                             "[cKor3Transport::_SendRegistryPacket]TCP Timeout. Retries left = %d(total retries executed %d)",
                             left, m_nRetriesExecuted.Get());
                     },
                     [&](WORD code, int left) {
                         tqlTraceDlg::PostMsg(
                             "[cKor3Transport::_SendRegistryPacket]Unknown TCP Error code(%x) not handled. Retries left = %d(total retries executed %d)",
                             code, left, m_nRetriesExecuted.Get());
                     }};
    WORD code = 0;
    std::string detail;
    // Has its own loop instead of _RunWithRetries, since a lost connection ends it without an
    // exception and a full buffer is handled by growing it. Each try sends the same packet with
    // the same block numbers.
    while (tries > 0 && GetModbus()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, " ");
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                       "[cKor3Transport::_SendRegistryPacket] [Status][Id1][Id2][size][data... Sent:");
        _TqlTraceDumpCByteArray(packet, length);
        std::vector<BYTE> buffer;
        WORD got = 0;
        // Restart and block go out in one call, but each has its own answer and result. code
        // speaks for the block alone.
        if (restartAhead) {
            MbModbus::Ahead restart;
            restart.query = *restartAhead;
            restart.responseLength = static_cast<WORD>(m_nRxBufferSize);
            code = GetModbus()->TxRxBehind(restart, packet, length, buffer, static_cast<WORD>(m_nRxBufferSize), &got);
            if (_TakeRestartAnswer(restart) && code != 0) {
                // The device answered the restart but not the block behind
                // it: it may drop what comes before its answer. Its restarts
                // go alone from now on, so that this costs one try only.
                tqlTraceDlg::PostMsg("[cKor3Transport::_SendRegistryPacket] The block sent behind the restart was not answered: restarts go alone from now on");
                m_bNoRestartAhead = true;
            }
            // A further try sends the block alone.
            restartAhead = nullptr;
        } else {
            code = GetModbus()->TxRxMessage(packet, length, buffer, static_cast<WORD>(m_nRxBufferSize), &got);
        }
        std::string last = GetModbus()->GetLastErrorMsg();
        if (code == 0) {
            GetModbus()->ClearRecoverLevel();
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                           "[cKor3Transport::_SendRegistryPacket] [Status][Id1][Id2][size][data... rcv'd:");
            _TqlTraceDumpCByteArray(buffer, got);
            // Has to come before the header bytes are read, and before got - header is computed:
            // that subtraction is unsigned and would wrap for a short answer.
            if (got < header || buffer.size() < got) {
                tqlTraceDlg::PostMsg(
                    "[cKor3Transport::_SendRegistryPacket]TCP: Message lengths do not match!  Header said %d, but received %d bytes\n",
                    static_cast<int>(header), static_cast<int>(got));
                char text[96];
                std::snprintf(text, sizeof text, "size: %d bytes, shorter than a block's header of %d",
                              static_cast<int>(got), static_cast<int>(header));
                _KeepStreamFault(StreamFault::WrongAnswer, text);
                return E_FAIL;
            }
            const BYTE id1 = buffer[header - 3], id2 = buffer[header - 2], size = buffer[header - 1];
            // Kept for the out-of-sync traces in SendRegistryPacket.
            m_nRxBlockId = id1;
            // Checked before the size, so an out-of-step answer leads to a resync and a resend
            // instead of a plain failure.
            if (StreamBlock::CheckAnswer(expected, packet[header - 2], id1, id2) != StreamBlock::kInStep) {
                tqlTraceDlg::PostMsg(
                    "[cKor3Transport::_SendRegistryPacket]TCP: MESSAGE OUT OF SYNC!!!\n--->Expected %2.2X. Got %2.2X, %2.2X\n",
                    expected, id1, id2);
                char text[96];
                std::snprintf(text, sizeof text, "block id: %u and %u to block %u", static_cast<unsigned>(id1),
                              static_cast<unsigned>(id2), static_cast<unsigned>(expected));
                _KeepStreamFault(StreamFault::WrongAnswer, text);
                return 1001;
            }
            // The size byte has to match exactly what came after the header: a size of 20 needs
            // got to be header + 20.
            if (size != got - header) {
                tqlTraceDlg::PostMsg(
                    "[cKor3Transport::_SendRegistryPacket]TCP: Message lengths do not match!  Header said %d, but received %d bytes\n",
                    size, static_cast<int>(got - header));
                char text[96];
                std::snprintf(text, sizeof text, "size: its header says %d bytes, %d came", static_cast<int>(size),
                              static_cast<int>(got - header));
                _KeepStreamFault(StreamFault::WrongAnswer, text);
                return E_FAIL;
            }
            // Data is appended only after all checks have passed, so a rejected block adds nothing
            // to the reply.
            reply.insert(reply.end(), buffer.begin() + header, buffer.begin() + got);
            // Bit 0 of the status byte marks the last block of the reply. Without it the caller
            // asks for the next part.
            return (buffer[header - 4] & 0x01) ? 0 : 1000;
        }
        if (code == 1000) {
            _ReportError("ERR_BUFFER_OVERFLOW", 1, tries);
            // Once the limit is reached, a bigger buffer is no longer tried and the block fails.
            // The size is tested before doubling, so the last step may end above the limit. The
            // new size is a member and stays in force for later blocks.
            if (m_nRxBufferSize >= kMaxRxBufferSize) {
                tries = 0;
                break;
            }
            m_nRxBufferSize *= 2;
            continue;
        }
        if (!_RetryPolicy(code, last, tries, ctx, detail)) break;
    }
    if (code != 0 && tries == 0)
        tqlTraceDlg::PostMsg(
            "[cKor3Transport::_SendRegistryPacket]Error: Invalid transfer of Registry Packet\n - Retries exhausted(total retires executed %d)",
            m_nRetriesExecuted.Get());
    // A connection that went away during the tries is kept as Lost, whatever the last code was.
    if (GetModbus()) _KeepStreamFault(code);
    else _KeepStreamFault(StreamFault::Lost, "ERR_COM_CLOSED");
    return E_FAIL;
}

// Puts the block numbering back to its start, either by sending an empty packet now or, with
// ahead, by leaving the restart to the next message. FALSE means that the packet was sent and
// failed.
BOOL cKor3Transport::_ResetStream(bool ahead) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[cKor3Transport::_ResetStream] Resetting Registry's packet counter sequence");
    m_nBlockId = 0;
    // Set before sending, because SendRegistryPacket refuses to work without it.
    m_bRegistrySupported = 1;
    // Owed ahead of the next block; or sent now, in the place of one owed.
    m_bRestartAhead = ahead;
    if (ahead) {
        // The device takes the restart and the block behind it in order, and
        // no answer of the restart decides what that block is: both sides
        // stand at the start of the numbering from here on.
        m_bStreamFresh = true;
        m_bStreamInStep = true;
        return TRUE;
    }
    // With no connection only the local state is reset; TRUE then does not mean that the device
    // has restarted.
    if (!GetModbus()) return TRUE;
    tqlTraceDlg::PostMsgWithFilter(
        TRACE_MODBUS, "[cKor3Transport::_ResetStream] Send empty packet with LB=0 to reset the Registry's packet counter sequence");
    std::vector<BYTE> empty, reply;
    bool wasInReset = m_bInReset;
    // While this is set, SendRegistryPacket neither sends an owed restart nor resynchronises, and
    // it leaves m_bStreamFresh alone. The old value is put back afterwards, so nested use works.
    m_bInReset = true;
    HRESULT hr = SendRegistryPacket(empty, reply);
    m_bInReset = wasInReset;
    if (hr != S_OK) {
        m_bStreamFresh = false;
        tqlTraceDlg::PostMsg("[cKor3Transport::_ResetStream] Error: Returning Reset packet failed.");
        return FALSE;
    }
    // Set only after the device has answered; the next ordinary block clears it.
    m_bStreamFresh = true;
    return TRUE;
}

// Restarts the numbering unless nothing has been sent since the last restart. A restart still owed
// by _ResetStream(true) also counts as fresh, so the call then returns at once and the restart
// goes out with the next message.
BOOL cKor3Transport::ResetStreamIds() {
    // Decided and sent under the transfer lock, so that no block of another
    // thread's message comes between the test and the restart.
    ModbusUse use(*this);
    if (GetModbus()) {
        TransferBusy busy(*this,
                          "[cKor3Transport::ResetStreamIds]Error: m_bTransferBusy flag set after 5 seconds, still waiting");
        // A restart right behind another, with no block between them on this
        // connection, would only cost the device a round trip: both sides
        // already stand at the start of the numbering.
        if (m_bStreamFresh) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[cKor3Transport::ResetStreamIds] The numbering was just restarted: nothing to send");
            return TRUE;
        }
        m_nBlockId = 0;
        return _ResetStream();
    }
    // Reached without a connection: there is no stream to lock.
    m_nBlockId = 0;
    return _ResetStream();
}

// Weaker than ResetStreamIds: it also skips the restart when messages were exchanged since,
// provided the last one got its whole reply. After a failed or broken-off message it does restart.
BOOL cKor3Transport::ResetStreamIdsUnlessInStep() {
    {
        ModbusUse use(*this);
        if (GetModbus()) {
            TransferBusy busy(
                *this, "[cKor3Transport::ResetStreamIdsUnlessInStep]Error: m_bTransferBusy flag set after 5 seconds, still waiting");
            if (m_bStreamInStep) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                               "[cKor3Transport::ResetStreamIds] The numbering is in step: nothing to send");
                return TRUE;
            }
        }
    }
    // Called outside the inner scope, with the lock released. ResetStreamIds takes the lock itself
    // and tests again, so a restart made by another thread in between is not repeated.
    return ResetStreamIds();
}

// Sends the command, then polls until the module reports that it has started. TRUE means that the
// start was seen, not merely that the command was accepted. A failed exchange ends the wait at
// once.
BOOL cKor3Transport::WarmStart() {
    std::vector<BYTE> reply;
    if (SendRegistryPacket(kWarmStartCommand, reply) != S_OK) {
        tqlTraceDlg::PostMsg("[CTransportLayer::WarmStart] Error: the Warm Start Command failed (%s).",
                             m_strLastReportError.Get().c_str());
        return FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CTransportLayer::WarmStart] Warm Start Command sent.");
    for (int poll = 1; poll <= kWarmStartPolls; ++poll) {
        // Waits before the first poll too, so a full run takes at least kWarmStartPolls times the
        // interval.
        SleepMs(static_cast<long>(m_nWarmStartPollMs));
        std::vector<BYTE> status;
        if (SendRegistryPacket(kWarmStartPoll, status) != S_OK) {
            tqlTraceDlg::PostMsg("[CTransportLayer::WarmStart] Error: poll %d for Axis.Startup failed (%s).", poll,
                                 m_strLastReportError.Get().c_str());
            return FALSE;
        }
        // The size is tested before byte 7 is read. A shorter answer counts as not started yet,
        // and polling goes on.
        if (status.size() > 7 && status[7] != 0) return TRUE;
    }
    tqlTraceDlg::PostMsg("[CTransportLayer::WarmStart] Error: Failed to detect Axis.Startup=1");
    return FALSE;
}
