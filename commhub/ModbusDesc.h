// A named Modbus location built from a five-digit address: 0-9999 coils,
// 10000-19999 input status, 30000-39999 input registers, 40000-49999 and
// 90000-99999 holding registers; any other address has no group (4).
#pragma once
#include "datacell/AtomTypes.h"
#include "platform/archive.h"

#include <string>

class ModbusDesc : public CObject {
    CALDX_DECLARE_DYNAMIC(ModbusDesc)

public:
    ModbusDesc(std::string name, DWORD address, int32_t count);

    std::string m_strName;
    DWORD m_nRegister;
    int32_t m_nCount;
    FUNCTION_GROUP m_group;
};

// The group of a five-digit address, rewriting the address to the register
// number. Addresses in none of the five ranges give FG_NONE and stay as they are.
FUNCTION_GROUP GetGroup(DWORD* address);
