// The broadcast flash handshake: the item's write goes to every device at
// once, then each flash device in good standing is asked, one after the
// other, whether it is still busy and how its write ended. One device's
// failure is kept in its own record; only a failed transmission of the
// broadcast itself fails the item. Every broadcast counts as a message for
// every flash device, every addressed message for its device, so that the
// diagnostic counters can be checked afterwards.
#include "commhub/FlashProtocol.h"
#include "trace/Utils.h"

namespace {

constexpr WORD kCommandWrite = 2;
constexpr int16_t kStatusKey = 2;
constexpr int16_t kCommandKey = 4;

bool IsBusyStatus(int32_t status) { return status == ER_FSH_BUSY || status == ER_FSH_STATUS_ZERO; }

}  // namespace

bool FlashProtocol::TakeBroadcastFlashItem() {
    if (!TakeHeadIf([](const ProtocolItem& item) { return item.IsBroadcast() && item.GetCommand() == FSH_WRITE; })) return false;
    if (!HasGoodDevice()) {
        // No device could report how the write ended.
        AnswerCurrent(ER_BCAST_FAIL);
        return false;
    }
    if (!m_bDictionaryLoaded || !BuildPacket(*m_pCurrent, 0, m_packet)) {
        AnswerCurrent(ER_BAD_PACKET);
        return false;
    }
    m_packet.m_bResponseRequired = FALSE;
    return true;
}

void FlashProtocol::FailDevice(int32_t status) {
    m_flashDev->m_nStatus = status;
    m_flashDev = NextGoodDevice(false);
}

bool FlashProtocol::SendToDevice(int16_t next) {
    if (!SendStep(m_flashDev->m_nAddress, next)) return false;
    CountFor(*m_flashDev);
    return true;
}

bool FlashProtocol::RetryDevice(const Packet& reply, int16_t resend) {
    if (reply.m_nStatus == ER_TIMEOUT) ++m_flashDev->m_nTimeoutCount;
    if (m_packet.Retry()) {
        m_nSubPath = resend;
        return true;
    }
    FailDevice(reply.m_nStatus);
    return false;
}

void FlashProtocol::ReadNextDeviceStatus(int16_t next) {
    if (m_flashDev == m_flashDevices.end()) {
        AnswerCurrent(ER_OK);
        return;
    }
    if (!BuildKeyRead(kStatusKey, static_cast<BYTE>(m_flashDev->m_nAddress))) {
        AnswerCurrent(ER_BAD_PACKET);
        return;
    }
    SendToDevice(next);
}

void FlashProtocol::ReadDeviceStatus(int16_t resend, int16_t done, bool waitWhileBusy) {
    std::unique_ptr<Packet> r;
    if (!ReadResponse(r)) return;
    if (IsValidPacket(m_packet, *r)) {
        int32_t status = m_dictionary.GetErrorCode(FirstRegister(*r));
        if (waitWhileBusy && IsBusyStatus(status)) {
            if (!BusyTooLong()) {
                m_nSubPath = resend;  // read it again on the next tick
                return;
            }
            status = ER_FSH_BUSY;
        }
        if (status == ER_OK) m_flashDev = NextGoodDevice(false);
        else FailDevice(status);
    } else if (RetryDevice(*r, resend)) {
        return;
    }
    m_nSubPath = done;
}

bool FlashProtocol::BroadcastWriteDone(std::unique_ptr<Packet>& r) {
    switch (m_nSubPath) {
    case 0:
        if (!TakeBroadcastFlashItem()) return false;
        m_nSubPath = 1;
        [[fallthrough]];
    case 1:
        SendBroadcast(2);
        return false;
    default:
        return BroadcastSent(r);
    }
}

void FlashProtocol::SendBroadcast(int16_t next) {
    if (!SendStep(0, next)) return;
    ++m_nInitiated;
    CountForAll();
}

bool FlashProtocol::BroadcastSent(std::unique_ptr<Packet>& reply) {
    if (!ReadResponse(reply)) return false;
    if (reply->m_nStatus == ER_OK) return true;
    AnswerCurrent(ER_BCAST_FAIL);
    return false;
}

void FlashProtocol::ProcessBroadcastFlashOld() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0:
    case 1:
    case 2:
        if (!BroadcastWriteDone(r)) return;
        if (!BuildCommandWrite(0, kCommandWrite, FALSE)) {
            AnswerCurrent(ER_BAD_PACKET);
            return;
        }
        m_nSubPath = 4;
        [[fallthrough]];
    case 4:
        if (SendStep(0, 5)) CountForAll();
        return;
    case 5:
        if (!BroadcastSent(r)) return;
        m_nStartTime = GetSystemTick();
        m_flashDev = NextGoodDevice(true);
        m_nSubPath = 6;
        [[fallthrough]];
    case 6:
        // First every device's busy register, then every device's status.
        if (m_flashDev == m_flashDevices.end()) {
            m_flashDev = NextGoodDevice(true);
            m_nSubPath = 9;
            return;
        }
        if (!BuildKeyRead(kCommandKey, static_cast<BYTE>(m_flashDev->m_nAddress))) {
            AnswerCurrent(ER_BAD_PACKET);
            return;
        }
        m_nSubPath = 7;
        [[fallthrough]];
    case 7:
        SendToDevice(8);
        return;
    case 8:
        if (!ReadResponse(r)) return;
        if (!IsValidPacket(m_packet, *r)) {
            if (RetryDevice(*r, 7)) return;
        } else if (FirstRegister(*r) != 0) {
            if (!BusyTooLong()) {
                m_packet.SetRetries(3 + m_nExtraRetries);
                m_nSubPath = 7;
                return;
            }
            FailDevice(ER_FSH_DEVICE);
        } else {
            m_flashDev = NextGoodDevice(false);
        }
        m_nStartTime = GetSystemTick();
        m_nSubPath = 6;
        return;
    case 9:
        ReadNextDeviceStatus(11);
        return;
    case 10:
        SendToDevice(11);
        return;
    case 11:
        ReadDeviceStatus(10, 9, false);
        return;
    default:
        SetMode(kNormal);
        return;
    }
}

void FlashProtocol::ProcessBroadcastFlashNew() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0:
    case 1:
    case 2:
        if (!BroadcastWriteDone(r)) return;
        m_nStartTime = GetSystemTick();
        m_flashDev = NextGoodDevice(true);
        m_nSubPath = 3;
        [[fallthrough]];
    case 3:
        ReadNextDeviceStatus(5);
        return;
    case 4:
        SendToDevice(5);
        return;
    case 5:
        ReadDeviceStatus(4, 3, true);
        return;
    default:
        SetMode(kNormal);
        return;
    }
}
