/*
 * Adds flash and block stream handling to the Modbus engine. RouteFlashOrStream sorts the current
 * item by command and addressing, puts it back in the queue and sets a mode; RunMode then advances
 * that mode, whose first step takes the item out again. The flash modes depend on a loaded
 * dictionary for register locations and status codes. Stream frames are checked and decoded here,
 * and other frames go to the Modbus base class.
 */
#include "commhub/FlashProtocol.h"

#include "commhub/CRC16.h"
#include "drivelink/StreamBlock.h"
#include "trace/Utils.h"

namespace {

constexpr int16_t kDataBlockKey = 5;

}  // namespace

// m_flashDevices is declared before m_flashDev, so the list exists when end() is taken; the
// members must keep that order.
FlashProtocol::FlashProtocol(SerialDevice::SetupRunner setup, DWORD busyLimitMs)
    : Modbus(std::move(setup)), m_flashDev(m_flashDevices.end()), m_nBusyLimit(busyLimitMs) {}

FlashProtocol::~FlashProtocol() { m_flashDevices.clear(); }

void FlashProtocol::SetFshProgrammingRev(WORD revision, WORD deviceType) {
    m_bDictionaryLoaded = m_dictionary.Load(revision, deviceType);
}

// Has no effect while key 5 is not loaded, so the programming revision has to be set first, and
// the size set again after a load for another revision or type.
void FlashProtocol::SetFshSectorSize(WORD count) { m_dictionary.SetFshItemSize(kDataBlockKey, count); }

// The location is looked up when the item is queued, from the dictionary as it is then, and must
// be filled in before the item is moved away. An item that brings its own location keeps it, and
// an unknown key leaves it null.
void FlashProtocol::QueueRequest(std::unique_ptr<MsgItem> item, const AddressArray& addresses) {
    if (item && item->IsFshItem() && !item->GetPDI())
        item->SetPDI(m_dictionary.GetItemProtoData(static_cast<int16_t>(item->GetId())));
    Modbus::QueueRequest(std::move(item), addresses);
}

void FlashProtocol::GetBroadcastDevices(std::list<CObject*>& devices) {
    for (CObject* object : devices) {
        auto* wanted = dynamic_cast<FshDevInfo*>(object);
        if (!wanted) continue;
        // Set before the search, so that a device without a record keeps it. Null entries and
        // objects of other types were skipped by the cast.
        wanted->m_nStatus = ER_FSH_UNKNOWN;
        for (const auto& d : m_flashDevices)
            if (d.m_nAddress == wanted->m_nAddress) {
                wanted->m_nStatus = d.m_nStatus;
                break;
            }
    }
}

BOOL FlashProtocol::BuildPacket(const ProtocolItem& item, BYTE slave, Packet& packet) {
    switch (item.GetCommand()) {
    case STREAM:
    case STREAM_INIT:
    case FSH_CLEAR_DIAG_COUNT:
    case FSH_QUERY_DIAG_COUNT:
        return FALSE;  // served by their own modes, never as a plain request
    default:
        return BuildRequestPacket(item, slave, packet);
    }
}

void FlashProtocol::RunMode() {
    switch (m_nPath) {
    case kNormalFlash: ProcessNormalFlash(); break;
    case kClearDiag: ProcessClearDiagCounts(); break;
    case kQueryDiag: ProcessQueryDiagCounts(); break;
    case kBroadcastFlash: ProcessBroadcastFlash(); break;
    case kNormalStream: ProcessStream(); break;
    default: Modbus::RunMode(); break;
    }
}

// TRUE means the item has been dealt with, FALSE that it stays in m_pCurrent for the caller. The
// command and address are copied out first, because item must not be used after PutBack.
BOOL FlashProtocol::RouteFlashOrStream() {
    ProtocolItem& item = *m_pCurrent;
    const COMMAND c = item.GetCommand();
    if (c == MSG_READ || c == MSG_WRITE) return FALSE;
    if (item.IsBroadcast()) {
        switch (c) {
        case FSH_WRITE:
            PutBack();
            SetMode(kBroadcastFlash);
            return TRUE;
        case FSH_CLEAR_DIAG_COUNT:
            PutBack();
            // Clearing the counters starts a new device list from the devices found. The broadcast
            // writes and the query work on this same list, so it must not be rebuilt before the
            // counts are compared.
            m_flashDevices.clear();
            for (DWORD a : m_foundDevices) m_flashDevices.emplace_back(static_cast<WORD>(a));
            // Emptying the list invalidated an iterator to one of its elements, so the walk
            // position is set anew.
            m_flashDev = m_flashDevices.end();
            SetMode(kClearDiag);
            return TRUE;
        case FSH_QUERY_DIAG_COUNT:
            PutBack();
            SetMode(kQueryDiag);
            return TRUE;
        default:
            return FALSE;
        }
    }
    if (item.GetNumAddresses() != 1) return FALSE;
    const DWORD address = item.GetAddress(0);
    switch (c) {
    case FSH_READ:
    case FSH_WRITE:
        PutBack();
        SetMode(kNormalFlash);
        return TRUE;
    case STREAM_INIT:
        if (address > kMaxStreamAddress) {
            // No numbering is kept for it: refused, never written out of bounds.
            AnswerUnserved(std::move(m_pCurrent), ER_BAD_ADDRESS);
            m_nSubPath = 0;
            // TRUE although refused, since the item has been answered and nothing is left to
            // route.
            return TRUE;
        }
        // Only STREAM_INIT resets the numbering; a STREAM item enters below and carries on with
        // the numbers as they stand. A host sequence other than 0 marks the stream as open.
        m_hostSeq[address] = 1;
        m_ackSeq[address] = 0;
        [[fallthrough]];
    case STREAM:
        PutBack();
        SetMode(kNormalStream);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL FlashProtocol::BuildKeyRead(int16_t key, BYTE slave) {
    int32_t start = 0, count = 0;
    if (!m_dictionary.GetAddressRange(key, start, count) || start < 1 || count < 1) return FALSE;
    // The dictionary numbers registers from 1, the wire from 0: register 301 goes out as 300,
    // bytes 0x01 and 0x2C. The test for start below 1 keeps the subtraction from wrapping to
    // 0xFFFF.
    const WORD wire = static_cast<WORD>(start - 1);
    BuildSpecial(slave, {3, static_cast<BYTE>(wire >> 8), static_cast<BYTE>(wire), static_cast<BYTE>(count >> 8), static_cast<BYTE>(count)},
                 150, m_nExtraRetries + 2, TRUE);
    return TRUE;
}

BOOL FlashProtocol::BuildCommandWrite(BYTE slave, WORD command, BOOL responseRequired) {
    int32_t start = 0, count = 0;
    // Only the start is used, as function 6 writes a single register.
    if (!m_dictionary.GetAddressRange(4, start, count) || start < 1) return FALSE;
    const WORD wire = static_cast<WORD>(start - 1);
    BuildSpecial(slave, {6, static_cast<BYTE>(wire >> 8), static_cast<BYTE>(wire), static_cast<BYTE>(command >> 8), static_cast<BYTE>(command)},
                 150, 1, responseRequired);
    return TRUE;
}

WORD FlashProtocol::FirstRegister(const Packet& response) {
    const BYTE* r = response.GetBuffer();
    // Byte 2 is the reply's byte count. A reply of 1, 3, 2, 0x00, 0x05 gives 5; one without a full
    // register gives 0xFFFF, which pollers waiting for zero take as not finished.
    if (response.GetSize() < 5 || r[2] < 2) return 0xFFFF;
    return static_cast<WORD>((r[3] << 8) | r[4]);
}

// Strictly more than the limit: at exactly 15000 ms the default limit is not yet exceeded.
bool FlashProtocol::BusyTooLong() const { return GetSystemTick() - m_nStartTime > m_nBusyLimit; }

// Failed devices are counted too, since a broadcast is addressed to every device.
void FlashProtocol::CountForAll() {
    for (auto& d : m_flashDevices) ++d.m_nMsgCount;
}

void FlashProtocol::CountFor(FshDevInfo& device) { ++device.m_nMsgCount; }

// Returns the position without moving m_flashDev; the caller assigns it. From the first of three
// devices whose second has failed, it gives the third. At end() it stays there, because std::next
// must not step past the end.
std::list<FshDevInfo>::iterator FlashProtocol::NextGoodDevice(bool restart) {
    auto it = restart ? m_flashDevices.begin() : (m_flashDev == m_flashDevices.end() ? m_flashDev : std::next(m_flashDev));
    while (it != m_flashDevices.end() && it->m_nStatus != ER_OK) ++it;
    return it;
}

bool FlashProtocol::HasGoodDevice() const {
    for (const auto& d : m_flashDevices)
        if (d.m_nStatus == ER_OK) return true;
    return false;
}

BOOL FlashProtocol::IsCompletePacket(const BYTE* bytes, int count, int32_t& status) {
    // The length is tested first, so bytes[1] is read only when it has arrived.
    if (count < static_cast<int>(StreamBlock::kFrameHeaderSize) || bytes[1] != StreamBlock::kFunction)
        return Modbus::IsCompletePacket(bytes, count, status);
    status = 0;
    const int length = bytes[5] + static_cast<int>(StreamBlock::kFrameHeaderSize);
    // Two CRC bytes follow the payload: with 20 in bytes[5] the frame needs the header plus 22
    // bytes. FALSE with status 0 means more bytes are needed, FALSE with ER_CRC that the frame is
    // whole but damaged.
    if (count < length + 2) return FALSE;
    if (CheckCRC(bytes, static_cast<WORD>(length))) return TRUE;
    status = ER_CRC;
    return FALSE;
}

BOOL FlashProtocol::IsValidPacket(Packet& request, Packet& response) {
    const BYTE* q = request.GetBuffer();
    const BYTE* r = response.GetBuffer();
    // The request decides whether stream rules apply. A reply with an error status, another
    // address or another function code is left to the base class.
    const bool stream = request.GetSize() >= static_cast<int>(StreamBlock::kFrameHeaderSize) && q[1] == StreamBlock::kFunction;
    if (!stream || response.m_nStatus != 0 || response.GetSize() < 2 || r[0] != q[0] || r[1] != StreamBlock::kFunction)
        return Modbus::IsValidPacket(request, response);
    const int size = response.GetSize();
    if (size < static_cast<int>(StreamBlock::kFrameHeaderSize) + 2)
        return RejectReply(response, ER_BAD_PACKET, "[FlashProtocol::IsValidPacket] bad packet [func codes 0x5A] (size (record length))",
                           request);
    // Both sequence bytes of the request are compared with those of the reply. Being behind by one
    // block is an ordinary bad packet, while a larger gap or a bad sequence is severe.
    switch (StreamBlock::CheckAnswer(q[3], q[4], r[3], r[4])) {
    case StreamBlock::kBadSequence:
        return RejectReply(response, ER_STREAM_SEVERE, "[FlashProtocol::IsValidPacket] bad packet [func codes 0x5A] (Block Sequence)",
                           request);
    case StreamBlock::kMissedByOne:
        return RejectReply(response, ER_BAD_PACKET,
                           "[FlashProtocol::IsValidPacket] bad packet [func codes 0x5A] (current Block Sequence shows response missed by 1)",
                           request);
    case StreamBlock::kMissedByMore:
        return RejectReply(
            response, ER_STREAM_SEVERE,
            "[FlashProtocol::IsValidPacket] bad packet [func codes 0x5A] (current Block Sequence shows response missed by more than 1)",
            request);
    case StreamBlock::kInStep:
        break;
    }
    const int length = r[5] + static_cast<int>(StreamBlock::kFrameHeaderSize);
    // The declared payload and its CRC must fit the reply before CheckCRC reads that far.
    if (size < length + 2)
        return RejectReply(response, ER_BAD_PACKET, "[FlashProtocol::IsValidPacket] bad packet [func codes 0x5A] (size (record length))",
                           request);
    response.m_bCompletePacket = (r[2] & StreamBlock::kLastBlock) ? TRUE : FALSE;
    if (!CheckCRC(r, static_cast<WORD>(length))) return RejectReply(response, ER_CRC, "[FlashProtocol::IsValidPacket] bad crc", request);
    return TRUE;
}

std::unique_ptr<ProtocolItem> FlashProtocol::DecodeResponse(const Packet& response) {
    const BYTE* r = response.GetBuffer();
    if (response.GetSize() < static_cast<int>(StreamBlock::kFrameHeaderSize) || r[1] != StreamBlock::kFunction)
        return Modbus::DecodeResponse(response);
    auto item = std::make_unique<ProtocolItem>(0);
    item->SetId(response.m_nId);
    item->SetStatus(response.m_nStatus);
    item->SetAddress({r[0]});
    // The declared length is limited to the bytes behind the header: if 40 are declared and 30 are
    // there, 30 are copied, so the copy can't run past the reply.
    const int n = std::min<int>(r[5], response.GetSize() - static_cast<int>(StreamBlock::kFrameHeaderSize));
    item->CreateBuffer(n, r + StreamBlock::kFrameHeaderSize);
    item->SetComplete((r[2] & StreamBlock::kLastBlock) ? TRUE : FALSE);
    return item;
}
