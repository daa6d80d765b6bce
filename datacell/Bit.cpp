/*
 * Turns incoming words into the two stored bit states and reads them back as words or text.
 */
#include "datacell/Bit.h"

#include <cstring>
#include <vector>

CALDX_IMPLEMENT_SERIAL(Bit, Atom, 1000)

uint16_t Bit::GetBit(int index) const {
    uint16_t v = 0;
    if (Clamp(1, index) == 1) std::memcpy(&v, ElementAt(index), 2);
    return v;
}

void Bit::SetBit(const uint16_t* source, int count, int start) {
    int n = Clamp(count, start);
    if (n == 0 || !source) return;
    std::vector<uint16_t> bits(static_cast<size_t>(n));
    // Normalising before the store keeps a source word of 1 over a stored 0xFFFF from counting as
    // a change.
    for (int i = 0; i < n; ++i) bits[i] = source[i] ? 0xFFFF : 0;
    StoreElements(reinterpret_cast<const BYTE*>(bits.data()), n, start);
}

void Bit::LoadData(const BYTE* bytes, int count) {
    int n = Clamp(count, 0);
    if (n == 0 || !bytes) return;
    std::vector<uint16_t> words(static_cast<size_t>(n));
    // Copied because bytes need not be aligned for 16-bit access.
    std::memcpy(words.data(), bytes, static_cast<size_t>(n) * 2);
    SetBit(words.data(), n, 0);
}

std::string Bit::GetDataByString(int index, int) const { return GetBit(index) ? "TRUE" : "FALSE"; }
