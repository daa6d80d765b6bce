// The engine the server creates for the protocol "Modbus": the Modbus RTU
// master with the device flash registers on top. Flash items name their
// register by key; the engine's dictionary, loaded for the device's
// programming revision and type, supplies the location.
#pragma once
#include "commhub/FlashDictionary.h"
#include "commhub/Modbus.h"

class FlashProtocol : public Modbus {
public:
    explicit FlashProtocol(SerialDevice::SetupRunner setup = SerialDevice::DefaultSetupRunner());
    ~FlashProtocol() override = default;

    void SetFshProgrammingRev(WORD revision, WORD deviceType) override;
    // The register count of the flash data block (key 5).
    void SetFshSectorSize(WORD count) override;
    void QueueRequest(std::unique_ptr<MsgItem> item, const AddressArray& addresses) override;

    const FlashDictionary& GetDictionary() const { return m_dictionary; }
    BOOL IsDictionaryLoaded() const { return m_bDictionaryLoaded; }

private:
    FlashDictionary m_dictionary;
    BOOL m_bDictionaryLoaded = FALSE;
};
