// Word access to a binary program: 16-bit words stored high byte first,
// word n at bytes 2n and 2n+1. Reading or writing outside the array is a
// programming error and throws std::invalid_argument.
#pragma once
#include <cstdint>
#include <string>

#include "corelib/TqlVariant.h"  // CByteArray
#include "corelib/RegistryEnums.h"

namespace prgwords {
inline constexpr uint16_t kTerm = 56;
inline constexpr size_t kMaxBytes = 64000;  // the most a binary program may hold
inline constexpr int kMaxAddressWords = 5;

uint16_t Get(const CByteArray& code, int position);
void Set(CByteArray& code, int position, uint16_t value);
void Append(CByteArray& code, uint16_t value);
inline int WordCount(const CByteArray& code) { return static_cast<int>(code.size() / 2); }

// An encoded address: words taken while their top nibble is set, ending
// after a parameter id (top nibble 2) or after five words. Returns the
// number of words read; ids receives them, zero-filled.
int ReadAddress(const CByteArray& code, int position, RegistryIdType (&ids)[kMaxAddressWords]);

// Text of 12: six words, two characters each (first in the high byte),
// zero past the text's end, longer text cut to 12.
void AppendText12(CByteArray& code, const std::string& text);
// Counted text: the byte count, then the characters two per word.
void AppendCountedText(CByteArray& code, const std::string& text);
}  // namespace prgwords
