// The stream mode of the engine: STREAM_INIT opens a device's block stream
// (sequence 1, acknowledged 0), each STREAM item goes out as one block, and
// the device's answer comes back block by block. Each valid answer moves
// both numbers of the device on by one; a request that fails for good
// closes the stream.
#include "commhub/FlashProtocol.h"
#include "commhub/TQLStreamPkt.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/StreamBlock.h"

void FlashProtocol::ProcessStream() {
    std::unique_ptr<Packet> r;
    switch (m_nSubPath) {
    case 0: {
        if (!TakeHeadIf([](const ProtocolItem& item) { return item.GetCommand() == STREAM || item.GetCommand() == STREAM_INIT; }))
            return;
        const COMMAND c = m_pCurrent->GetCommand();
        const DWORD address = m_pCurrent->GetAddress(0);
        if (GetHostSequence(address) == 0) {
            // No stream is open with that device: answered, so no client waits for it.
            AnswerCurrent(ER_STREAM_SEVERE);
            return;
        }
        const BYTE slave = static_cast<BYTE>(address);
        if (c == STREAM_INIT) {
            m_packet = TQLStreamPkt(slave, m_hostSeq[address], m_ackSeq[address]);
        } else {
            if (!TQLStreamPkt::CanCarry(*m_pCurrent)) {
                AnswerCurrent(ER_BAD_PACKET);
                return;
            }
            m_packet = TQLStreamPkt(*m_pCurrent, slave, m_hostSeq[address], m_ackSeq[address]);
            m_packet.SetRetries(3 + m_nExtraRetries);
        }
        m_nSubPath = 1;
        [[fallthrough]];
    }
    case 1:
        if (SendStep(CurrentSlave(), 2)) ++m_nInitiated;
        return;
    case 2: {
        if (!ReadResponse(r)) return;
        const DWORD address = m_pCurrent->GetAddress(0);
        if (IsValidPacket(m_packet, *r)) {
            m_hostSeq[address] = StreamBlock::NextSequence(m_hostSeq[address]);
            m_ackSeq[address] = StreamBlock::NextSequence(m_ackSeq[address]);
            auto decoded = DecodeResponse(*r);
            if (decoded->IsComplete()) {
                m_pCurrent->CreateBuffer(decoded->GetBufSize(), decoded->GetBuffer());
                m_pCurrent->SetComplete(TRUE);
                if (m_bTracing) ++m_nCompleteResponses;
                AnswerCurrent(ER_OK);
                return;
            }
            // A part of the answer: every client gets a copy with this block.
            ProtocolItem part(*m_pCurrent);
            part.CreateBuffer(decoded->GetBufSize(), decoded->GetBuffer());
            part.SetComplete(FALSE);
            part.SetStatus(ER_OK);
            part.Acknowledge();
            m_packet = TQLStreamPkt(static_cast<BYTE>(address), m_hostSeq[address], m_ackSeq[address]);
            m_packet.SetRetries(3 + m_nExtraRetries);
            m_nSubPath = 1;
            return;
        }
        if (m_packet.Retry()) {
            m_nSubPath = 1;
            return;
        }
        if (r->m_nStatus == ER_EXCEPTION) {
            m_pCurrent->SetStatus(ER_EXCEPTION);
            m_pCurrent->CreateBuffer(0, nullptr);
            m_pCurrent->Acknowledge();
            m_pCurrent.reset();
            m_nSubPath = 0;
            return;
        }
        m_hostSeq[address] = 0;
        AnswerOrDrop(r->m_nStatus);
        return;
    }
    default:
        SetMode(kNormal);
        return;
    }
}
