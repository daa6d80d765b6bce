// Text conversions shared by the program: quoting, watch-window trail texts,
// packed revisions, fixed-point numbers and address lists such as "1,3-5,8".
#pragma once
#include "platform/wintypes.h"

#include <cstddef>
#include <string>
#include <vector>

void Quote(const char* text, std::string& out);
void GetWatchWndTrailString(int item, std::string& out);

// A revision such as "A1" packed as four characters, the first in the
// highest byte, re-coded so that revisions order blank < letters < digits.
int ConvertRevision2Binary(int packed);
int IsValidRevision(int packed);

// The fixed-point text of value with the given number of fraction digits,
// written into out (at most size - 1 characters and a terminating zero).
void FloatToString(char* out, size_t size, double value, int decimals);
std::string FloatToString(double value, int decimals);
// 0, or the id of the message that says what is wrong with the text
// (14128 bad character, 14129 misplaced sign or second point, 14098 no digits).
int StringToFloat(const char* text, double* value, int* decimals);

// Address lists. A range may not expand the list past maxCount numbers: the
// parse stops there and returns FALSE (the list holds what fitted).
constexpr size_t kMaxAddressCount = 65536;
BOOL ConvertAddress(const std::string& text, std::vector<DWORD>& list, int& single,
                    size_t maxCount = kMaxAddressCount);
BOOL ConvertStringToArray(const std::string& text, std::vector<DWORD>& list, size_t maxCount = kMaxAddressCount);
int MakeCommaSeperatedList(const std::vector<DWORD>& list, std::string& out);
