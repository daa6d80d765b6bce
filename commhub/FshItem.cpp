#include "commhub/FshItem.h"

#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusDesc.h"
#include "datacell/UInt16.h"

CALDX_IMPLEMENT_DYNAMIC(FshItem, MsgItem)

FshItem::FshItem(int16_t key, int32_t count) {
    SetId(static_cast<DWORD>(key));
    SetCount(count);
    SetAtom(std::make_unique<UInt16>(count, nullptr));
}

FshItem::FshItem(const FshItemStruct& d) : FshItem(d.key, d.size) {
    ModbusDesc desc("", d.address, d.size);
    SetAddress(desc.m_nRegister);
    SetPDI(std::make_unique<ModbusDataItem>(desc));
}

std::unique_ptr<CopyItem> FshItem::NewItem() const { return std::make_unique<FshItem>(*this); }
