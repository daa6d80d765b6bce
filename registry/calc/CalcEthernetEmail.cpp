/*
 * Builds the text that describes an e-mail message and stores it as key data on the initiate row.
 * An attribute change runs Invoke, which acquires its two rows once, reads the message through
 * BytesOf, cuts it at the first zero byte, trims trailing white space and puts the message number
 * in front.
 */
#include "registry/calc/CalcEthernetEmail.h"

#include <cstdio>

#include "corelib/COleException.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcEthernetEmail, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_ethernet_email {
const bool kRegistered = RegisterCalcClass<CalcEthernetEmail>(39);

using namespace calc_rid;
constexpr RegistryIdType kEthernet = 0x506F, kEthernetEmail = 0x5167, kEmailInstance = 0x8FFF,
                         kEmailMessage = 0x2512;
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 20, 32000, 0x83, {kEthernet, kEthernetEmail, kEmailInstance, kEmailMessage, 0}},
    {1, 0, 0, 20, 32000, 0x83, {kEthernet, kEthernetEmail, kEmailInstance, Initiate, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};

// The bytes of a byte-array value, whether copied or borrowed.
CByteArray BytesOf(const TqlVariant& value) {
    CByteArray bytes;
    value.Get(bytes);
    if (!bytes.empty()) return bytes;
    // An empty copy leads to a second try through the pointer conversion; a COleException from it
    // counts as an empty message.
    try {
        if (CByteArray* borrowed = static_cast<CByteArray*>(value)) bytes = *borrowed;
    } catch (const COleException&) {
        bytes.clear();
    }
    return bytes;
}
}  // namespace calc_ethernet_email
}  // namespace

CalcEthernetEmail::CalcEthernetEmail() { m_strClassName = "CalcEthernetEmail"; }

HRESULT CalcEthernetEmail::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcEthernetEmail::Invoke() {
    using namespace calc_ethernet_email;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    TqlVariant message;
    std::string text;
    if (_Read(0u, message, ATTR_cvxValue)) {
        for (BYTE b : BytesOf(message)) {
            if (b == 0) break;
            text.push_back(static_cast<char>(b));
        }
    }
    const size_t end = text.find_last_not_of(" \t\r\n\f\v");
    text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    if (text.empty()) text = "<None>";
    char head[32];
    // The number is the low byte of the instance: 0x8F03 gives 3.
    std::snprintf(head, sizeof head, "Email, %d: ", m_nInstance & 0xFF);
    _Write(1, (head + text).c_str(), ATTR_cvxKeyData);
    _ExitInvoke();
    return 1;
}
