/*
 * Converts variant strings between the held UTF-8 and Windows-1252; null becomes empty.
 */
#include "platform/comobj.h"

_variant_t::_variant_t(const char* s) : vt(VT_BSTR), bstrVal(plat::Cp1252ToUtf8(s ? s : "")) {}

std::string _variant_t::AsNarrow() const {
  return vt == VT_BSTR ? plat::Utf8ToCp1252(bstrVal) : std::string();
}
