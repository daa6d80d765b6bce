#include "zentar/cQdStream.h"

#include "drivelink/DdfUtil.h"
#include "netbus/MbModbus.h"
#include "registry/IRegistryIO.h"
#include "registry/RegistryIds.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

namespace {

constexpr WORD kExceptionIllegalValue = MB_RESULT_EXCEPTION_BASE + 3;
constexpr WORD kGatewayUnavailable = MB_RESULT_EXCEPTION_BASE + 0x0A;
constexpr WORD kGatewayTargetSilent = MB_RESULT_EXCEPTION_BASE + 0x0B;

bool IsLineFailure(WORD result) { return (result != 0 && result < MB_RESULT_EXCEPTION_BASE) || result == kGatewayTargetSilent; }

void PutWord(std::vector<BYTE>& out, WORD w) {
    out.push_back(static_cast<BYTE>(w >> 8));
    out.push_back(static_cast<BYTE>(w & 0xFF));
}

// The registry error code for a device exception reply.
WORD RegistryErrorOf(WORD result) {
    switch (result) {
        case MB_RESULT_EXCEPTION_BASE + 1: return E_selIllegalCommand;
        case MB_RESULT_EXCEPTION_BASE + 2: return E_selObjectNotFound;
        case MB_RESULT_EXCEPTION_BASE + 3: return E_selWriteValueOutOfRange;
        default:
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: Undefined ERR_EXCPTION_CODE code %d", result);
            return E_selObjectNotFound;
    }
}

// The Modbus table an address lies in; None where it names no register.
enum class Table { None, Coils, Inputs, InputRegisters, Holding };
Table TableOf(DWORD address) {
    if (address % 10000 == 0) return Table::None;
    switch (address / 10000) {
        case 0: return Table::Coils;
        case 1: return Table::Inputs;
        case 3: return Table::InputRegisters;
        case 4: return Table::Holding;
        default: return Table::None;
    }
}

}  // namespace

bool cQdStream::cQdStream_Packet::NextWord(WORD& word) {
    if (consumed >= total) return false;
    word = static_cast<WORD>(bytes[position] << 8 | bytes[position + 1]);
    position += 2;
    ++consumed;
    return true;
}

void cQdStream::cQdStream_Packet::Clear() {
    bytes.clear();
    position = requestStart = 0;
    consumed = consumedAtRequestStart = total = 0;
}

cQdStream::cQdStream(std::unique_ptr<CTransportLayer> transport)
    : cBaseStream(std::move(transport)), m_registers(kRegisterWords, 0) {}

cQdStream::~cQdStream() { EndThread(); }

int cQdStream::Purge() {
    {
        std::lock_guard<std::recursive_mutex> lock(_SendLock());
        m_packet.Clear();
    }
    m_in.Clear();
    m_out.Reset();
    _PostPurge();
    return 1;
}

int cQdStream::Unhold() {
    cBaseStream::Unhold();
    if (GetHoldCount() != 0) return 0;
    // The held requests were flushed into the packet record already, so the
    // base flush of an empty out buffer would leave them unanswered.
    bool waiting = false;
    {
        std::lock_guard<std::recursive_mutex> lock(_SendLock());
        waiting = !m_packet.bytes.empty();
    }
    StreamUse use(*this);
    if (waiting && use) OnSend(0, {});
    return 0;
}

int cQdStream::TransmitMsg(const std::vector<BYTE>& packet, int* status) {
    std::lock_guard<std::recursive_mutex> lock(_SendLock());
    m_packet.bytes.insert(m_packet.bytes.end(), packet.begin(), packet.end());
    m_packet.position = 2 * static_cast<size_t>(m_packet.consumed);
    m_packet.total = static_cast<int>(m_packet.bytes.size() / 2);
    m_eLastStatus = STATUS_OK;
    if (m_holdCount > 0) {
        *status = STATUS_OK;
        return *status;
    }
    // A request the drive rejected has its error answer; the requests behind
    // it in the packet go on. A line failure or a request that cannot be
    // read ends the packet.
    auto goesOn = [this] { return m_eLastStatus == STATUS_OK || m_eLastStatus == STATUS_REJECTED; };
    while (m_holdCount == 0 && goesOn() && _ProcessRegistryPacket(m_packet) != 0) {
    }
    *status = static_cast<int16_t>(m_eLastStatus.load() & 0xFFFF);
    m_packet.bytes.erase(m_packet.bytes.begin(), m_packet.bytes.begin() + 2 * m_packet.consumed);
    m_packet.position = m_packet.requestStart = 0;
    m_packet.total = static_cast<int>(m_packet.bytes.size() / 2);
    m_packet.consumed = m_packet.consumedAtRequestStart = 0;
    return *status;
}

std::string cQdStream::_ResultText(WORD result) {
    CTransportLayer::ModbusUse use(*m_pTransport);
    MbModbus* master = m_pTransport->GetModbus();
    return master ? master->ErrorMessage(result) : MbModbus::ResultText(result);
}

int cQdStream::_Refuse(const std::string& message) {
    tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: %s", message.c_str());
    _SetLastStatus(WM_STREAM_SEND, STATUS_MSG_FAILURE, message);
    return 0;
}

WORD cQdStream::_CallWithRetries(const std::function<WORD(MbModbus&)>& call) {
    WORD result = MB_RESULT_PORT_NOT_OPENED;
    for (int left = kMaxTries - 1; left >= 0; --left) {
        {
            CTransportLayer::ModbusUse use(*m_pTransport);
            MbModbus* master = m_pTransport->GetModbus();
            result = master ? call(*master) : static_cast<WORD>(MB_RESULT_PORT_NOT_OPENED);
            m_wrongReply = master && result == MB_RESULT_INVALID_RESPONSE ? master->LastWrongReply() : std::string();
        }
        if (!IsLineFailure(result)) break;
        if (left == 0 || _IsEnding()) {
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Retry Count = %d, Exit with error", 0);
            break;
        }
        tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Retry Count = %d, will try again", left);
    }
    return result;
}

int cQdStream::_ProcessRegistryPacket(cQdStream_Packet& packet) {
    const unsigned connection = _Connection();
    packet.requestStart = packet.position;
    packet.consumedAtRequestStart = packet.consumed;
    auto rewind = [&packet] {
        packet.position = packet.requestStart;
        packet.consumed = packet.consumedAtRequestStart;
        return 0;
    };

    // The path up to the first command word.
    std::vector<WORD> path;
    WORD command = 0;
    for (;;) {
        WORD w = 0;
        if (!packet.NextWord(w)) return rewind();
        if ((w & 0xF000) == 0) {
            command = w;
            break;
        }
        path.push_back(w);
    }
    if (path.empty()) return _Refuse(ddf::Printf("Request command %d without a registry address", command));
    if (path.size() > kMaxPathIds)
        return _Refuse(ddf::Printf("Request address of %zu registry ids, more than %zu", path.size(), kMaxPathIds));

    RegistryIdType address[kMaxPathIds + 1] = {};
    for (size_t i = 0; i < path.size(); ++i) address[i] = path[i];
    DWORD modbusAddress = 0;
    DtaTypeEnum type = DTA_UNKNOWN;
    UINT size = 0;
    IRegistryIO* registry = _RegistryIO();
    if (!registry || registry->GetRegistryAddress(address, modbusAddress, type, size) < 0) {
        const std::string text = ddf::Printf("RID[0x%04x-0x%04x-0x%04x-0x%04x-0x%04x]Cannot find MB address", address[0],
                                             address[1], address[2], address[3], address[4]);
        // A read of a parameter the drive maps to no register carries no data:
        // it gets an error answer and the requests behind it go on, so one
        // such parameter never stalls the poll cycle. A write's data cannot be
        // told apart from the next request without the parameter's size.
        if (!registry || command != RID_Read) return _Refuse(text);
        tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: %s", text.c_str());
        std::vector<BYTE> answer;
        for (WORD w : path) PutWord(answer, w);
        PutWord(answer, static_cast<WORD>(RID_Error));
        PutWord(answer, static_cast<WORD>(E_selObjectNotFound));
        m_in.AppendArray(answer);
        ++m_uiPending;
        registry->SetDataPending();
        return packet.GetRemaining() / 2;
    }

    tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1,
                                   "[cQdStream::_ProcessRegistryPacket] RID[0x%04x-0x%04x-0x%04x-0x%04x-0x%04x]MB "
                                   "Addr[%d],Type[%d],Size[%d]",
                                   address[0], address[1], address[2], address[3], address[4], modbusAddress, type, size);
    // Each table of ten thousand addresses counts its registers from 1: an
    // address ending in 0000 names no register (register 0 is address 1).
    const Table table = TableOf(modbusAddress);
    const WORD reg = table == Table::None ? 0 : static_cast<WORD>(modbusAddress % 10000 - 1);
    const size_t words = (size + 1) / 2;
    tqlTraceDlg::PostMsgWithFilter(
        TRACE_COMMS_LEVEL1,
        "[cQdStream::_ProcessRegistryPacket] MB Addr[%d],RID_command[%d],AdjSize[%zu],Adjusted Addr[%d, 0x%04x]",
        modbusAddress, command, words, reg, reg);

    const WORD unit = m_open.deviceId;
    const bool fits = words <= m_registers.size();
    WORD result = 0;
    // The registry error code of a request that did not get its value.
    WORD errorCode = 0;
    std::string op;
    if (command == RID_Write) {
        op = "Write";
        if (packet.total - packet.consumed < static_cast<int>(words)) return rewind();
        for (size_t i = 0; i < words; ++i) {
            WORD w = 0;
            packet.NextWord(w);
            if (i < m_registers.size()) m_registers[i] = w;
        }
        if (!fits) {
            result = kExceptionIllegalValue;  // refused as a device refuses a quantity it cannot take
        } else if (table == Table::Coils) {
            result = _CallWithRetries([&](MbModbus& m) { return m.ForceSingleCoil(unit, reg, m_registers[0]); });
        } else if (table == Table::Holding) {
            if (words == 1)
                result = _CallWithRetries([&](MbModbus& m) { return m.PresetSingleRegister(unit, reg, m_registers[0]); });
            else
                result = _CallWithRetries([&](MbModbus& m) {
                    return m.PresetMultipleRegisters(unit, reg, static_cast<WORD>(words), m_registers);
                });
        } else if (table == Table::None) {
            // Nothing is sent, and the value never reached the device.
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: Write Modbus address %d has no register",
                                 modbusAddress);
            errorCode = E_selObjectNotFound;
        } else {
            // Discrete inputs and input registers are read-only on every device.
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: Write Modbus address %d is read-only",
                                 modbusAddress);
            errorCode = E_selIllegalCommand;
        }
    } else if (command == RID_Read) {
        op = "Read";
        auto readBits = [&](bool inputs) {
            std::vector<BYTE> bits(words, 0);
            WORD r = _CallWithRetries([&](MbModbus& m) {
                return inputs ? m.ReadInputStatus(unit, reg, static_cast<WORD>(words), bits)
                              : m.ReadOutputStatus(unit, reg, static_cast<WORD>(words), bits);
            });
            // One coil or input per word, so a value holds only its own bit.
            for (size_t i = 0; r == 0 && i < words; ++i) m_registers[i] = i < bits.size() ? bits[i] : 0;
            return r;
        };
        auto readRegisters = [&](bool inputs) {
            std::vector<WORD> values(words, 0);
            WORD r = _CallWithRetries([&](MbModbus& m) {
                return inputs ? m.ReadInputRegisters(unit, reg, static_cast<WORD>(words), values)
                              : m.ReadOutputRegisters(unit, reg, static_cast<WORD>(words), values);
            });
            for (size_t i = 0; r == 0 && i < words; ++i) m_registers[i] = i < values.size() ? values[i] : 0;
            return r;
        };
        if (!fits)
            result = kExceptionIllegalValue;
        else if (table == Table::Coils)
            result = readBits(false);
        else if (table == Table::Inputs)
            result = readBits(true);
        else if (table == Table::InputRegisters)
            result = readRegisters(true);
        else if (table == Table::Holding)
            result = readRegisters(false);
        else {
            // No register holds this parameter: the register buffer holds
            // nothing of it, so the answer is an error, not a value.
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: Read Modbus address %d has no register",
                                 modbusAddress);
            errorCode = E_selObjectNotFound;
        }
    } else {
        // The device has nothing to answer another command with.
        errorCode = E_selIllegalCommand;
    }

    if (result != 0) {
        // What the transfer that sent this request tells the user: the
        // device refused it, answered wrongly or was not reached.
        CTransportLayer::StreamFailure failure = CTransportLayer::FailureOfCode(result);
        if (result == kGatewayUnavailable || result == kGatewayTargetSilent) {
            failure = {CTransportLayer::StreamFault::Lost, _ResultText(result)};
        } else if (result > MB_RESULT_EXCEPTION_BASE) {
            if (failure.fault != CTransportLayer::StreamFault::Refused)
                failure = {CTransportLayer::StreamFault::Refused,
                           ddf::Printf("exception %u", static_cast<unsigned>(result & 0xFF))};
        } else if (result == MB_RESULT_INVALID_RESPONSE && !m_wrongReply.empty()) {
            failure.detail = m_wrongReply;
        }
        if (connection == _Connection()) _KeepLinkFailure(failure);
        std::string message;
        auto lineFailure = [&](const std::string& m) {
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: %s", m.c_str());
            _SetLastStatus(WM_STREAM_SEND, STATUS_MSG_FAILURE, m);
            _ReportLineFailure(m, connection);
            errorCode = E_selObjectNotFound;
        };
        if (result == kGatewayUnavailable) {
            lineFailure(ddf::Printf("%s Modbus device (%d) - gateway unavailable.", op.c_str(), unit));
        } else if (result == kGatewayTargetSilent) {
            lineFailure(ddf::Printf("%s Modbus device (%d) - gateway target device failed to respond.", op.c_str(), unit));
        } else if (result >= MB_RESULT_EXCEPTION_BASE) {
            message = ddf::Printf("%s Modbus address %d was rejected by drive: %s", op.c_str(), modbusAddress,
                             _ResultText(result).c_str());
            tqlTraceDlg::PostMsg("[cQdStream::_ProcessRegistryPacket] Error: %s", message.c_str());
            _SetLastStatus(WM_STREAM_SEND, STATUS_REJECTED, message);
            errorCode = RegistryErrorOf(result);
        } else if (result <= MB_RESULT_LOCK && result != 4 && result != 5 && result != 6 && result != 7) {
            lineFailure(ddf::Printf("%s Modbus address %d communications failed with code [%s]", op.c_str(), modbusAddress,
                               _ResultText(result).c_str()));
        } else {
            lineFailure(ddf::Printf("%s Modbus address %d communications failed with unknown code %d", op.c_str(),
                               modbusAddress, result));
        }
    }

    // The answer: path and command as received, then the value or the error.
    std::vector<BYTE> answer;
    for (WORD w : path) PutWord(answer, w);
    if (errorCode != 0) {
        PutWord(answer, static_cast<WORD>(RID_Error));
        PutWord(answer, errorCode);
    } else {
        PutWord(answer, command);
        if (command == RID_Read) {
            std::vector<BYTE> value;
            for (size_t i = 0; i < words; ++i) PutWord(value, m_registers[i]);
            if (type == DTA_BLOB2) {
                PutWord(answer, static_cast<WORD>(value.size()));
                answer.insert(answer.end(), value.begin(), value.end());
            } else if (size == 1) {
                answer.push_back(static_cast<BYTE>(m_registers[0] & 0xFF));
            } else {
                // Exactly the value's size: an odd text length leaves the pad byte out.
                answer.insert(answer.end(), value.begin(), value.begin() + size);
            }
        }
        // A write is acknowledged by the path and the command alone.
    }
    m_in.AppendArray(answer);
    ++m_uiPending;
    if (registry) registry->SetDataPending();
    return packet.GetRemaining() / 2;
}
