// The broadcast mode of the engine: a broadcast gets no reply, so its
// receipt is confirmed with the devices' bus message counters (function 8:
// sub-function 10 clears them, 14 returns the count).
#include "commhub/CRC16.h"
#include "commhub/CommText.h"
#include "commhub/Modbus.h"
#include "drivelink/DisconnectException.h"

namespace {

const std::vector<BYTE> kClearCounters{8, 0x00, 0x0A, 0x00, 0x00};
const std::vector<BYTE> kMessageCount{8, 0x00, 0x0E, 0x00, 0x00};

// Joins reply bytes 4 and 5, high byte first: 0x01 and 0x02 give 258. A reply shorter than 6 bytes
// gives -1, which no expected count equals.
int MessageCount(const Packet& reply) {
    if (reply.GetSize() < 6) return -1;
    return (reply.GetBuffer()[4] << 8) | reply.GetBuffer()[5];
}

std::string StatusText(int32_t status) {
    std::string text;
    ModbusTranslateResultToString(status, text);
    return text;
}

}  // namespace

// Advances the broadcast sequence by one step per call, with m_nSubPath holding the place. Steps 0
// to 4 clear the counters and check that every found device counts 1, steps 5 to 7 send the
// broadcasts at the head of the work list, steps 8 to 10 read the counts again, and step 11
// answers the items. A return that leaves m_nSubPath alone repeats the step on the next call, as
// when the port is busy or no reply is there yet.
void Modbus::ProcessBroadcast() {
    const int retries = 3 + m_nExtraRetries;
    switch (m_nSubPath) {
    case 0:
        m_failedDevices.clear();
        if (m_foundDevices.empty()) {
            // Nothing can confirm the receipt: every broadcast is answered
            // as failed rather than left waiting.
            for (auto it = m_work.begin(); it != m_work.end();) {
                if ((*it)->IsBroadcast()) {
                    auto item = std::move(*it);
                    it = m_work.erase(it);
                    AnswerUnserved(std::move(item), ER_BCAST_FAIL);
                } else {
                    ++it;
                }
            }
            SetMode(kNormal);
            return;
        }
        // Address 0 reaches all devices at once, so a single frame clears every counter and no
        // reply is expected.
        BuildSpecial(0, kClearCounters, 150, retries, FALSE);
        // The packet is built once; while the port is busy only step 1 repeats.
        m_nSubPath = 1;
        [[fallthrough]];
    case 1:
        SendStep(0, 2);
        return;
    case 2: {
        std::unique_ptr<Packet> r;
        if (!ReadResponse(r)) return;
        if (r->m_nStatus != 0) {
            RejectHead(r->m_nStatus, StatusText(r->m_nStatus));
            return;
        }
        // After the clear, the count query is itself the first message a device counts, so the
        // right answer is 1.
        m_nExpectedCount = 1;
        m_nDeviceIndex = 0;
        BuildSpecial(static_cast<BYTE>(m_foundDevices[0]), kMessageCount, 150, retries, TRUE);
        m_nSubPath = 3;
        [[fallthrough]];
    }
    case 3:
        SendStep(m_foundDevices[m_nDeviceIndex], 4);
        return;
    case 4: {
        std::unique_ptr<Packet> r;
        if (!ReadResponse(r)) return;
        DWORD device = m_foundDevices[m_nDeviceIndex];
        if (r->m_nStatus == 0 && IsValidPacket(m_packet, *r)) {
            if (MessageCount(*r) != m_nExpectedCount) {
                RejectHead(ER_BCAST_FAIL, FormatMessageId(14206, std::to_string(device)));
                return;
            }
            // The devices are asked one after another, and no broadcast goes out until the last
            // one has answered 1.
            if (++m_nDeviceIndex < m_foundDevices.size()) {
                BuildSpecial(static_cast<BYTE>(m_foundDevices[m_nDeviceIndex]), kMessageCount, 150, retries, TRUE);
                m_nSubPath = 3;
                return;
            }
            // A std::list iterator keeps its place between ticks even when other items are added
            // or removed.
            m_sendPos = m_work.begin();
            m_nSubPath = 5;
            return;
        }
        // A time-out rejects the head at once, while other bad replies are asked for again as long
        // as Retry() allows it.
        if (r->m_nStatus == ER_TIMEOUT) {
            RejectHead(ER_TIMEOUT, StatusText(ER_TIMEOUT));
        } else if (m_packet.Retry()) {
            m_nSubPath = 3;
        } else {
            RejectHead(r->m_nStatus ? r->m_nStatus : ER_BAD_PACKET, StatusText(r->m_nStatus));
        }
        return;
    }
    case 5:
        // Only the unbroken run of broadcasts at the head is sent. With broadcast, broadcast,
        // read, broadcast in the list, the first two go out and the last one waits behind the
        // read.
        if (m_sendPos == m_work.end() || !(*m_sendPos)->IsBroadcast()) {
            m_nSubPath = 8;
            return;
        }
        if (!BuildPacket(**m_sendPos, 0, m_packet)) {
            // No frame for it: answered at once, never sent.
            auto item = std::move(*m_sendPos);
            m_sendPos = m_work.erase(m_sendPos);
            AnswerUnserved(std::move(item), ER_BAD_PACKET);
            // The sub-state stays 5, so the next call looks at the item that followed the erased
            // one.
            return;
        }
        m_packet.m_bResponseRequired = FALSE;
        m_nSubPath = 6;
        [[fallthrough]];
    case 6:
        if (!SendPacket(0, m_packet)) return;
        // Every broadcast sent raises each device's counter by one: two broadcasts take the
        // expected count from 1 to 3, and the query in step 8 makes it 4.
        ++m_nExpectedCount;
        ++m_nInitiated;
        m_nSubPath = 7;
        return;
    case 7: {
        std::unique_ptr<Packet> r;
        if (!ReadResponse(r)) return;
        if (r->m_nStatus != 0) {
            m_pCurrent = std::move(*m_sendPos);
            m_work.erase(m_sendPos);
            m_pCurrent->SetStatus(r->m_nStatus);
            m_pCurrent->RejectDisconnect(StatusText(r->m_nStatus));
            m_pCurrent.reset();
            SetMode(kNormal);
            return;
        }
        (*m_sendPos)->MarkBcastComplete();
        ++m_sendPos;
        m_nSubPath = 5;
        return;
    }
    case 8:
        ++m_nExpectedCount;  // the count query itself
        m_nDeviceIndex = 0;
        BuildSpecial(static_cast<BYTE>(m_foundDevices[0]), kMessageCount, 150, retries, TRUE);
        m_nSubPath = 9;
        [[fallthrough]];
    case 9:
        SendStep(m_foundDevices[m_nDeviceIndex], 10);
        return;
    case 10: {
        std::unique_ptr<Packet> r;
        if (!ReadResponse(r)) return;
        if (r->m_nStatus == 0 && IsValidPacket(m_packet, *r)) {
            // A wrong count is only noted here, unlike in step 4, so the remaining devices are
            // still asked before step 11 decides.
            if (MessageCount(*r) != m_nExpectedCount)
                m_failedDevices.push_back(static_cast<WORD>(m_foundDevices[m_nDeviceIndex]));
            if (++m_nDeviceIndex < m_foundDevices.size()) {
                BuildSpecial(static_cast<BYTE>(m_foundDevices[m_nDeviceIndex]), kMessageCount, 150, retries, TRUE);
                m_nSubPath = 9;
                return;
            }
            m_nSubPath = 11;
            return;
        }
        if (r->m_nStatus == ER_TIMEOUT) RejectHead(ER_TIMEOUT, StatusText(ER_TIMEOUT));
        else if (m_packet.Retry()) m_nSubPath = 9;
        else RejectHead(r->m_nStatus ? r->m_nStatus : ER_BAD_PACKET, StatusText(r->m_nStatus));
        return;
    }
    case 11:
    default: {
        if (!m_failedDevices.empty()) {
            // A device that missed a broadcast fails the broadcast.
            RejectHead(ER_BCAST_FAIL, FormatMessageId(14206, std::to_string(m_failedDevices.front())));
            return;
        }
        for (auto it = m_work.begin(); it != m_work.end();) {
            // Only items marked in step 7 are answered; the others stay in the work list.
            if ((*it)->IsBcastComplete()) {
                // Moved out first, because the erase would otherwise destroy the item before it is
                // acknowledged.
                auto item = std::move(*it);
                it = m_work.erase(it);
                item->SetStatus(ER_OK);
                item->CreateBuffer(0, nullptr);
                item->Acknowledge();
            } else {
                ++it;
            }
        }
        SetMode(kNormal);
        return;
    }
    }
}
