// The packed tables in which fieldbus maps keep their assignments in the
// device registry: big-endian 16-bit words, each entry a fixed head followed
// by the variable's registry address at the registry depth (4 or 5 ids),
// padded with zero ids after the first zero.
//
// Tables come from project files and devices: every decoder checks the
// entry count and length before it reads, and a table it cannot read is
// reported as corrupt, never divided by zero or read past its end.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldbus {

using RegAddress = std::array<RegistryIdType, 5>;

// Registry addresses are 4 ids deep up to interface revision 7, else 5.
inline bool IsKnownDepth(unsigned depth) { return depth == 4 || depth == 5; }

// Appends depth ids as words; ids after the first 0 are written as 0.
void AppendAddress(CByteArray& out, const RegAddress& address, unsigned depth);
// Reads depth ids at `at` (the caller checked the length); ids after the
// first 0 are taken as 0 and ids past depth are 0.
RegAddress ReadAddress(const CByteArray& bytes, size_t at, unsigned depth);

// The Modbus map's table: Modbus address, count of addresses, registry address.
struct ModbusTableEntry {
    uint16_t address = 0;
    uint16_t count = 0;
    RegAddress variable{};
};
constexpr size_t ModbusEntryLength(unsigned depth) { return 4 + 2 * size_t{depth}; }
void AppendModbusEntry(CByteArray& out, const ModbusTableEntry& entry, unsigned depth);
// Decodes a table of `count` entries. An empty table with any count is an
// empty map. A non-empty table needs count > 0, a length that count divides
// and an entry length of a known depth; otherwise false and error says why.
bool DecodeModbusTable(const CByteArray& bytes, int64_t count, std::vector<ModbusTableEntry>& entries,
                       unsigned& storedDepth, std::string& error);

// A drive-menu table: parameter within the menu, menu number (+0x80 below
// menu 70 when the assignment is not read/write), registry address.
struct MenuTableEntry {
    uint16_t parameter = 0;  // menu * 100 + parameter within the menu
    int readWrite = 1;
    RegAddress variable{};
};
constexpr size_t MenuEntryLength(unsigned depth) { return 2 + 2 * size_t{depth}; }
void AppendMenuEntry(CByteArray& out, const MenuTableEntry& entry, unsigned depth);
// Menu tables carry no depth: it is taken from the length, the current depth
// first when its entry length divides the table, else the other known depth.
// A table that no known entry length divides is corrupt (false, error).
bool DecodeMenuTable(const CByteArray& bytes, unsigned currentDepth, std::vector<MenuTableEntry>& entries,
                     unsigned& storedDepth, std::string& error);

}  // namespace fieldbus
