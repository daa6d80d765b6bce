/*
 * Builds the velocity unit's text, decimals and limits, and fills the titles of the reference and
 * range rows. A change in a subscribed velocity or distance row runs Invoke, which gathers the
 * settings, composes the unit name, then computes the reference value from the same scale and time
 * base. With scaling off, it also writes the distance name and a scale of 1 back into the velocity
 * settings.
 */
#include "registry/units/UnitsVelocity.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsVelocity, UnitsBase, 0xFFFF)

namespace {
namespace units_velocity {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x5102),  // cvxUnits.Uvelocity
    Row(1, true, 0x5002, 0x2018),   // VelocityUnits.Decimal
    Row(2, true, 0x5002, 0x2064),   // VelocityUnits.ScalingEnable
    Row(3, true, 0x5002, 0x2095),   // VelocityUnits.DistVelScale
    Row(4, false, 0x5002, 0x2001),  // VelocityUnits.Name
    Row(5, true, 0x5002, 0x2024),   // VelocityUnits.ScaledDistanceName
    Row(6, true, 0x5002, 0x2019),   // VelocityUnits.TimeScale
    Row(7, false, 0x5002, 0x2501),  // VelocityUnits.cvxRange
    Row(8, false, 0x5002, 0x209B),  // VelocityUnits.cvxReference
    Row(9, false, 0x5002, 0x2508),  // VelocityUnits.cvxResolution
    Row(10, true, 0x5001, 0x212F),  // DistUnits.CharacteristicDistance
    Row(11, true, 0x5001, 0x2017),  // DistUnits.CharacteristicLength
    Row(12, true, 0x5001, 0x2001),  // DistUnits.Name
    Row(13, true, 0x5001, 0x2018),  // DistUnits.Decimal
    End(),
};
}  // namespace units_velocity
}  // namespace

UnitsVelocity::UnitsVelocity() { m_strClassName = "UnitsVelocity"; }

HRESULT UnitsVelocity::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsVelocity::Invoke() {
    using namespace units_velocity;
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    int scaling = 0, timeScale = 0;
    unsigned short distDecimals = 0;
    double distance = 0, length = 0, scale = 1;
    _Read(2, scaling, ATTR_cvxValue);
    _Read(1, m_nLSBDigits, ATTR_cvxValue);
    _Read(6, timeScale, ATTR_cvxValue);
    _Read(10, distance, ATTR_cvxValue);
    _Read(11, length, ATTR_cvxValue);
    _Read(13, distDecimals, ATTR_cvxValue);
    std::string name;
    if (scaling) {
        _Read(5, name, ATTR_cvxValue);
        _Read(3, scale, ATTR_cvxValue);
    } else {
        // Rows 5 and 3 are themselves subscribed, so a notification from these writes can re-enter
        // Invoke; _EnterInvoke ends that nested run.
        _Read(12, name, ATTR_cvxValue);
        _Write(5, name.c_str(), ATTR_cvxValue);
        scale = 1;
        _Write(3, 1, ATTR_cvxValue);
    }
    // Trimming comes first so that padding does not use up the seven characters. With the
    // two-character time base the text has at most nine: "Revolutions" per minute gives
    // "Revolut/m".
    name = TrimRight(name).substr(0, 7);
    name += timeScale == 2 ? "/s" : timeScale == 3 ? "/m" : "/?";
    m_strUnitString = name;
    _Write(0, m_strUnitString.c_str(), ATTR_UnitString);
    _Write(4, m_strUnitString.c_str(), ATTR_cvxValue);
    _Write(0, m_nLSBDigits, ATTR_LSBDigits);

    // The raw velocity that equals 1000 motor revolutions per minute.
    double v = 1000 / (length / ConvertWithLSBDigits(distance, distDecimals)) / scale;
    // The value so far is per minute. With length 2, a converted distance of 1 and scale 1 it is
    // 1000 / 2 = 500, and per second 500 / 60 = 8.33.
    if (timeScale == 2) v /= 60;
    // Dividing by the size of one last-digit step gives raw counts. A digit count below zero is
    // passed as 0, because the unsigned cast would wrap it to a huge one.
    v /= ConvertWithLSBDigits(1.0, static_cast<unsigned short>(m_nLSBDigits > 0 ? m_nLSBDigits : 0));
    _PutIntoTitle(8, {_Formatted(ToInt(v))});
    _PutIntoTitle(7, {_Formatted(999999)});
    _Write(9, " ", ATTR_cvxValue);

    m_nMax = 999999999;
    m_nMin = -999999999;
    _Write(0, m_nMax, ATTR_Max);
    _Write(0, m_nMin, ATTR_Min);
    _RefreshLimitsFirst();
    _ExitInvoke();
    return 1;
}
