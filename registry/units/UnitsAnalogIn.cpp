/*
 * Supplies the unit text, decimals and limits of the analog input from one of two sources. With a
 * destination enabled they come from that parameter and are copied into the input's own name and
 * decimals; otherwise the typed name and decimals apply with the full int range. Invoke publishes
 * the result, fits the user limits into it and then follows the destination, whose decimals
 * changing starts another run.
 */
#include "registry/units/UnitsAnalogIn.h"

#include "registry/units/UnitsRows.h"

namespace {
namespace units_analog_in {
using namespace units_rows;
// Rows 6 and 7 are listed twice with different attributes, under kModule and kVyxP, so Invoke can
// use one row number for either kind of device.
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x5036, kAll, 11),     // cvxUnits.UAnalogIn
    Row(1, true, 0x5035, 0x2018, kAll, 11),      // DriveAnalogInput.Decimal
    Row(2, true, 0x5035, 0x2001, kAll, 11),      // DriveAnalogInput.Name
    Row(3, false, 0x5035, 0x21C4, kAll, 11),     // DriveAnalogInput.ValueIn
    Row(4, false, 0x5035, 0x21B7, kAll, 11),     // DriveAnalogInput.MinUserValue
    Row(5, false, 0x5035, 0x21B6, kAll, 11),     // DriveAnalogInput.MaxUserValue
    Row(6, true, 0x5035, 0x2309, kModule, 25),   // DriveAnalogInput.ModuleDestinationEnable
    Row(6, true, 0x5035, 0x23C9, kVyxP, 25),     // DriveAnalogInput.CustomDestinationEnable
    Row(7, true, 0x5035, 0x229E, kModule, 25),   // DriveAnalogInput.ModuleDestination
    Row(7, true, 0x5035, 0x23C8, kVyxP, 25),     // DriveAnalogInput.CustomDestinationVariable
    End(),
};
}  // namespace units_analog_in
}  // namespace

UnitsAnalogIn::UnitsAnalogIn() { m_strClassName = "UnitsAnalogIn"; }

HRESULT UnitsAnalogIn::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

void UnitsAnalogIn::ReleaseRegistry() {
    const RegistryIdType none[5] = {0, 0, 0, 0, 0};
    // An all-zero new address ends the old subscription, which has to happen before the base class
    // releases its part.
    if (m_destination[0]) _SubscribeToAddressParameter(none, m_destination, ATTR_LSBDigits);
    UnitsBase::ReleaseRegistry();
}

int UnitsAnalogIn::Invoke() {
    using namespace units_analog_in;
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    int enable = 0;
    // An enable setting that cannot be read counts as off, so the typed units are used.
    if (!_Read(6, enable, ATTR_cvxValue)) enable = 0;
    const RegTypeEnum type = _RegistryType();
    const bool custom = type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB;
    const RegistryIdType addressParameter[5] = {0x5035, static_cast<RegistryIdType>(custom ? 0x23C8 : 0x229E), 0, 0, 0};
    RegistryIdType destination[5] = {0, 0, 0, 0, 0};
    if (enable) {
        TqlVariant name;
        int digits = 0;
        // If the lookup fails, the question mark is set just when the text is empty; otherwise the
        // text is published as it stands.
        if (!_GetAddressParameter(addressParameter, destination, name, m_strUnitString, digits, m_nMin, m_nMax) &&
            m_strUnitString.empty())
            m_strUnitString = "?";
        m_nLSBDigits = static_cast<short>(digits);
        // This replaces the typed name and decimals, so after the destination is disabled the
        // other branch reads these values back.
        _Write(2, m_strUnitString.c_str(), ATTR_cvxValue);
        _Write(1, m_nLSBDigits, ATTR_cvxValue);
    } else {
        _Read(2, m_strUnitString, ATTR_cvxValue);
        _Read(1, m_nLSBDigits, ATTR_cvxValue);
        m_nMin = -2147483647 - 1;
        m_nMax = 2147483647;
    }
    _PublishAll();

    double user = 0;
    _Read(5, user, ATTR_cvxValue);
    // Each user limit is held on one side: with limits -100 to 100, a maximum of 250 becomes 100,
    // while a minimum of -50 stays.
    if (user > m_nMax) user = m_nMax;
    _Write(5, user, ATTR_cvxValue);
    _Read(4, user, ATTR_cvxValue);
    if (user < m_nMin) user = m_nMin;
    _Write(4, user, ATTR_cvxValue);

    // When disabled, destination is all zero, so this call drops the earlier subscription.
    _SubscribeToAddressParameter(destination, m_destination, ATTR_LSBDigits);
    _ExitInvoke();
    return 1;
}
