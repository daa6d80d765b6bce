// The number record of the motion-programming language: a signed 32-bit
// mantissa and a decimal count; the value is mantissa / 10^decimals.
#pragma once
#include <cstdint>

struct Kor3FLOAT {
    int32_t mantissa = 0;
    uint16_t decimals = 0;

    double Value() const;
};
