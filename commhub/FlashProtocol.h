// The engine the server creates for the protocol "Modbus": the Modbus RTU
// master with the device boot-loader flash handshakes and the block stream
// on top.
//
// Flash items name their register by key; the engine's dictionary, loaded
// for the device's programming revision and type, supplies the location.
// A single-device handshake writes the item, waits while the boot loader is
// busy (at most the busy limit) and reads its flash status; the broadcast
// form writes to every device at once and then walks the devices of its
// flash device list, each ending with a status of its own. The devices'
// diagnostic counters (function 8) confirm afterwards that every broadcast
// arrived.
//
// Streams: STREAM_INIT opens the block stream of one device, STREAM items
// then go out one block each; the device's answer may take several blocks,
// each reaching the clients as it comes (the last with stream-complete set).
#pragma once
#include "commhub/FlashDictionary.h"
#include "commhub/FshDevInfo.h"
#include "commhub/Modbus.h"

#include <array>
#include <list>

class FlashProtocol : public Modbus {
public:
    static constexpr DWORD kBusyLimitMs = 15000;
    // Stream numbering is kept for every address a setting can name.
    static constexpr DWORD kMaxStreamAddress = kMaxAddress;

    explicit FlashProtocol(SerialDevice::SetupRunner setup = SerialDevice::DefaultSetupRunner(),
                           DWORD busyLimitMs = kBusyLimitMs);
    ~FlashProtocol() override;

    void SetFshProgrammingRev(WORD revision, WORD deviceType) override;
    // The register count of the flash data block (key 5).
    void SetFshSectorSize(WORD count) override;
    void QueueRequest(std::unique_ptr<MsgItem> item, const AddressArray& addresses) override;
    BOOL IsValidPacket(Packet& request, Packet& response) override;
    std::unique_ptr<ProtocolItem> DecodeResponse(const Packet& response) override;
    BOOL IsCompletePacket(const BYTE* bytes, int count, int32_t& status) override;
    // Copies the status of the engine's record of each listed device into
    // it (FshDevInfo objects); a device the engine has no record of gets 22.
    void GetBroadcastDevices(std::list<CObject*>& devices) override;
    BOOL BuildPacket(const ProtocolItem& item, BYTE slave, Packet& packet) override;

    const FlashDictionary& GetDictionary() const { return m_dictionary; }
    BOOL IsDictionaryLoaded() const { return m_bDictionaryLoaded; }
    const std::list<FshDevInfo>& GetFlashDevices() const { return m_flashDevices; }
    // The stream numbers of a device: its host sequence (0: no stream open)
    // and acknowledged sequence; 0 for addresses beyond the tables.
    BYTE GetHostSequence(DWORD address) const { return address <= kMaxStreamAddress ? m_hostSeq[address] : 0; }
    BYTE GetAckSequence(DWORD address) const { return address <= kMaxStreamAddress ? m_ackSeq[address] : 0; }

protected:
    void RunMode() override;
    BOOL RouteFlashOrStream() override;

private:
    void ProcessNormalFlash();
    void ProcessNormalFlashOld();
    void ProcessNormalFlashNew();
    void ProcessClearDiagCounts();
    void ProcessQueryDiagCounts();
    void ProcessBroadcastFlash();
    void ProcessBroadcastFlashOld();
    void ProcessBroadcastFlashNew();
    void ProcessStream();

    // The programming revision decides the handshake: 1 and 2 poll the
    // command register while busy, 3 and later the status register.
    bool IsNewHandshake() const { return m_dictionary.GetRevision() >= 3; }
    // A read of a flash key (function 3) or the command write (function 6)
    // into the current packet; FALSE when the key is not loaded.
    BOOL BuildKeyRead(int16_t key, BYTE slave);
    BOOL BuildCommandWrite(BYTE slave, WORD command, BOOL responseRequired);
    // The first register value of a valid function 3 reply.
    static WORD FirstRegister(const Packet& response);
    bool BusyTooLong() const;
    // Adds one message to the counts of every flash device, or of one.
    void CountForAll();
    void CountFor(FshDevInfo& device);
    // The next flash device in good standing after the walk position (from
    // the start when restart); end() when none is left.
    std::list<FshDevInfo>::iterator NextGoodDevice(bool restart);
    bool HasGoodDevice() const;
    // Sub-state 0 of the single-device handshake: takes the head item and
    // builds its write; false when there is nothing to send (answered or
    // handed back to normal mode).
    bool TakeFlashItem();
    // The walk devices: builds the request for the device at the walk position.
    void BuildForDevice(const std::vector<BYTE>& body);
    // The current item takes the reply's data and is answered with status 0.
    void AnswerWithData(const Packet& response);
    // Sub-states 0 to 2 of both single-device handshakes, the item's own
    // write: TRUE once its reply is valid (the caller takes the next step).
    bool FirstWriteDone(std::unique_ptr<Packet>& reply);
    // The reply step of a single-device handshake: TRUE once the reply to
    // the current packet is in and valid (the caller takes the next step).
    // An invalid reply sends the packet again from sub-state resend while
    // retries remain; after the last one the item ends with spent(status).
    bool ValidReply(std::unique_ptr<Packet>& reply, int16_t resend, void (Modbus::*spent)(int32_t) = &FlashProtocol::AnswerCurrent);
    // Sub-states 0 to 2 of both broadcast handshakes, the item's write to
    // every device: TRUE once it has gone out.
    bool BroadcastWriteDone(std::unique_ptr<Packet>& reply);
    // The next step of a single-device handshake reads a key (sub-state
    // next); FALSE, with the item answered, when the key is not loaded.
    bool NextKeyRead(int16_t key, int16_t next);
    // Sends the broadcast in the current packet, counted for every flash
    // device; the sub-state then reads its completion (status 0 or the item
    // fails with status 10).
    void SendBroadcast(int16_t next);
    bool BroadcastSent(std::unique_ptr<Packet>& reply);
    // Sub-state 0 of the broadcast handshake: the head item's write to
    // address 0; false when nothing is sent.
    bool TakeBroadcastFlashItem();
    // The device at the walk position ends with a status; the walk moves on.
    void FailDevice(int32_t status);
    // Sends the current packet to the device at the walk position and counts it.
    bool SendToDevice(int16_t next);
    // An invalid reply from the device at the walk position: a time-out is
    // counted; TRUE when the request goes again (sub-state resend), FALSE
    // when the device failed for good (its status set, the walk moved on).
    bool RetryDevice(const Packet& reply, int16_t resend);
    // The status read of the next device of the walk (sub-state next); when
    // none is left the item is answered with status 0.
    void ReadNextDeviceStatus(int16_t next);
    // The reply to a device's status read: a valid reply moves the walk on
    // when the write succeeded and ends the device with its status when it
    // failed; an invalid one is sent again (sub-state resend) while retries
    // remain. With waitWhileBusy a device that is still busy is asked again
    // (sub-state resend) until it has been busy too long, and then fails as
    // busy. Sub-state done once the device is settled.
    void ReadDeviceStatus(int16_t resend, int16_t done, bool waitWhileBusy);
    BYTE CurrentSlave() const { return m_pCurrent ? static_cast<BYTE>(m_pCurrent->GetAddress(0)) : 0; }

    FlashDictionary m_dictionary;
    BOOL m_bDictionaryLoaded = FALSE;
    std::list<FshDevInfo> m_flashDevices;
    std::list<FshDevInfo>::iterator m_flashDev;
    DWORD m_nBusyLimit;
    DWORD m_nStartTime = 0;
    std::array<BYTE, kMaxStreamAddress + 1> m_hostSeq{};
    std::array<BYTE, kMaxStreamAddress + 1> m_ackSeq{};
};
