/*
 * Derives the acceleration unit text, decimals, reference and range from the distance, velocity
 * and acceleration settings. Any reported change leads to a full Invoke, which reads the rows,
 * fills the inherited fields and then publishes them. The fields must be set before the texts are
 * formatted, because formatting uses the current unit text and decimals.
 */
#include "registry/units/UnitsAcceleration.h"

#include "registry/units/UnitsRows.h"

namespace {
namespace units_acceleration {
using namespace units_rows;
// The first number of a row is the one that _Read and _Write use below, so renumbering must change
// both places. Invoke writes rows 0 and 12 to 14.
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x5103),  // cvxUnits.Uaccel
    Row(1, true, 0x5001, 0x2018),   // DistUnits.Decimal
    Row(2, true, 0x5001, 0x212F),   // DistUnits.CharacteristicDistance
    Row(3, true, 0x5001, 0x2017),   // DistUnits.CharacteristicLength
    Row(4, true, 0x5002, 0x2064),   // VelocityUnits.ScalingEnable
    Row(5, true, 0x5002, 0x2019),   // VelocityUnits.TimeScale
    Row(6, true, 0x5002, 0x2095),   // VelocityUnits.DistVelScale
    Row(7, true, 0x5002, 0x2001),   // VelocityUnits.Name
    Row(8, true, 0x5002, 0x2018),   // VelocityUnits.Decimal
    Row(9, true, 0x5003, 0x2019),   // AccelUnits.TimeScale
    Row(10, true, 0x5003, 0x2018),  // AccelUnits.Decimal
    Row(11, true, 0x5003, 0x20E2),  // AccelUnits.InvertAccel
    Row(12, false, 0x5003, 0x2501), // AccelUnits.cvxRange
    Row(13, false, 0x5003, 0x209B), // AccelUnits.cvxReference
    Row(14, false, 0x5003, 0x2001), // AccelUnits.Name
    End(),
};
}  // namespace units_acceleration
}  // namespace

UnitsAcceleration::UnitsAcceleration() { m_strClassName = "UnitsAcceleration"; }

HRESULT UnitsAcceleration::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsAcceleration::Invoke() {
    using namespace units_acceleration;
    // Its own writes may report changes back to this object; the guard ends such a nested run. A
    // run that gets past it must reach _ExitInvoke.
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    double distance = 0, length = 0, scale = 0;
    unsigned short distDecimals = 0;
    int timeScale = 0, accelTime = 0;
    _Read(2, distance, ATTR_cvxValue);
    _Read(3, length, ATTR_cvxValue);
    _Read(1, distDecimals, ATTR_cvxValue);
    _Read(6, scale, ATTR_cvxValue);
    _Read(5, timeScale, ATTR_cvxValue);
    _Read(7, m_strUnitString, ATTR_cvxValue);
    _Read(10, m_nLSBDigits, ATTR_cvxValue);
    _Read(9, accelTime, ATTR_cvxValue);
    m_strUnitString += accelTime == 1 ? "/ms" : accelTime == 2 ? "/s" : "/?";

    // The raw acceleration that equals 100 revolutions per minute per millisecond.
    double a = 100 / (length / ConvertWithLSBDigits(distance, distDecimals)) / scale;
    // With both time settings at 2, a value of 6 becomes 0.1 here and 100 after the next line.
    // Zero settings can make it infinite or NaN, which ToInt turns into an int limit or 0.
    if (timeScale == 2) a /= 60;
    if (accelTime == 2) a *= 1000;
    // Negative digits are held at 0, since the cast would turn -1 into 65535.
    a /= ConvertWithLSBDigits(1.0, static_cast<unsigned short>(m_nLSBDigits > 0 ? m_nLSBDigits : 0));
    _PutIntoTitle(13, {_Formatted(ToInt(a))});
    // With 3 decimals the range number reads 999.999, followed by the unit text.
    _PutIntoTitle(12, {_Formatted(999999)});

    _Write(0, m_strUnitString.c_str(), ATTR_UnitString);
    _Write(14, m_strUnitString.c_str(), ATTR_cvxValue);
    _RefreshControls(ATTR_UnitString);
    _PublishLSBDigits();
    m_nMin = 0;
    _PublishMin();
    m_nMax = 2147483647;
    _PublishMax();
    _ExitInvoke();
    return 1;
}
