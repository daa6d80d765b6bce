/*
 * Builds the acceleration unit text, its decimals and limits, and a line showing what 1 ms/krpm
 * equals in user units. _PublishMotorUnits goes first; when it returns true, the user unit is not
 * read. Otherwise name, scale and time base select the formula, and the result is published before
 * the display text is written.
 */
#include "registry/units/UnitsKorAcceleration.h"

#include "registry/units/UnitsRows.h"

namespace {
namespace units_kor_acceleration {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x51B3, kQd),     // cvxUnits.UAccelKor
    Row(1, true, 0x50AD, 0x2001, kQdUser),  // UserUnit.Name
    Row(2, true, 0x50AD, 0x2355, kQdUser),  // UserUnit.DistDecimal
    Row(3, true, 0x50AD, 0x2045, kQdUser),  // UserUnit.Scale
    Row(4, true, 0x50AD, 0x2014, kQdUser),  // UserUnit.TimeBase
    Row(5, true, 0x50AD, 0x206D, kQdUser),  // UserUnit.AccelDecimal
    Row(6, false, 0x50AD, 0x2548, kQdUser), // UserUnit.cvxDisplayAccel
    End(),
};
}  // namespace units_kor_acceleration
}  // namespace

// The class-name text stays that of UnitsBase.
UnitsKorAcceleration::UnitsKorAcceleration() = default;

HRESULT UnitsKorAcceleration::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsKorAcceleration::Invoke() {
    using namespace units_kor_acceleration;
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    if (!_PublishMotorUnits("ms/krpm", 1)) {
        int timeBase = 0;
        double x = 0;
        std::string name;
        _ReadUserUnit(name, x, timeBase);
        _Read(5, m_nLSBDigits, ATTR_cvxValue);
        double a = 0;
        if (timeBase == 1) {
            m_strUnitString = name + "/s/s";
            // 1 ms/krpm means 1000 rpm gained in 1 ms, or 1000000 rpm per second; dividing by 60
            // gives revs/s/s. With x = 3 units per rev the result is 50000.
            a = x * 1000000 / 60;
        } else if (timeBase == 60) {
            m_strUnitString = "msec/k" + name + "/m";
            // This unit is a time per speed, so the scale goes in the denominator: with x = 4, 1
            // ms/krpm is 0.25.
            a = 1 / x;
        } else {
            // Any other time base shows question marks, and the display line gets the value 0.
            m_strUnitString = name + "/?/?";
        }
        m_nMin = 0;
        m_nMax = 2147483647;
        _PublishAll();
        const std::string text = " " + FixedText(m_nLSBDigits, a) + " " + m_strUnitString + " = 1 ms/krpm";
        _Write(6, text.c_str(), ATTR_cvxValue);
    }
    _ExitInvoke();
    return 1;
}
