// ZentarBaseDoc: the device's Ethernet address kept in the project.
#include "corelib/COleException.h"
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "zentar/ZentarBaseDoc.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Reads and writes a drive's network address as dotted text, though the registry may hold it as
// text or as a 32-bit number. Reads go through AddressText, which accepts either form, and writes
// go through _StoreAddress, which keeps the form already held. A missing registry, an unsuited
// drive type or a failed read yields a fallback address instead of an error.
RegistryIdType kIpAddress[] = {0x506F, 0x5164, 0x2250, 0};
RegistryIdType kChangeAddressEnable[] = {0x506F, 0x5164, 0x23FA, 0};

bool HasEthernetParameters(RegTypeEnum t) {
    return t == REG_KOR3EIP || t == REG_KOR4EIP || t == REG_VYXP || t == REG_VYXPDN || t == REG_VYXPPB;
}

std::string Dotted(DWORD v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                  static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
    return buf;
}

// The four fields of a dotted address; missing fields are 0.
DWORD ParseDotted(const std::string& text) {
    DWORD fields[4] = {0, 0, 0, 0};
    int n = 0;
    std::string part;
    // The loop runs one step past the end and treats that step as a dot; without it the last field
    // would never be stored.
    for (size_t i = 0; i <= text.size() && n < 4; ++i) {
        const char ch = i < text.size() ? text[i] : '.';
        if (ch == '.') {
            fields[n++] = static_cast<DWORD>(std::atoi(part.c_str())) & 0xFF;
            part.clear();
        } else {
            part += ch;
        }
    }
    return fields[0] << 24 | fields[1] << 16 | fields[2] << 8 | fields[3];
}

// The text of an address value: held as a number, or as the dotted text itself.
std::string AddressText(const TqlVariant& v) {
    // Trailing blanks go first, so an all-blank value gives the default address. Dotted text is
    // returned unchecked; "3232235796" has no dot and becomes 192.168.1.20.
    if (v.vt == VT_BSTR) {
        // Text: the dotted form itself, or the 32-bit value in decimal
        // (padded to the parameter's width).
        const std::string text = v.bstrVal.substr(0, v.bstrVal.find_last_not_of(' ') + 1);
        if (text.empty()) return CTransportLayer::kDefaultIpAddress;
        if (text.find('.') != std::string::npos) return text;
        return Dotted(static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10)));
    }
    try {
        return Dotted(static_cast<DWORD>(static_cast<unsigned long>(v)));
    } catch (const COleException&) {
        return CTransportLayer::kDefaultIpAddress;
    }
}

}  // namespace

std::string ZentarBaseDoc::_AddressOf(RegistryIdType* id) {
    TqlVariant v;
    if (!m_pRegistry || m_pRegistry->GetAttribute(id, ATTR_cvxValue, v) != S_OK) return "0.0.0.0";
    return AddressText(v);
}

void ZentarBaseDoc::_StoreAddress(RegistryIdType* id, const std::string& dotted) {
    if (!m_pRegistry) return;
    TqlVariant current;
    // The stored value's type picks the form to write; if it can't be read, a number is written.
    const bool text = m_pRegistry->GetAttribute(id, ATTR_cvxValue, current) == S_OK && current.vt == VT_BSTR;
    // A parameter that holds text keeps the address as the user reads it.
    TqlVariant v = text ? TqlVariant(Dotted(ParseDotted(dotted))) : TqlVariant(static_cast<unsigned long>(ParseDotted(dotted)));
    m_pRegistry->SetAttribute(id, ATTR_cvxValue, v);
}

std::string ZentarBaseDoc::_GetEthernetAddresFromRegistry() {
    if (!m_pRegistry || !HasEthernetParameters(m_regType)) return CTransportLayer::kDefaultIpAddress;
    TqlVariant v;
    if (m_pRegistry->GetAttribute(kIpAddress, ATTR_cvxValue, v) != S_OK) return CTransportLayer::kDefaultIpAddress;
    return AddressText(v);
}

std::string ZentarBaseDoc::_GetEthernetAddresFromDrive() {
    if (!m_pRegistry || !HasEthernetParameters(m_regType)) return CTransportLayer::kDefaultIpAddress;
    TqlVariant v;
    // Asks the registry for a direct read instead of the stored attribute. A failed read looks the
    // same to the caller as a drive set to the default address.
    if (m_pRegistry->ReadDirect(kIpAddress, v, static_cast<OnlineValueStorageEnum>(1), 0) != S_OK)
        return CTransportLayer::kDefaultIpAddress;
    return AddressText(v);
}

BOOL ZentarBaseDoc::_IsEthernetChangeAddressEnabled() {
    if (!m_pRegistry || !HasEthernetParameters(m_regType)) return FALSE;
    TqlVariant v;
    // A parameter that can't be read counts as enabled; only an unsuited drive type or a missing
    // registry gives FALSE.
    if (m_pRegistry->GetAttribute(kChangeAddressEnable, ATTR_cvxValue, v) != S_OK) return TRUE;
    return static_cast<int>(v);
}

void ZentarBaseDoc::_SetEthernetAddress(std::string text) {
    if (text.empty() || !m_pRegistry) return;
    DWORD value = ParseDotted(text);
    // 0.0.0.0 stands for the default device address.
    if (value == 0) value = ParseDotted(CTransportLayer::kDefaultIpAddress);
    _StoreAddress(kIpAddress, Dotted(value));
}
