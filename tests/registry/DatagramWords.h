// Registry words (ids, commands, 16-bit values) as the bytes of a datagram,
// high byte first, for the tests of the registry and of its device streams.
#pragma once
#include "platform/wintypes.h"

#include <initializer_list>
#include <vector>

inline std::vector<BYTE> Words(std::initializer_list<unsigned> words) {
    std::vector<BYTE> out;
    for (unsigned w : words) {
        out.push_back(static_cast<BYTE>(w >> 8));
        out.push_back(static_cast<BYTE>(w & 0xFF));
    }
    return out;
}
