/*
 * Builds flash-register requests and gives them a Modbus location. An item made from a key has a
 * count and a value array but no location yet; one made from a descriptor takes its register
 * number and its location from the same ModbusDesc, so the two agree.
 */
#include "commhub/FshItem.h"

#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusDesc.h"
#include "datacell/UInt16.h"

#include <algorithm>

CALDX_IMPLEMENT_DYNAMIC(FshItem, MsgItem)

FshItem::FshItem(int16_t key, int32_t count) {
    // The step through WORD prevents sign extension: key -1 gives id 65535, not 4294967295.
    SetId(static_cast<DWORD>(static_cast<WORD>(key)));
    SetCount(count);
    SetAtom(std::make_unique<UInt16>(count, nullptr));
}

FshItem::FshItem(const FshItemStruct& d) : FshItem(d.key, d.size) {
    ModbusDesc desc("", d.address, d.size);
    SetAddress(desc.m_nRegister);
    SetPDI(std::make_unique<ModbusDataItem>(desc));
}

std::unique_ptr<CopyItem> FshItem::NewItem() const { return std::make_unique<FshItem>(*this); }

void FshItem::SetProtocolRange(int32_t count) {
    if (GetPDI()) GetPDI()->m_nCount = count;
}

void FshItem::SetProtocol(DWORD address, int32_t count) {
    // Address 40010 becomes register 10; the item's own address member is left as it was.
    SetPDI(std::make_unique<ModbusDataItem>("", static_cast<int32_t>(address) - 40000, count, FG_HOLDING_REGISTER));
}

void FshItem::SetProtocolAddress(DWORD address) {
    const int32_t count = GetPDI() ? GetPDI()->m_nCount : 1;
    ModbusDesc desc("", address, count);
    SetAddress(desc.m_nRegister);
    SetPDI(std::make_unique<ModbusDataItem>(desc));
}

int FshItem::GetData(WORD* buffer, int count) const {
    const auto* atom = dynamic_cast<const UInt16*>(GetAtom());
    if (!atom || !buffer) return 0;
    const int n = std::min(count, atom->GetArraySize());
    for (int i = 0; i < n; ++i) buffer[i] = atom->GetData(i);
    return n;
}
