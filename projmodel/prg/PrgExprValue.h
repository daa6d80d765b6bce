// The semantic value of an expression on the parse stack: the parsers keep
// one per stack entry and hand it to the code generator and back.
#pragma once
#include <cstdint>

struct PrgExprValue {
    int32_t position = 0;       // word position where the expression's code begins
    int32_t mantissa = 0;       // of a constant operand
    int32_t decimals = 0;       // of a constant operand (low 16 bits used)
    int32_t type = 0;           // type bits (PrgTypes.h), OR-ed over the operands
    int32_t count = 0;          // operands combined; 1 for a single operand
    int32_t limitedEvent = 0;   // handle of an output event at its assignment limit
    int32_t handle = 0;         // loop variable of a For <variable>
    int32_t loopPosition = 0;   // first word of a For <variable> loop test
    int32_t testEnd = 0;        // word just after a For <variable> loop test
};
