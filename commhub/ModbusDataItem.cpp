/*
 * Describes a range of Modbus registers and merges two ranges into one. Compare decides whether a
 * merge is allowed, and Combine carries it out without repeating those checks, so Compare has to
 * come first.
 */
#include "commhub/ModbusDataItem.h"

#include "commhub/ModbusDesc.h"
#include "datacell/Atom.h"

#include <algorithm>

CALDX_IMPLEMENT_DYNAMIC(ModbusDataItem, ProtocolDataItem)

ModbusDataItem::ModbusDataItem() { m_nRegisterWidth = 2; }

ModbusDataItem::ModbusDataItem(std::string name, int32_t start, int32_t count, FUNCTION_GROUP group)
    : m_group(group) {
    m_strName = std::move(name);
    m_nStartRegister = start;
    m_nCount = count;
    m_nRegisterWidth = 2;
}

ModbusDataItem::ModbusDataItem(const ModbusDesc& desc)
    : ModbusDataItem(desc.m_strName, static_cast<int32_t>(desc.m_nRegister), desc.m_nCount, desc.m_group) {}

ModbusDataItem& ModbusDataItem::operator=(const CopyItem& other) {
    // The cast selects the typed assignment, so this does not call itself; an item of another type
    // changes nothing.
    if (const auto* item = dynamic_cast<const ModbusDataItem*>(&other)) *this = *item;
    return *this;
}

std::unique_ptr<CopyItem> ModbusDataItem::NewItem() const { return std::make_unique<ModbusDataItem>(*this); }

namespace {

// Ends are start + count - 1 in 16-bit arithmetic, as the wire has them.
uint16_t EndOf(const ProtocolDataItem& item) {
    return static_cast<uint16_t>(item.m_nStartRegister + item.m_nCount - 1);
}

}  // namespace

// Covers both ranges and any hole between them: start 10 count 5 and start 20 count 3 become start
// 10 count 13.
void ModbusDataItem::Combine(const ProtocolDataItem& other) {
    int32_t start = std::min(m_nStartRegister, other.m_nStartRegister);
    int32_t end = std::max<int32_t>(EndOf(*this), EndOf(other));
    m_nStartRegister = start;
    m_nCount = end - start + 1;
}

BOOL ModbusDataItem::Compare(const ProtocolDataItem& other, int gap, BOOL overlapAllowed) const {
    const auto* o = dynamic_cast<const ModbusDataItem*>(&other);
    if (!o) return FALSE;
    // Coils and input status are never merged.
    if (m_group != FG_HOLDING_REGISTER && m_group != FG_INPUT_REGISTER) return FALSE;
    if (m_group != o->m_group || m_nPacketTimeout != o->m_nPacketTimeout) return FALSE;
    int32_t lowStart = std::min(m_nStartRegister, o->m_nStartRegister);
    int32_t highEnd = std::max<int32_t>(EndOf(*this), EndOf(*o));
    // Registers 1 to 101 still pass with a difference of 100; 1 to 102 do not.
    if (highEnd - lowStart > 100) return FALSE;
    const ProtocolDataItem& first = m_nStartRegister <= o->m_nStartRegister ? *this : *o;
    const ProtocolDataItem& second = &first == this ? *o : *this;
    int32_t firstEnd = EndOf(first);
    if (second.m_nStartRegister <= firstEnd) return overlapAllowed ? TRUE : FALSE;
    // The distance is the second start minus the first end: an end of 14 and a start of 20 give 6,
    // and adjacent ranges give 1.
    return second.m_nStartRegister - firstEnd <= gap ? TRUE : FALSE;
}

BOOL ModbusDataItem::IsWriteable() const { return m_group == FG_COIL || m_group == FG_HOLDING_REGISTER; }

BOOL ModbusDataItem::ValidateType(const Atom& atom) const { return atom.ValidateType(m_group); }
