/*
 * Gives the analog scaling objects their common steps: finding the channel, attaching a row to a
 * units item and describing that item. _FollowAddressItem chains the work for a channel with an
 * address item: resolve the parameter, describe the units item, clamp the user's two limits, then
 * follow the parameter's decimals. A change to those decimals runs Invoke again.
 */
#include "registry/calc/CalcAnalogChannel.h"

#include <algorithm>

namespace {
namespace calc_analog_channel {
constexpr RegistryIdType kUnits = 0x5100;
}  // namespace calc_analog_channel
}

CalcAnalogChannel::CalcAnalogChannel(const char* className, unsigned instanceKind) : m_nInstanceKind(instanceKind) {
    m_strClassName = className;
}

HRESULT CalcAnalogChannel::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

void CalcAnalogChannel::ReleaseRegistry() {
    const RegistryIdType none[5] = {0, 0, 0, 0, 0};
    // A first element of 0 means that no parameter is followed, so there is nothing to end.
    if (m_Followed[0] != 0) _SubscribeToAddressParameter(none, m_Followed, ATTR_LSBDigits);
    KorBaseCalculationObject::ReleaseRegistry();
}

int CalcAnalogChannel::_Channel() const {
    // The instance id holds the kind above its low byte and the number in it. With a kind of 0x21,
    // 0x2102 gives channel 2, while 0x2103 and 0x2202 give 0.
    if ((m_nInstance >> 8) != m_nInstanceKind) return 0;
    const int number = m_nInstance & 0xFF;
    return number == 1 || number == 2 ? number : 0;
}

void CalcAnalogChannel::_Attach(int row, RegistryIdType unitsItem) {
    _Write(static_cast<unsigned>(row), static_cast<int>(unitsItem), ATTR_UnitsSelection);
}

void CalcAnalogChannel::_Describe(RegistryIdType unitsItem, const std::string& units, int decimals, int max, int min) {
    using namespace calc_analog_channel;
    if (!m_pIRegistry) return;
    RegistryIdType item[5] = {kUnits, unitsItem, 0, 0, 0};
    TqlVariant text(units.c_str()), digits(decimals), high(max), low(min);
    m_pIRegistry->SetAttribute(item, ATTR_UnitString, text);
    m_pIRegistry->SetAttribute(item, ATTR_LSBDigits, digits);
    m_pIRegistry->SetAttribute(item, ATTR_Max, high);
    m_pIRegistry->SetAttribute(item, ATTR_Min, low);
}

void CalcAnalogChannel::_FollowAddressItem(const RegistryIdType* addressItem, RegistryIdType unitsItem, int maxRow,
                                           int minRow) {
    RegistryIdType target[5] = {0, 0, 0, 0, 0};
    TqlVariant name;
    std::string units;
    int decimals = 0, min = -2147483647 - 1, max = 2147483647;
    // A null address item leaves the starting values: no units text, no decimals, and the full int
    // range, against which the clamping below changes nothing.
    if (addressItem) _GetAddressParameter(addressItem, target, name, units, decimals, min, max);
    _Describe(unitsItem, units, decimals, max, min);
    // With parameter limits of -100 and 100, a user maximum of 250 becomes 100 and a user minimum
    // of -300 becomes -100. A row that cannot be read is not written.
    int userMax = 0, userMin = 0;
    if (_Read(static_cast<unsigned>(maxRow), userMax, ATTR_cvxValue))
        _Write(static_cast<unsigned>(maxRow), std::min(userMax, max), ATTR_cvxValue);
    if (_Read(static_cast<unsigned>(minRow), userMin, ATTR_cvxValue))
        _Write(static_cast<unsigned>(minRow), std::max(userMin, min), ATTR_cvxValue);
    _SubscribeToAddressParameter(target, m_Followed, ATTR_LSBDigits);
}
