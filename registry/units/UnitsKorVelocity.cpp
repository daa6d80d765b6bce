/*
 * Publishes the velocity unit and three display lines: the velocity unit, the acceleration unit
 * and the user velocity that equals 1000 motor rpm. When _PublishMotorUnits returns true, none of
 * these lines is written. Otherwise the time base selects both unit texts and the formula, and the
 * lines are written after the unit itself, whose text they reuse.
 */
#include "registry/units/UnitsKorVelocity.h"

#include "registry/units/UnitsRows.h"

namespace {
namespace units_kor_velocity {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x51C4, kQd),     // cvxUnits.UVelKor
    Row(1, true, 0x50AD, 0x2001, kQdUser),  // UserUnit.Name
    Row(2, true, 0x50AD, 0x2355, kQdUser),  // UserUnit.DistDecimal
    Row(3, true, 0x50AD, 0x2045, kQdUser),  // UserUnit.Scale
    Row(4, true, 0x50AD, 0x2014, kQdUser),  // UserUnit.TimeBase
    Row(5, false, 0x50AD, 0x254C, kQdUser), // UserUnit.cvxDisplayVelUnits
    Row(6, false, 0x50AD, 0x2549, kQdUser), // UserUnit.cvxDisplayAccelUnits
    Row(7, false, 0x50AD, 0x254B, kQdUser), // UserUnit.cvxDisplayVel
    Row(8, true, 0x50AD, 0x206E, kQdUser),  // UserUnit.VelDecimal
    End(),
};
}  // namespace units_kor_velocity
}  // namespace

UnitsKorVelocity::UnitsKorVelocity() { m_strClassName = "UnitsKorVelocity"; }

HRESULT UnitsKorVelocity::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsKorVelocity::Invoke() {
    using namespace units_kor_velocity;
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    if (!_PublishMotorUnits("rpm", 1)) {
        int timeBase = 0;
        double x = 0;
        std::string name;
        _ReadUserUnit(name, x, timeBase);
        // The decimals come from the velocity's own setting in row 8; row 2, the distance
        // decimals, is not read directly here.
        _Read(8, m_nLSBDigits, ATTR_cvxValue);
        std::string accelText;
        double v = 0;
        // With x = 6 units per rev, 1000 rpm is 6000 units per minute, so time base 1 shows 6 *
        // 1000 / 60 = 100 per second and time base 60 shows 6000 per minute.
        if (timeBase == 1) {
            m_strUnitString = name + "/s";
            accelText = name + "/s/s";
            v = x * 1000 / 60;
        } else if (timeBase == 60) {
            m_strUnitString = name + "/m";
            // In this time base acceleration is a time per thousand velocity units, not a velocity
            // per time.
            accelText = "ms/k" + name + "/m";
            v = x * 1000;
        } else {
            // Any other time base leaves v at 0 and marks the unknown part of both texts with
            // question marks.
            m_strUnitString = name + "/?";
            accelText = name + "/?/?";
        }
        m_nMin = -2147483647 - 1;
        m_nMax = 2147483647;
        _PublishAll();
        _Write(5, ("Velocity Units = " + m_strUnitString).c_str(), ATTR_cvxValue);
        _Write(6, ("Acceleration Units = " + accelText).c_str(), ATTR_cvxValue);
        const std::string text = " " + FixedText(m_nLSBDigits, v) + " " + m_strUnitString + " = 1000 motor rpm";
        _Write(7, text.c_str(), ATTR_cvxValue);
    }
    _ExitInvoke();
    return 1;
}
