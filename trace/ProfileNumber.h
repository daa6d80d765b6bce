// A whole number the program computes with (a time-out, a delay, a count),
// read from an INI file: the value when it is a decimal number within lowest
// and highest; the default when the key is missing, and also, with a trace
// line naming the key and the value, when the value is not a number or lies
// outside.
#pragma once
#include <cstdint>

int64_t GetPrivateProfileNumberIn(const char* section, const char* key, int64_t defaultValue, int64_t lowest,
                                  int64_t highest, const char* file);
