/*
 * Turns the torque settings into the attributes shown for the torque unit. A change in a
 * subscribed row runs Invoke, which reads the name and decimals and writes them, with fixed
 * limits, to row 0. The row numbers in its _Read and _Write calls are those of kTable, so both
 * must change together.
 */
#include "registry/units/UnitsTorque.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsTorque, UnitsBase, 0xFFFF)

namespace {
namespace units_torque {
using namespace units_rows;
// Invoke reads only rows 1 and 5; rows 3 and 4 are subscribed so that a change there also runs it.
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x510F),  // cvxUnits.Utorque
    Row(1, true, 0x5004, 0x2001),   // TorqueUnits.Name
    Row(2, false, 0x5004, 0x209B),  // TorqueUnits.cvxReference
    Row(3, true, 0x5004, 0x2038),   // TorqueUnits.PercentContinuousCurrent
    Row(4, true, 0x5004, 0x20B5),   // TorqueUnits.Torque
    Row(5, true, 0x5004, 0x2018),   // TorqueUnits.Decimal
    End(),
};
}  // namespace units_torque
}  // namespace

UnitsTorque::UnitsTorque() { m_strClassName = "UnitsTorque"; }

HRESULT UnitsTorque::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsTorque::Invoke() {
    using namespace units_torque;
    // Must precede the reads and writes: a nonzero result means a run is already under way. Past
    // this point _ExitInvoke has to be reached.
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    _Read(5, m_nLSBDigits, ATTR_cvxValue);
    _Read(1, m_strUnitString, ATTR_cvxValue);
    _Write(2, " ", ATTR_cvxValue);
    m_nMax = 100000;
    m_nMin = -100000;
    _Write(0, m_strUnitString.c_str(), ATTR_UnitString);
    _Write(0, m_nLSBDigits, ATTR_LSBDigits);
    _Write(0, m_nMax, ATTR_Max);
    _Write(0, m_nMin, ATTR_Min);
    _RefreshLimitsFirst();
    _ExitInvoke();
    return 1;
}
