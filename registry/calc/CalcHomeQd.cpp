/*
 * Computes the stopping distance of a drive's home by reading its velocity, deceleration, time
 * base and decimals and passing them to CalcIndexQd::CalculatedOffset. The formula is shared with
 * that class, so a change there changes the home offset too. An attribute change reruns it all.
 */
#include "registry/calc/CalcHomeQd.h"

#include "registry/calc/CalcIndexQd.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/calc/CalcUnitsRows.h"

CALDX_IMPLEMENT_SERIAL(CalcHomeQd, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_home_qd {
const bool kRegistered = RegisterCalcClass<CalcHomeQd>(59);

using namespace calc_rid;
constexpr uint32_t DRIVES = 0x378;
const CalcPublisherItem kTable[] = {
    // 0 to 4: the drive's user units rows, acquired with the table
    {5, 1, 0, 0, 32000, DRIVES, {Home, Velocity, 0, 0, 0}},
    {6, 1, 0, 0, 32000, DRIVES, {Home, Deceleration, 0, 0, 0}},
    {7, 0, 0, 0, 32000, DRIVES, {Home, cvxCalculatedOffset, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
}  // namespace calc_home_qd
}  // namespace

CalcHomeQd::CalcHomeQd() { m_strClassName = "CalcHomeQd"; }

HRESULT CalcHomeQd::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcHomeQd::Invoke() {
    using namespace calc_home_qd;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) {
        // Reads and writes go by the number in a row's first column, so these rows may be acquired
        // before rows 0 to 4.
        _AquirePublishers(kTable);
        _AquireMorePublishers(kCalcQdUserUnitsRows);
    }
    unsigned short distDecimals = 0, velDecimals = 0, accelDecimals = 0;
    int timeBase = 0;
    double velocity = 0, decel = 0;
    // The drive rows are numbered differently from the module's: row 3 is the time base here, but
    // the characteristic distance in CalcHome.
    _Read(1, distDecimals, ATTR_cvxValue);
    _Read(2, velDecimals, ATTR_cvxValue);
    _Read(3, timeBase, ATTR_cvxValue);
    _Read(4, accelDecimals, ATTR_cvxValue);
    _Read(5, velocity, ATTR_cvxValue);
    _Read(6, decel, ATTR_cvxValue);
    _Write(7, CalcIndexQd::CalculatedOffset(velocity, decel, timeBase, distDecimals, velDecimals, accelDecimals),
           ATTR_cvxValue);
    _ExitInvoke();
    return 1;
}
