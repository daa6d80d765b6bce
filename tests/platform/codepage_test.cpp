/*
 * Runs bytes, code points and UTF-8 or UTF-16 strings through the Windows-1252 converters and
 * compares the exact results. The tests go from lossless round trips through fixed byte and code
 * point pairs to input that has no byte in the code page.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Codepage, EveryByteSurvivesUtf8AndUtf16RoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
}

TEST(Codepage, HighBlockAndUndefinedPositions) {
    // Bytes such as 0x81, which the code page leaves undefined, map to the code point of equal
    // value, so they survive a round trip.
    struct Case { unsigned char byte; char32_t code; } cases[] = {
        {0x80, 0x20AC}, {0x8A, 0x0160}, {0x96, 0x2013}, {0x9F, 0x0178},
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x41, 0x0041},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
        EXPECT_EQ(static_cast<unsigned char>(UnicodeToCp1252(c.code)), c.byte) << int(c.byte);
    }
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToCp1252("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
}

TEST(Codepage, UnrepresentableAndMalformedBecomeQuestionMarks) {
    // A well-formed character costs one mark whatever its length, malformed input one per byte: E4
    // B8 AD gives one, ED A0 80 three.
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");          // a CJK character
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80x"), "?x");    // outside the BMP
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");                // truncated sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");             // overlong form
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???");        // encoded surrogate
    EXPECT_EQ(Utf8ToCp1252("\x80z"), "?z");                // stray continuation byte
    EXPECT_EQ(Utf16ToCp1252(u"\xD83D\xDE00!"), "?!");       // surrogate pair is one character
    EXPECT_EQ(Utf16ToCp1252(std::u16string(1, char16_t(0xDC00))), "?");  // lone surrogate
    EXPECT_EQ(UnicodeToCp1252(0x0100), '?');
}
