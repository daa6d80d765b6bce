/*
 * Reads and writes the 16-bit words of a program held as bytes, and encodes addresses and texts in
 * them. Get and Set check their position against the array, while the append functions grow it by
 * whole words. The text writers share one pairing helper, and the lengths they produce are those
 * PrgStreamWalker skips.
 */
#include "projmodel/prg/PrgWords.h"

#include <stdexcept>

namespace prgwords {

uint16_t Get(const CByteArray& code, int position) {
    // The sign is tested before the cast, which would turn a negative position into a huge one. A
    // lone last byte is no word: with 5 bytes, position 2 needs 6 and throws.
    if (position < 0 || static_cast<size_t>(position) * 2 + 2 > code.size())
        throw std::invalid_argument("program word position out of range");
    const size_t at = static_cast<size_t>(position) * 2;
    return static_cast<uint16_t>((code[at] << 8) | code[at + 1]);
}

void Set(CByteArray& code, int position, uint16_t value) {
    if (position < 0 || static_cast<size_t>(position) * 2 + 2 > code.size())
        throw std::invalid_argument("program word position out of range");
    const size_t at = static_cast<size_t>(position) * 2;
    code[at] = static_cast<BYTE>(value >> 8);
    code[at + 1] = static_cast<BYTE>(value & 0xFF);
}

void Append(CByteArray& code, uint16_t value) {
    code.push_back(static_cast<BYTE>(value >> 8));
    code.push_back(static_cast<BYTE>(value & 0xFF));
}

int ReadAddress(const CByteArray& code, int position, RegistryIdType (&ids)[kMaxAddressWords]) {
    for (RegistryIdType& id : ids) id = 0;
    int n = 0;
    // The bound is part of the loop condition, so an address cut off by the array's end is
    // returned short instead of making Get throw.
    while (n < kMaxAddressWords && static_cast<size_t>(position + n) * 2 + 2 <= code.size()) {
        const uint16_t word = Get(code, position + n);
        if ((word & 0xF000) == 0) break;
        ids[n++] = word;
        // The ending word is already stored and counted: 0x8003, 0x2005, 0x0038 gives 2.
        if ((word & 0xF000) == 0x2000) break;
    }
    return n;
}

namespace {
void AppendPairs(CByteArray& code, const std::string& text, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        // Each byte has its own bound, so "ABC" in two words becomes 0x4142, 0x4300. The uint8_t
        // casts keep characters above 0x7F from spreading sign bits into the high byte.
        const uint8_t hi = 2 * i < text.size() ? static_cast<uint8_t>(text[2 * i]) : 0;
        const uint8_t lo = 2 * i + 1 < text.size() ? static_cast<uint8_t>(text[2 * i + 1]) : 0;
        Append(code, static_cast<uint16_t>((hi << 8) | lo));
    }
}
}  // namespace

void AppendText12(CByteArray& code, const std::string& text) { AppendPairs(code, text.substr(0, 12), 6); }

// An odd length is rounded up, so 5 characters give the count 5 and three words; the count, not
// the padding, tells where the text ends.
void AppendCountedText(CByteArray& code, const std::string& text) {
    Append(code, static_cast<uint16_t>(text.size()));
    AppendPairs(code, text, (text.size() + 1) / 2);
}

}  // namespace prgwords
