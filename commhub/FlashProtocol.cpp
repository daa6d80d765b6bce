#include "commhub/FlashProtocol.h"

namespace {

constexpr int16_t kDataBlockKey = 5;

}  // namespace

FlashProtocol::FlashProtocol(SerialDevice::SetupRunner setup) : Modbus(std::move(setup)) {}

void FlashProtocol::SetFshProgrammingRev(WORD revision, WORD deviceType) {
    m_bDictionaryLoaded = m_dictionary.Load(revision, deviceType);
}

void FlashProtocol::SetFshSectorSize(WORD count) { m_dictionary.SetFshItemSize(kDataBlockKey, count); }

void FlashProtocol::QueueRequest(std::unique_ptr<MsgItem> item, const AddressArray& addresses) {
    if (item && item->IsFshItem() && !item->GetPDI())
        item->SetPDI(m_dictionary.GetItemProtoData(static_cast<int16_t>(item->GetId())));
    Modbus::QueueRequest(std::move(item), addresses);
}
