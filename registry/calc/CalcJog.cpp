/*
 * Computes the ramp distances and times of a jog by running the inherited index profile over a
 * fixed, long distance. It also writes one key line to both jog direction rows. Reading the
 * values, setting up units and formatting results are left to the helpers of CalcIndex, so the
 * rows acquired here must carry the numbers those helpers are given.
 */
#include "registry/calc/CalcJog.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/calc/CalcUnitsRows.h"

CALDX_IMPLEMENT_SERIAL(CalcJog, CalcIndex, 0xFFFF)

namespace {
namespace calc_jog {
const bool kRegistered = RegisterCalcClass<CalcJog>(22);

using namespace calc_rid;
constexpr uint32_t ALL = 0x3FF;
#define OWN(id) {Jog, JogInstance, id, 0, 0}
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 0, 32000, ALL, OWN(InitiateJogPlus)},
    // 1 to 10: the user units rows, acquired with the table
    {11, 1, 0, 0, 32000, ALL, OWN(Acceleration)},
    {12, 1, 0, 0, 32000, ALL, OWN(Deceleration)},
    {14, 1, 0, 0, 32000, ALL, OWN(Velocity)},
    {16, 1, 0, 0, 32000, ALL, OWN(TimeBase)},
    {17, 0, 0, 0, 32000, ALL, OWN(cvxAccelDist)},
    {18, 0, 0, 0, 32000, ALL, OWN(cvxAccelTime)},
    {21, 0, 0, 0, 32000, ALL, OWN(cvxDecelDist)},
    {22, 0, 0, 0, 32000, ALL, OWN(cvxDecelTime)},
    // 33 to 38: the master units rows, acquired with the table
    {41, 1, 0, 0, 32000, ALL, OWN(Name)},
    {45, 0, 0, 0, 32000, ALL, OWN(InitiateJogMinus)},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN

constexpr int kTimeDecimals = 4;
constexpr double kJogDistance = 9999;  // long enough for both segments to reach full velocity
constexpr int ROW_JOG_PLUS = 0, ROW_JOG_MINUS = 45;
}  // namespace calc_jog
}  // namespace

CalcJog::CalcJog() { m_strClassName = "CalcJog"; }

int CalcJog::Invoke() {
    using namespace calc_jog;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) {
        _AquirePublishers(kTable);
        _AquireMorePublishers(kCalcUserUnitsRows);
        _AquireMorePublishers(kCalcMasterUnitsRows.data());
    }

    int timeBase = 0;
    _Read(ROW_TIMEBASE, timeBase, ATTR_cvxValue);
    // Written before the profile is computed, so both directions get the line even when the move
    // cannot be set up.
    const std::string line = _KeyLine(timeBase, {ROW_VELOCITY}, ROW_TYPE, false);
    _Write(ROW_JOG_PLUS, line.c_str(), ATTR_cvxKeyData);
    _Write(ROW_JOG_MINUS, line.c_str(), ATTR_cvxKeyData);

    _ReadTimeBase(ROW_TIMEBASE);
    _SetUpUnits();
    CalcIndexResults results;
    bool computed = false;
    // When the move cannot be set up, results stays at its zeros and computed stays false for the
    // four writes below.
    if (_SetUpMove(ROW_VELOCITY, ROW_ACCEL, ROW_DECEL)) {
        m_Profile.SetTimed(false, 0);
        computed = m_Profile.Compute(kJogDistance, results);
    }
    // Only the ramps are published. The stretch at velocity, the total and its time would merely
    // reflect kJogDistance, as a jog has no distance of its own.
    _WriteResult(ROW_ACCEL_DIST, results.accelDist, m_nDistDecimals, computed);
    _WriteResult(ROW_ACCEL_TIME, results.accelTime, kTimeDecimals, computed);
    _WriteResult(ROW_DECEL_DIST, results.decelDist, m_nDistDecimals, computed);
    _WriteResult(ROW_DECEL_TIME, results.decelTime, kTimeDecimals, computed);
    _ExitInvoke();
    return 1;
}
