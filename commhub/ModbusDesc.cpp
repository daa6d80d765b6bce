/*
 * Splits a five-digit Modbus address into a register group and the register number within it.
 */
#include "commhub/ModbusDesc.h"

CALDX_IMPLEMENT_DYNAMIC(ModbusDesc, CObject)

FUNCTION_GROUP GetGroup(DWORD* address) {
    struct Range {
        DWORD first, last;
        FUNCTION_GROUP group;
    };
    static constexpr Range kRanges[] = {
        {0, 9999, FG_COIL},
        {10000, 19999, FG_INPUT_STATUS},
        {30000, 39999, FG_INPUT_REGISTER},
        {40000, 49999, FG_HOLDING_REGISTER},
        {90000, 99999, FG_HOLDING_REGISTER},
    };
    for (const auto& r : kRanges) {
        // 40001 becomes holding register 1, while 25000 lies between the ranges and matches none.
        if (*address >= r.first && *address <= r.last) {
            *address -= r.first;
            return r.group;
        }
    }
    return FG_NONE;
}

ModbusDesc::ModbusDesc(std::string name, DWORD address, int32_t count)
    : m_strName(std::move(name)), m_nRegister(address), m_nCount(count) {
    // GetGroup rewrites m_nRegister in place, so the member must hold the address already.
    m_group = GetGroup(&m_nRegister);
}
