/*
 * Reads single characters and zero-terminated text from byte elements.
 */
#include "datacell/String.h"

CALDX_IMPLEMENT_SERIAL(String, Atom, 1000)

char String::GetData(int index) const {
    return Clamp(1, index) == 1 ? static_cast<char>(*ElementAt(index)) : '\0';
}

std::string String::GetDataByString(int index, int) const {
    std::string text;
    // Clamp ends the loop when no zero byte follows.
    for (int i = index; Clamp(1, i) == 1; ++i) {
        char c = static_cast<char>(*ElementAt(i));
        if (c == '\0') break;
        text += c;
    }
    return text;
}
