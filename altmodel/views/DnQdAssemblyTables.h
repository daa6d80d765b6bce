// The DeviceNet assembly blocks of the register-mapped drives, read from the
// data compiled into the library (data/assembly_blocks.txt): one table per
// master-receive type (0 PreDef, 1 UserDef, 2 Index Type, 3 Position
// Control) and master-send type (the same and 4 No Operation).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qd {

struct AssemblyRecord {
    std::string caption;
    uint16_t level = 0;     // 0 header, 1 word, 2 bit or field of the word above
    uint16_t word = 0;      // 0-3
    uint16_t firstBit = 0;  // the field's value is (word >> firstBit) & mask
    uint16_t mask = 0;
    int32_t kind = 0;       // 0 bit, 1 DeviceNet bit feeding input functions, 2 fed by output functions,
                            // 5 code field, 6 word or bit group, 7 header
    uint16_t dnBit = 0;     // kinds 1 and 2
    int32_t direction = 0;  // 1 the block the master receives, 0 the block it sends
    int32_t codeTable = 0;  // kind 5: 1 command, 2 response, 3 output word select, 4 input word select
};

// Table numbers: master-receive type t is table t (0-3), master-send type t
// is table 4 + t (4-8).
constexpr int kReceiveTables = 4;
constexpr int kSendTables = 5;
int AssemblyTableNumber(int direction, int type);  // -1 outside the tables
const std::vector<AssemblyRecord>* AssemblyTable(int table);

// The meaning of a code field's value; "Reserved" for a value not listed,
// empty for a code table outside 1-4.
std::string AssemblyCodeText(int codeTable, uint16_t value);

}  // namespace qd
