// The location of a Modbus request: register group, start register (from
// 1), count; one register is two bytes wide.
#pragma once
#include "commhub/ProtocolDataItem.h"
#include "datacell/AtomTypes.h"

class ModbusDesc;

class ModbusDataItem : public ProtocolDataItem {
    CALDX_DECLARE_DYNAMIC(ModbusDataItem)

public:
    ModbusDataItem();
    ModbusDataItem(std::string name, int32_t start, int32_t count, FUNCTION_GROUP group);
    explicit ModbusDataItem(const ModbusDesc& desc);
    ModbusDataItem(const ModbusDataItem& other) = default;
    ModbusDataItem& operator=(const ModbusDataItem& other) = default;
    ModbusDataItem& operator=(const CopyItem& other) override;

    std::unique_ptr<CopyItem> NewItem() const override;
    // start = the lower start; count = highest end - new start + 1.
    void Combine(const ProtocolDataItem& other) override;
    // Holding or input registers of the same group and time-out, spanning at
    // most 101 registers, either overlapping (then overlapAllowed decides) or
    // with a hole of at most gap registers.
    BOOL Compare(const ProtocolDataItem& other, int gap, BOOL overlapAllowed) const override;
    BOOL IsWriteable() const override;
    BOOL ValidateType(const Atom& atom) const override;

    FUNCTION_GROUP m_group = FG_HOLDING_REGISTER;
};
