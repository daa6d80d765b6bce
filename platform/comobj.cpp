#include "platform/comobj.h"

namespace {
// Windows-1252 characters 0x80..0x9F; 0 where the code page has none.
const char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

namespace plat {
std::string Cp1252ToUtf8(const char* s) {
  std::string out;
  if (!s) return out;
  for (; *s; ++s) {
    unsigned char b = static_cast<unsigned char>(*s);
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0) c = kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
    PutUtf8(out, c);
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& s) {
  std::string out;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    size_t len;
    if (b < 0x80) { c = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    if (i + len > n) { out += '?'; break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) { out += '?'; ++i; continue; }
    i += len;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) { out += static_cast<char>(c); continue; }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c && c != 0) { mapped = static_cast<char>(0x80 + k); break; }
    // Control characters 0x80..0x9F that Windows-1252 leaves undefined pass through.
    if (mapped == '?' && c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0) mapped = static_cast<char>(c);
    out += mapped;
  }
  return out;
}
}  // namespace plat

_variant_t::_variant_t(const char* s) : vt(VT_BSTR), bstrVal(plat::Cp1252ToUtf8(s)) {}

std::string _variant_t::AsNarrow() const {
  return vt == VT_BSTR ? plat::Utf8ToCp1252(bstrVal) : std::string();
}
