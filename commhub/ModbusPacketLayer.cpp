// The engine's packet layer: which frame a request item becomes, when a
// reply is complete, whether it answers its request, and its data.
#include "commhub/Modbus.h"
#include "commhub/ModbusCoilReadPkt.h"
#include "commhub/ModbusCoilWriteMultiplePkt.h"
#include "commhub/ModbusCoilWriteSinglePkt.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusHRegReadPkt.h"
#include "commhub/ModbusHRegWriteMultiplePkt.h"
#include "commhub/ModbusHRegWriteSinglePkt.h"
#include "commhub/ModbusIRegReadPkt.h"
#include "commhub/ModbusIStatReadPkt.h"
#include "commhub/ProgramKeyRegisters.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbModbus.h"
#include "netbus/MbRtuFrame.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

namespace {

// The most a single write frame carries (the byte count is one byte).
constexpr int kMaxWriteRegisters = 123;
// 1968 coils at eight to a byte fill 246 data bytes, as many as 123 registers of two bytes each.
constexpr int kMaxWriteCoils = 1968;

// Traces a request and its reply under one secrecy decision. A read reply carries no register
// address, so its request has to tell whether it holds a program key; a flag on either packet
// hides the data of both.
void DumpPair(const Packet& request, const Packet& response) {
    const BOOL secret = request.m_bSecret || response.m_bSecret || TouchesProgramKey(request.GetBuffer(), request.GetSize());
    for (auto [label, packet] : {std::pair<const char*, const Packet*>{"  Request: ", &request}, {"  Response: ", &response}}) {
        std::string text = label + Packet::HexBytes(packet->GetBuffer(), packet->GetSize(), secret);
        for (size_t i = 0; i < text.size(); i += 100) tqlTraceDlg::PostMsg("     %s", text.substr(i, 100).c_str());
    }
}

}  // namespace

// Sets the status and returns FALSE, so IsValidPacket can end a failed check with one return.
BOOL Modbus::RejectReply(Packet& response, int32_t status, const char* trace, const Packet& request) {
    response.m_nStatus = status;
    tqlTraceDlg::PostMsg("%s", trace);
    DumpPair(request, response);
    return FALSE;
}

// Chooses the frame class from the register group, the command and the amount of data. On FALSE
// the caller's packet is untouched, because each refusal comes before an assignment.
BOOL Modbus::BuildRequestPacket(const ProtocolItem& item, BYTE slave, Packet& packet) {
    const auto* pdi = dynamic_cast<const ModbusDataItem*>(item.GetPDI());
    if (!pdi) return FALSE;
    const COMMAND c = item.GetCommand();
    const bool write = c == MSG_WRITE || (c == FSH_WRITE && pdi->m_group == FG_HOLDING_REGISTER);
    // The buffer holds two bytes per value, for coils as well: 6 bytes are 3 values, and a single
    // byte counts as none.
    const int values = item.GetBufSize() / 2;
    if (write && values == 0) return FALSE;
    switch (pdi->m_group) {
    case FG_COIL:
        // The buffer must cover the coil count: 10 coils need 20 bytes, while 3 coils with 4 bytes
        // (2 values) are refused. Exactly one value takes the single-coil frame, whatever m_nCount
        // says.
        if (c == MSG_READ) packet = ModbusCoilReadPkt(item, slave);
        else if (c == MSG_WRITE && values == 1) packet = ModbusCoilWriteSinglePkt(item, slave);
        else if (c == MSG_WRITE && pdi->m_nCount <= kMaxWriteCoils && pdi->m_nCount <= values)
            packet = ModbusCoilWriteMultiplePkt(item, slave);
        else return FALSE;
        return TRUE;
    case FG_INPUT_STATUS:
        if (c != MSG_READ) return FALSE;
        packet = ModbusIStatReadPkt(item, slave);
        return TRUE;
    case FG_HOLDING_REGISTER:
        // FSH_READ goes out as a single-register write and so needs at least one value. For
        // MSG_WRITE and FSH_WRITE the size decides: 1 value takes the single frame, 2 to 123 the
        // multiple frame, and 124 is refused.
        if (c == MSG_READ) packet = ModbusHRegReadPkt(item, slave);
        else if (c == FSH_READ && values >= 1) packet = ModbusHRegWriteSinglePkt(item, slave);
        else if ((c == MSG_WRITE || c == FSH_WRITE) && values == 1) packet = ModbusHRegWriteSinglePkt(item, slave);
        else if ((c == MSG_WRITE || c == FSH_WRITE) && values <= kMaxWriteRegisters) packet = ModbusHRegWriteMultiplePkt(item, slave);
        else return FALSE;
        return TRUE;
    case FG_INPUT_REGISTER:
        if (c != MSG_READ) return FALSE;
        packet = ModbusIRegReadPkt(item, slave);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL Modbus::BuildPacket(const ProtocolItem& item, BYTE slave, Packet& packet) {
    return BuildRequestPacket(item, slave, packet);
}

// Tells whether the bytes so far form a whole reply. FALSE with status 0 means that more bytes are
// needed or the length can't be told; FALSE with ER_CRC means that the frame is long enough but
// its check failed.
BOOL Modbus::IsCompletePacket(const BYTE* bytes, int count, int32_t& status) {
    status = 0;
    if (count <= 2) return FALSE;
    const size_t length = MbRtuFrame::ReplyLength(bytes, static_cast<size_t>(count));
    // A function whose reply tells no length ends by time-out.
    if (length == 0 || length == MbRtuFrame::kUntold || static_cast<size_t>(count) < length) return FALSE;
    // The check covers the computed length, not count, so extra trailing bytes do not spoil it. A
    // read reply with 4 data bytes is 3 + 4 + 2 = 9 long, and its CRC is taken over the first 7.
    if (MbRtuFrame::CrcOk(bytes, length - 2)) return TRUE;
    status = ER_CRC;
    return FALSE;
}

// Judges a finished reply against its request in a fixed order: transport status, size, exception,
// address and function, length, CRC. Later steps rely on earlier ones; r[2], for example, may be
// read because the size check has passed.
BOOL Modbus::IsValidPacket(Packet& request, Packet& response) {
    if (response.m_nStatus != 0) {
        std::string text;
        ModbusTranslateResultToString(response.m_nStatus, text);
        tqlTraceDlg::PostMsg("[FlashProtocol::IsValidPacket] Pkt Id: %d, Response status not OK, Retries= %d, Status = %d (%s)",
                             static_cast<int>(response.m_nId), request.GetRetries(), response.m_nStatus, text.c_str());
        // A copy is marked secret, so hiding key data in the trace does not change the request's
        // own flag.
        Packet shown = request;
        shown.m_bSecret = shown.m_bSecret || TouchesProgramKey(request.GetBuffer(), request.GetSize());
        tqlTraceDlg::PostMsg("Request: %s", shown.Dump().substr(0, 240).c_str());
        // The full dump waits until a time-out finds no retries left; other failures leave the
        // shorter trace.
        if (response.m_nStatus == ER_TIMEOUT && request.GetRetries() == 0) {
            tqlTraceDlg::PostMsg("[FlashProtocol::IsValidPacket] FYI Packet response timeout is set to: %d milliseconds",
                                 response.m_iPacketTimeout);
            tqlTraceDlg::PostMsg("request packet");
            shown.DumpFullPacket();
            tqlTraceDlg::PostMsg("response packet");
            response.DumpFullPacket();
        }
        return FALSE;
    }
    const int size = response.GetSize();
    if (size <= 2) {
        tqlTraceDlg::PostMsg("[FlashProtocol::IsValidPacket]Bad size (response too small)");
        return FALSE;
    }
    const BYTE* r = response.GetBuffer();
    const BYTE* q = request.GetBuffer();
    // Must come before the function comparison below, which an exception reply would fail: a
    // refused function 3 comes back as 0x83.
    if (r[1] & 0x80) {
        // Only the request's function + 0x80 with a code the protocol
        // defines is the device's exception; anything else is a bad packet.
        if (request.GetSize() < 2 || r[1] != (q[1] | 0x80) || !MbIsDefinedExceptionCode(r[2]))
            return RejectReply(response, ER_BAD_PACKET,
                               "[FlashProtocol::IsValidPacket] bad packet (malformed exception reply)", request);
        const char* what = "unknown";
        if (size > 2 && r[2] == 1) what = "Illegal function";
        else if (size > 2 && r[2] == 2) what = "Illegal data address";
        else if (size > 2 && r[2] == 3) what = "Illegal data value";
        tqlTraceDlg::PostMsg("[FlashProtocol::IsValidPacket] Exception (%s)", what);
        DumpPair(request, response);
        response.m_nStatus = ER_EXCEPTION;
        return FALSE;
    }
    if (request.GetSize() < 2 || r[0] != q[0] || r[1] != q[1])
        return RejectReply(response, ER_BAD_PACKET,
                       "[FlashProtocol::IsValidPacket] bad packet (Request and Response device address/function code do not match)",
                       request);
    const BYTE function = r[1];
    const size_t length = MbRtuFrame::ReplyLength(r, static_cast<size_t>(size));
    if (function >= 1 && function <= 4) {
        if (static_cast<size_t>(size) < length)
            return RejectReply(response, ER_BAD_PACKET,
                           "[FlashProtocol::IsValidPacket] bad packet [func codes 1,2,3,or 4](measured response size does not match it's size count)",
                           request);
        if (MbRtuFrame::CrcOk(r, length - 2)) return TRUE;
        return RejectReply(response, ER_CRC, "[FlashProtocol::IsValidPacket] bad crc", request);
    }
    if (function == 5 || function == 6 || function == 8 || function == 15 || function == 16) {
        if (static_cast<size_t>(size) < length) {
            const char* t = function == 8 ? "[FlashProtocol::IsValidPacket] bad packet [func codes 8](size < 8 )"
                            : function <= 6 ? "[FlashProtocol::IsValidPacket] bad packet [func codes 4,or 6](size < 8)"
                                            : "[FlashProtocol::IsValidPacket] bad packet [func codes 0xf,,or 0x10](size)";
            return RejectReply(response, ER_BAD_PACKET, t, request);
        }
        if (MbRtuFrame::CrcOk(r, length - 2)) return TRUE;
        return RejectReply(response, ER_CRC, "[FlashProtocol::IsValidPacket] bad crc", request);
    }
    return RejectReply(response, ER_BAD_PACKET, "bad packet (modbus function code not supported)", request);
}

// Turns a reply into an item that carries the packet's id, so it can be matched to its request.
// Register data stays in wire byte order, and an empty reply still yields id and status.
std::unique_ptr<ProtocolItem> Modbus::DecodeResponse(const Packet& response) {
    auto item = std::make_unique<ProtocolItem>(0);
    item->SetId(response.m_nId);
    item->SetStatus(response.m_nStatus);
    const int size = response.GetSize();
    if (size <= 0) return item;
    const BYTE* r = response.GetBuffer();
    item->SetAddress({r[0]});
    if (size < 3) return item;
    const BYTE function = r[1];
    // Limits the reply's own byte count to what follows the three header bytes: a count of 10 in a
    // 9-byte frame gives 6.
    const int byteCount = std::min<int>(r[2], size - 3);
    if (function == 1 || function == 2) {
        // One 16-bit value (0 or 1) per bit, lowest bit first, in wire order.
        std::vector<BYTE> values(static_cast<size_t>(byteCount) * 16, 0);
        // The high byte of each value stays 0. A data byte 0x05 gives 00 01, 00 00, 00 01 and five
        // more zero values. Padding bits are decoded too, so 10 coils in 2 bytes make 16 values.
        for (int i = 0; i < byteCount * 8; ++i)
            values[static_cast<size_t>(2 * i + 1)] = static_cast<BYTE>((r[3 + i / 8] >> (i % 8)) & 1);
        item->CreateBuffer(static_cast<int>(values.size()), values.data());
    } else if (function == 3 || function == 4) {
        item->CreateBuffer(byteCount, r + 3);
    }
    return item;
}
