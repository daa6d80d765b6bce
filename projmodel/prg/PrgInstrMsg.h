// The line record of a compiled program: one per compiled source line,
// kept by the program node; the code generator marks the current one.
#pragma once
#include <cstdint>
#include <string>

struct PrgInstrMsg {
    std::string message;   // the first error message of the line
    int32_t line = -1;     // source line number
    int32_t redDot = 0;    // the line has an error
    int32_t position = 0;  // word position where the line's code begins
    int32_t elseFlag = 0;  // the line is an Else instruction
};
