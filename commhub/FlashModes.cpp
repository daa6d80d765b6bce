// The flash modes of the engine: the single-device handshake, the clearing
// and checking of the devices' diagnostic counters, and the broadcast
// handshake with its walk over the flash devices.
#include "commhub/CommText.h"
#include "commhub/FlashProtocol.h"
#include "drivelink/DisconnectException.h"
#include "trace/Utils.h"

namespace {

// A body begins with the function code; BuildForDevice passes the slave address separately.
const std::vector<BYTE> kClearCounters{8, 0x00, 0x0A, 0x00, 0x00};
const std::vector<BYTE> kMessageCount{8, 0x00, 0x0E, 0x00, 0x00};

// Values for the command register (key 4), which the old handshake writes after the item's own
// write.
constexpr WORD kCommandRead = 8;
constexpr WORD kCommandWrite = 2;
constexpr int16_t kStatusKey = 2;
constexpr int16_t kCommandKey = 4;
constexpr int16_t kDataKey = 5;
// At most this much data goes with a write that needs no command.
constexpr int kShortWriteBytes = 8;

// The count is the high byte first: 0x01, 0x2C gives 300. A reply too short to hold it gives -1,
// which can't be a real count and makes the query fail the device.
int MessageCount(const Packet& reply) {
    if (reply.GetSize() < 6) return -1;
    return (reply.GetBuffer()[4] << 8) | reply.GetBuffer()[5];
}

bool IsBusyStatus(int32_t status) { return status == ER_FSH_BUSY || status == ER_FSH_STATUS_ZERO; }

}  // namespace

// The choice follows the dictionary's revision on each call. A failed load leaves revision 0,
// which leads to the old handshake, where TakeFlashItem refuses the item.
void FlashProtocol::ProcessNormalFlash() {
    if (IsNewHandshake()) ProcessNormalFlashNew();
    else ProcessNormalFlashOld();
}

void FlashProtocol::ProcessBroadcastFlash() {
    if (IsNewHandshake()) ProcessBroadcastFlashNew();
    else ProcessBroadcastFlashOld();
}

bool FlashProtocol::TakeFlashItem() {
    if (!TakeHeadIf([](const ProtocolItem& item) { return item.GetCommand() == FSH_READ || item.GetCommand() == FSH_WRITE; }))
        return false;
    // Without the dictionary no handshake register is known.
    if (!m_bDictionaryLoaded || !BuildPacket(*m_pCurrent, CurrentSlave(), m_packet)) {
        AnswerCurrent(ER_BAD_PACKET);
        return false;
    }
    return true;
}

// The data goes into the item before AnswerCurrent, because answering ends the item.
void FlashProtocol::AnswerWithData(const Packet& response) {
    auto decoded = DecodeResponse(response);
    m_pCurrent->CreateBuffer(decoded->GetBufSize(), decoded->GetBuffer());
    AnswerCurrent(ER_OK);
}

bool FlashProtocol::FirstWriteDone(std::unique_ptr<Packet>& r) {
    switch (m_nSubPath) {
    case 0:
        if (!TakeFlashItem()) return false;
        // Set before the first send, so that a send that fails is tried again from sub-state 1
        // without taking another item from the queue.
        m_nSubPath = 1;
        [[fallthrough]];
    case 1:
        if (SendStep(CurrentSlave(), 2)) ++m_nInitiated;
        return false;
    default:
        return ValidReply(r, 1, &FlashProtocol::AnswerOrDrop);
    }
}

// False covers three cases: no reply yet, a resend arranged, or the item ended. The caller just
// returns in each of them, as the sub-state already says what comes next.
bool FlashProtocol::ValidReply(std::unique_ptr<Packet>& r, int16_t resend, void (Modbus::*spent)(int32_t)) {
    if (!ReadResponse(r)) return false;
    if (IsValidPacket(m_packet, *r)) return true;
    if (m_packet.Retry()) m_nSubPath = resend;
    else (this->*spent)(r->m_nStatus);
    return false;
}

// Only builds the request; sub-state next sends it on a later call.
bool FlashProtocol::NextKeyRead(int16_t key, int16_t next) {
    if (!BuildKeyRead(key, CurrentSlave())) {
        AnswerCurrent(ER_BAD_PACKET);
        return false;
    }
    m_nSubPath = next;
    return true;
}

void FlashProtocol::ProcessNormalFlashOld() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0:
    case 1:
    case 2: {
        if (!FirstWriteDone(r)) return;
        // A write of 8 bytes skips the command and polls the command register at once (sub-state
        // 5); one of 10 bytes first writes kCommandWrite (sub-state 3). A read needs its command
        // whatever its size.
        const bool shortWrite = m_pCurrent->GetCommand() == FSH_WRITE && m_pCurrent->GetBufSize() <= kShortWriteBytes;
        const bool built = shortWrite ? BuildKeyRead(kCommandKey, CurrentSlave())
                                      : BuildCommandWrite(CurrentSlave(), m_pCurrent->GetCommand() == FSH_READ ? kCommandRead : kCommandWrite, TRUE);
        if (!built) {
            AnswerCurrent(ER_BAD_PACKET);
            return;
        }
        m_nStartTime = GetSystemTick();
        m_nSubPath = shortWrite ? 5 : 3;
        return;
    }
    case 3:
        SendStep(CurrentSlave(), 4);
        return;
    case 4:
        if (!ValidReply(r, 3)) return;
        // The busy clock starts again here, so the time spent on the command write doesn't count
        // against the busy limit.
        m_nStartTime = GetSystemTick();
        NextKeyRead(kCommandKey, 5);
        return;
    case 5:
        SendStep(CurrentSlave(), 6);
        return;
    case 6:
        if (!ValidReply(r, 5)) return;
        // Zero means the command is finished. A reply too short for a register gives 0xFFFF and so
        // counts as busy, not as done.
        if (FirstRegister(*r) != 0) {
            // The boot loader is still busy.
            if (BusyTooLong()) {
                AnswerCurrent(ER_FSH_DEVICE);
                return;
            }
            // The same packet serves for each poll, so its retries are filled up again; otherwise
            // invalid replies to earlier polls would use up those of later ones.
            m_packet.SetRetries(3 + m_nExtraRetries);
            // Sub-state 5 is set first, so a failed send is repeated on the next call.
            m_nSubPath = 5;
            if (SendPacket(CurrentSlave(), m_packet)) m_nSubPath = 6;
            return;
        }
        NextKeyRead(kStatusKey, 7);
        return;
    case 7:
        SendStep(CurrentSlave(), 8);
        return;
    case 8: {
        if (!ValidReply(r, 7)) return;
        // A code missing from the table becomes ER_FSH_UNKNOWN and ends the item as failed. On
        // success a write is finished, while a read still has to fetch the data block (key 5).
        const int32_t status = m_dictionary.GetErrorCode(FirstRegister(*r));
        if (status != ER_OK) AnswerCurrent(status);
        else if (m_pCurrent->GetCommand() == FSH_READ) NextKeyRead(kDataKey, 9);
        else AnswerWithData(*r);
        return;
    }
    case 9:
        SendStep(CurrentSlave(), 10);
        return;
    case 10:
        if (ValidReply(r, 9)) AnswerWithData(*r);
        return;
    default:
        SetMode(kNormal);
        return;
    }
}

void FlashProtocol::ProcessNormalFlashNew() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0:
    case 1:
    case 2:
        if (!FirstWriteDone(r)) return;
        // The clock starts once the device has accepted the write, so the busy limit covers only
        // the polling of the status register.
        m_nStartTime = GetSystemTick();
        NextKeyRead(kStatusKey, 3);
        return;
    case 3:
        SendStep(CurrentSlave(), 4);
        return;
    case 4: {
        if (!ValidReply(r, 3)) return;
        // With a limit of 15000 ms, a device still busy after 14900 ms is read again with the
        // packet already built; after 15100 ms the item fails with ER_FSH_BUSY. Other failures end
        // it at once.
        const int32_t status = m_dictionary.GetErrorCode(FirstRegister(*r));
        if (status == ER_OK) AnswerWithData(*r);
        else if (!IsBusyStatus(status)) AnswerCurrent(status);
        else if (BusyTooLong()) AnswerCurrent(ER_FSH_BUSY);
        else m_nSubPath = 3;  // read it again on the next tick
        return;
    }
    default:
        SetMode(kNormal);
        return;
    }
}

// The walk position must be on a device, not at end(), so callers test it first.
void FlashProtocol::BuildForDevice(const std::vector<BYTE>& body) {
    BuildSpecial(static_cast<BYTE>(m_flashDev->m_nAddress), body, 150, 3 + m_nExtraRetries, TRUE);
}

void FlashProtocol::ProcessClearDiagCounts() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0:
        if (!TakeHeadIf([](const ProtocolItem& item) { return item.GetCommand() == FSH_CLEAR_DIAG_COUNT; })) return;
        m_flashDev = m_flashDevices.begin();
        if (m_flashDev == m_flashDevices.end()) {
            // No device was found: nothing can be cleared, so nothing is confirmed.
            AnswerCurrent(ER_CLEAR_DIAG);
            return;
        }
        BuildForDevice(kClearCounters);
        m_nSubPath = 1;
        [[fallthrough]];
    case 1:
        // Sent with SendStep, not SendToDevice, which would add this message to the count that the
        // query later compares.
        SendStep(m_flashDev->m_nAddress, 2);
        return;
    case 2:
        if (!ReadResponse(r)) return;
        if (!IsValidPacket(m_packet, *r)) {
            if (m_packet.Retry()) {
                m_nSubPath = 1;
                return;
            }
            // The failed device keeps this status and the walk goes on without it; NextGoodDevice
            // passes over it later. The item itself still ends with ER_OK, so the outcome for one
            // device has to be read from its record.
            m_flashDev->m_nStatus = ER_CLEAR_DIAG;
        }
        if (++m_flashDev == m_flashDevices.end()) {
            AnswerCurrent(ER_OK);
            return;
        }
        BuildForDevice(kClearCounters);
        m_nSubPath = 1;
        return;
    default:
        SetMode(kNormal);
        return;
    }
}

void FlashProtocol::ProcessQueryDiagCounts() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0:
        if (!TakeHeadIf([](const ProtocolItem& item) { return item.GetCommand() == FSH_QUERY_DIAG_COUNT; })) return;
        // Walks the records made for the clearing, which hold the counts of messages sent since;
        // devices that have failed on the way are passed over.
        m_flashDev = NextGoodDevice(true);
        if (m_flashDev == m_flashDevices.end()) {
            // No device left to confirm anything: a failure, never success.
            AnswerCurrent(ER_QUERY_DIAG);
            return;
        }
        BuildForDevice(kMessageCount);
        m_nSubPath = 1;
        [[fallthrough]];
    case 1:
        SendToDevice(2);
        return;
    case 2:
        if (!ReadResponse(r)) return;
        if (IsValidPacket(m_packet, *r)) {
            // With 10 messages sent and 1 timed out, a count of 9 or 10 passes, while 8 means a
            // lost message and 11 one too many. FailDevice moves the walk on by itself, so only
            // the passing case steps to the next device here.
            const int count = MessageCount(*r);
            const long sent = static_cast<long>(m_flashDev->m_nMsgCount);
            // Messages that timed out may or may not have been counted.
            if (count < 0 || count + m_flashDev->m_nTimeoutCount < sent || count > sent) FailDevice(ER_QUERY_DIAG);
            else m_flashDev = NextGoodDevice(false);
        } else if (RetryDevice(*r, 1)) {
            return;
        }
        // The walk has already moved on here, whether the device passed or failed for good, so
        // m_flashDev is the next device to ask or end().
        if (m_flashDev == m_flashDevices.end()) {
            AnswerCurrent(ER_OK);
            return;
        }
        BuildForDevice(kMessageCount);
        m_nSubPath = 1;
        return;
    default:
        SetMode(kNormal);
        return;
    }
}
