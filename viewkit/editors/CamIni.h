// The editor controls' keys in the program's INI file.
#pragma once
#include <string>

namespace camini {
// A number the editors compute with, kept within lowest and highest.
int Get(const char* section, const char* key, int defaultValue, int lowest, int highest);
// A switch: 1 for any value other than 0.
int Flag(const char* section, const char* key, int defaultValue);
// A colour: the low 24 bits as the INI holds them, within 0 to 0xFFFFFF.
int Color(const char* section, const char* key, int defaultValue);
void Put(const char* section, const char* key, int value);
}  // namespace camini
