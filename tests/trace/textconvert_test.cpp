/*
 * Checks the conversions between text and numbers: quoted and comma-separated output, address
 * lists with ranges, decimal numbers and packed revision codes. Most tests run a table of inputs
 * through one function and compare the result, so a new rule is usually one more row. The address
 * tests also fix what happens when a range is larger than the caller allows.
 */
#include "trace/TextConvert.h"

#include <gtest/gtest.h>

TEST(TextConvert, QuoteAndCommaList) {
    std::string s;
    Quote("abc", s);
    EXPECT_EQ(s, "'abc'");
    // The return value is the number of entries; the string is replaced, not extended, as the
    // empty list below shows.
    EXPECT_EQ(MakeCommaSeperatedList({1, 20, 4294967295u}, s), 3);
    EXPECT_EQ(s, "1,20,4294967295");
    EXPECT_EQ(MakeCommaSeperatedList({}, s), 0);
    EXPECT_EQ(s, "");
}

TEST(TextConvert, AddressLists) {
    // The last column is the address when the list comes to exactly one, and -1 for several or
    // none.
    struct Case { const char* text; std::vector<DWORD> expected; int single; } cases[] = {
        {"1,3-5,3", {1, 3, 4, 5}, -1},
        {"7", {7}, 7},
        {"-4", {4}, 4},                 // a leading minus opens no range
        {"5-2", {5, 2}, -1},            // a falling range adds only its end
        {"1 - 3", {1, 3}, -1},          // blanks around the minus separate
        {"2-4-6", {2, 3, 4, 5, 6}, -1},
        {"1--3", {1, 3}, -1},
        {"", {}, -1},
        {"a,b;9", {9}, 9},
        {"99999999999", {4294967295u}, -1},  // digits saturate at 32 bits
    };
    for (const Case& c : cases) {
        std::vector<DWORD> list;
        int single = 0;
        EXPECT_TRUE(ConvertAddress(c.text, list, single)) << c.text;
        EXPECT_EQ(list, c.expected) << c.text;
        EXPECT_EQ(single, c.single) << c.text;
    }
    std::vector<DWORD> list = {3};
    int single = 0;
    ConvertAddress("3-4", list, single);  // appends, skipping what is already there
    EXPECT_EQ(list, (std::vector<DWORD>{3, 4}));

    // Unlike ConvertAddress, the array form keeps duplicates: the 3 after 2-4 is added again.
    std::vector<DWORD> arr;
    EXPECT_TRUE(ConvertStringToArray("2-4,3", arr));
    EXPECT_EQ(arr, (std::vector<DWORD>{2, 3, 4, 3}));
}

TEST(TextConvert, AddressRangesAreBoundedByTheCallersCapacity) {
    std::vector<DWORD> list;
    int single = 0;
    // The range stops at the capacity: 1 to 100 are kept, and false reports that the rest was left
    // out.
    EXPECT_FALSE(ConvertAddress("1-4000000000", list, single, 100));
    EXPECT_EQ(list.size(), 100u);
    EXPECT_EQ(list.back(), 100u);
    // ConvertAddress appends, so what an earlier call left would use up capacity.
    list.clear();
    EXPECT_FALSE(ConvertAddress("0-4294967295", list, single));  // default capacity, returns promptly
    EXPECT_EQ(list.size(), kMaxAddressCount);
    std::vector<DWORD> arr;
    EXPECT_FALSE(ConvertStringToArray("1,1,1,1", arr, 3));
    EXPECT_EQ(arr, (std::vector<DWORD>{1, 1, 1}));
    list.clear();
    EXPECT_TRUE(ConvertAddress("1,1,1,1,2", list, single, 2));  // duplicates take no room
    EXPECT_EQ(list, (std::vector<DWORD>{1, 2}));
}

TEST(TextConvert, StringToFloat) {
    // The result is 0 or the id of the message explaining the refusal. Decimals counts the digits
    // typed after the point, so 0.500 gives 3 although its value is 0.5.
    struct Case { const char* text; int result; double value; int decimals; } cases[] = {
        {"-1.25", 0, -1.25, 2}, {"+3", 0, 3, 0}, {"0.500", 0, 0.5, 3}, {"7.", 0, 7, 0}, {".5", 0, 0.5, 1},
        {"1-2", 14129, 0, 0},   {"1.2.3", 14129, 0, 0}, {".", 14098, 0, 0}, {"", 14098, 0, 0}, {"-", 14098, 0, 0},
        {"1e3", 14128, 0, 0},   {" 1", 14128, 0, 0},
    };
    for (const Case& c : cases) {
        double v = 99;
        int d = 99;
        EXPECT_EQ(StringToFloat(c.text, &v, &d), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(d, c.decimals) << c.text;
        }
    }
}

TEST(TextConvert, FloatToString) {
    // A value that rounds to zero becomes a plain 0, with neither decimals nor a minus sign:
    // -0.004 at two places gives 0, while 100 gives 100.00.
    struct Case { double value; int decimals; const char* text; } cases[] = {
        {3.14159, 2, "3.14"}, {-1.25, 2, "-1.25"}, {0.5, 1, "0.5"},  {0.05, 2, "0.05"}, {5, 0, "5"},
        {12.5, 1, "12.5"},    {0.001, 2, "0"},     {0, 3, "0"},      {-0.004, 2, "0"},  {100, 2, "100.00"},
        {2.6, 0, "3"},        {1e20, 0, "100000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToString(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    // Five bytes hold four characters and the terminator, so 123456.00 is cut to 1234.
    char small[5];
    FloatToString(small, sizeof small, 123456.0, 2);
    EXPECT_STREQ(small, "1234");  // never past the caller's buffer
}

TEST(TextConvert, Revisions) {
    // The first character goes into the top byte. Going through uint8_t keeps a negative char from
    // spreading its sign into the other bytes.
    auto pack = [](char a, char b, char c, char d) {
        return static_cast<int>((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
                                (uint32_t(uint8_t(c)) << 8) | uint8_t(d));
    };
    // Each character becomes one byte: blank 0, letters 1 to 26 in either case, digits 27 to 36.
    // So A1 gives 01 and 1C (28), and comparing the numbers sorts blanks before letters before
    // digits.
    EXPECT_EQ(ConvertRevision2Binary(pack('A', '1', ' ', ' ')), 0x011C0000);
    EXPECT_EQ(ConvertRevision2Binary(pack('a', '9', 'Z', '0')), 0x01241A1B);
    EXPECT_LT(ConvertRevision2Binary(pack('A', ' ', ' ', ' ')), ConvertRevision2Binary(pack('A', 'B', ' ', ' ')));
    EXPECT_LT(ConvertRevision2Binary(pack('A', 'Z', ' ', ' ')), ConvertRevision2Binary(pack('A', '0', ' ', ' ')));
    // Letter and digit must alternate, beginning with a letter; a blank second pair is allowed.
    EXPECT_EQ(IsValidRevision(pack('A', '1', ' ', ' ')), 1);
    EXPECT_EQ(IsValidRevision(pack('1', 'A', ' ', ' ')), 0);
    EXPECT_EQ(IsValidRevision(pack('B', '2', 'C', '3')), 1);
    EXPECT_EQ(IsValidRevision(pack('B', '2', 'C', 'D')), 0);
}
