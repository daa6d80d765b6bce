// One wire as a point holds it: its type word, the variable handle of the
// other end (0 marks a hole left by a removed wire) and the other end's node.
#pragma once
#include <cstdint>

class WireNode;

struct WireData {
    uint16_t m_nWireType = 0;
    int32_t m_nOtherHandle = 0;
    WireNode* m_pOther = nullptr;
    void Clear() { *this = WireData{}; }
};
