// Text of a fixed-point integer: magnitude with decimals digits after the
// point, trailing fraction zeros dropped, the point only when a fraction
// digit remains, at least one digit before it, "-" for negative values.
#pragma once
#include <cstdint>
#include <string>

std::string FixedPointText(uint64_t magnitude, bool negative, int decimals);
