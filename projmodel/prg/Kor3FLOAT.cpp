/*
 * Divides in floating point, so no digits are cut: 12345 with 2 decimals gives 123.45.
 */
#include "projmodel/prg/Kor3FLOAT.h"

#include <cmath>

double Kor3FLOAT::Value() const { return mantissa / std::pow(10.0, decimals); }
