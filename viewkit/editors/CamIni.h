// The editor controls' keys in the program's INI file.
#pragma once
#include <string>

namespace camini {
int Get(const char* section, const char* key, int defaultValue);
void Put(const char* section, const char* key, int value);
}  // namespace camini
