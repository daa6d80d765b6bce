/*
 * Reads one index's stored integers, publishes its stopping offset, then runs the motion profile
 * and publishes nine results. Stored values are scaled by their decimals before use, and the time
 * base decides both the velocity's unit and whether accelerations are rates or times. A change
 * notification simply repeats the whole run. The offset depends only on velocity, deceleration,
 * time base and decimals, so it is written even when no profile can be computed.
 */
#include "registry/calc/CalcIndexQd.h"

#include <cmath>
#include <limits>

#include "registry/calc/CalcIndex.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/calc/CalcUnitsRows.h"

CALDX_IMPLEMENT_SERIAL(CalcIndexQd, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_index_qd {
const bool kRegistered = RegisterCalcClass<CalcIndexQd>(60);

using namespace calc_rid;
constexpr uint32_t DRIVES = 0x378;
#define OWN(id) {Index, IndexInstance, id, 0, 0}
const CalcPublisherItem kTable[] = {
    // 0 to 4: the drive's user units rows, acquired with the table
    {5, 1, 0, 0, 32000, DRIVES, OWN(Distance)},
    {6, 1, 0, 0, 32000, DRIVES, OWN(Velocity)},
    {7, 1, 0, 0, 32000, DRIVES, OWN(Acceleration)},
    {8, 1, 0, 0, 32000, DRIVES, OWN(Deceleration)},
    {9, 1, 0, 0, 32000, DRIVES, OWN(Type)},
    {10, 0, 0, 0, 32000, DRIVES, OWN(cvxCalculatedOffset)},
    {12, 0, 0, 0, 32000, DRIVES, OWN(cvxAccelDist)},
    {13, 0, 0, 0, 32000, DRIVES, OWN(cvxAccelTime)},
    {14, 0, 0, 0, 32000, DRIVES, OWN(cvxAtVelDist)},
    {15, 0, 0, 0, 32000, DRIVES, OWN(cvxAtVelTime)},
    {16, 0, 0, 0, 32000, DRIVES, OWN(cvxDecelDist)},
    {17, 0, 0, 0, 32000, DRIVES, OWN(cvxDecelTime)},
    {18, 0, 0, 0, 32000, DRIVES, OWN(cvxIdxDist)},
    {19, 0, 0, 0, 32000, DRIVES, OWN(cvxIdxTime)},
    {20, 0, 0, 0, 32000, DRIVES, OWN(cvxPeakVel)},
    {21, 1, 0, 0, 32000, DRIVES, OWN(cvxStartPosn)},
    {22, 1, 0, 0, 32000, DRIVES, OWN(Type)},
    {23, 1, 0, 0, 32000, DRIVES, {PositionGroup, RotaryRolloverEnable, 0, 0, 0}},
    {24, 1, 0, 0, 32000, DRIVES, {PositionGroup, RotaryRolloverPosition, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN

// These numbers are the first fields of the table entries, so a row renumbered in one place must
// be renumbered in the other. Rows 0 to 4 are not in kTable and come from kCalcQdUserUnitsRows.
// The nine results have to stay consecutive from ROW_FIRST_RESULT, because Invoke writes them in a
// loop.
enum {
    ROW_SCALE = 0, ROW_DIST_DECIMAL = 1, ROW_VEL_DECIMAL = 2, ROW_TIMEBASE = 3, ROW_ACC_DECIMAL = 4,
    ROW_DISTANCE = 5, ROW_VELOCITY = 6, ROW_ACCEL = 7, ROW_DECEL = 8, ROW_OFFSET = 10,
    ROW_FIRST_RESULT = 12, ROW_START = 21, ROW_TYPE = 22, ROW_ROLLOVER_ENABLE = 23, ROW_ROLLOVER_POSN = 24,
};
constexpr int kPerMinute = 60;
constexpr int kTimeDecimals = 4;
constexpr double kStopTime = 0.0004;  // the drive's reaction time in seconds before it decelerates
}  // namespace calc_index_qd
}  // namespace

CalcIndexQd::CalcIndexQd() { m_strClassName = "CalcIndexQd"; }

HRESULT CalcIndexQd::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcIndexQd::CalculatedOffset(double velocity, double deceleration, int timeBase, unsigned short distDecimals,
                                  unsigned short velDecimals, unsigned short accelDecimals) {
    using namespace calc_index_qd;
    const double v = ConvertWithLSBDigits(velocity, velDecimals);
    const double a = ConvertWithLSBDigits(deceleration, accelDecimals);
    double vs = v, as = a;
    // Brings both values to seconds. A deceleration of a ms per 1000 units per minute is (1000 /
    // 60) / (a / 1000) units per second squared, which is 1e6 / (60·a); a zero stays zero and ends
    // in the return below.
    if (timeBase == kPerMinute) {
        vs = v / kPerMinute;
        as = a == 0 ? 0 : 1e6 / (kPerMinute * a);
    }
    if (vs == 0 || as == 0 || !std::isfinite(vs) || !std::isfinite(as)) return 0;
    // The size of the offset, rounded up; a negative velocity stops the
    // same distance the other way.
    const double speed = std::fabs(vs);
    // Reaction distance plus v² / 2a, scaled to a stored value. At 3000 units per minute and 100
    // ms, vs is 50 and as about 166.7, so the drive travels 0.02 + 7.5 = 7.52 units; with one
    // distance decimal that is 75.2, rounded up to 76.
    const double stop = std::pow(10.0, distDecimals) * (kStopTime * speed + speed * speed / (2 * std::fabs(as)));
    const double rounded = std::ceil(stop);
    const double limit = std::numeric_limits<int>::max();
    // The cap comes before the cast because converting a double outside the range of int is
    // undefined. Its negative also fits in an int, so the sign can be applied afterwards.
    const int size = static_cast<int>(std::isfinite(rounded) && rounded < limit ? rounded : limit);
    return v < 0 ? -size : size;
}

int CalcIndexQd::Invoke() {
    using namespace calc_index_qd;
    if (_EnterInvoke()) return 0;
    // Rows are acquired once, on the first run, and both tables are needed before the reads below.
    if (m_apDataPublishers.empty()) {
        _AquirePublishers(kTable);
        _AquireMorePublishers(kCalcQdUserUnitsRows);
    }

    unsigned short distDecimals = 0, velDecimals = 0, accelDecimals = 0;
    int timeBase = 0;
    _Read(ROW_DIST_DECIMAL, distDecimals, ATTR_cvxValue);
    _Read(ROW_VEL_DECIMAL, velDecimals, ATTR_cvxValue);
    _Read(ROW_ACC_DECIMAL, accelDecimals, ATTR_cvxValue);
    _Read(ROW_TIMEBASE, timeBase, ATTR_cvxValue);
    double velocity = 0, accel = 0, decel = 0, distance = 0, scale = 0;
    _Read(ROW_VELOCITY, velocity, ATTR_cvxValue);
    _Read(ROW_ACCEL, accel, ATTR_cvxValue);
    _Read(ROW_DECEL, decel, ATTR_cvxValue);
    _Read(ROW_DISTANCE, distance, ATTR_cvxValue);
    _Read(ROW_SCALE, scale, ATTR_cvxValue);
    _Write(ROW_OFFSET, CalculatedOffset(velocity, decel, timeBase, distDecimals, velDecimals, accelDecimals),
           ATTR_cvxValue);

    // A time base other than 1 or 60 leaves the velocity without a time unit.
    const ZentarUnits::enumTime velocityTime = timeBase == 1 ? ZentarUnits::TIME_SEC
                                               : timeBase == kPerMinute ? ZentarUnits::TIME_MIN
                                                                        : ZentarUnits::TIME_NONE;
    // With a time base of 60 the invert flag is set, so the profile takes the accelerations as
    // times, matching CalculatedOffset.
    m_Profile.SetUnits(ZentarUnits(ConvertWithLSBDigits(scale, distDecimals), 1, ZentarUnits::TIME_NONE),
                       ZentarUnits(1, 1, velocityTime), ZentarUnits(1, 1, ZentarUnits::TIME_SEC),
                       timeBase == kPerMinute);
    const double v = ConvertWithLSBDigits(velocity, velDecimals);
    const double a = ConvertWithLSBDigits(accel, accelDecimals);
    const double d = ConvertWithLSBDigits(decel, accelDecimals);
    const double p = ConvertWithLSBDigits(distance, distDecimals);
    int type = 0, rolloverEnable = 0;
    _Read(ROW_TYPE, type, ATTR_cvxValue);
    _Read(ROW_ROLLOVER_ENABLE, rolloverEnable, ATTR_cvxValue);
    double start = 0, rollover = 0;
    _Read(ROW_START, start, ATTR_cvxValue);
    _Read(ROW_ROLLOVER_POSN, rollover, ATTR_cvxValue);
    start = ConvertWithLSBDigits(start, distDecimals);
    rollover = ConvertWithLSBDigits(rollover, distDecimals);

    CalcIndexResults results;
    bool computed = false;
    // A zero velocity, acceleration or deceleration skips the profile, and the result rows are
    // then written as 0 instead of keeping values from an earlier run.
    if (v != 0 && a != 0 && d != 0) {
        m_Profile.SetMove(v, a, d);
        m_Profile.SetTimed(false, 0);
        // These type numbers differ from ComputeRotary's: type 3 here is its direction 5, while
        // type 5 here is an absolute move. Types 0 and 2 use the distance itself as the travel,
        // sign included, and ignore the start position. An unlisted type computes nothing.
        switch (type) {
        case 0:
        case 2: computed = m_Profile.Compute(p, results); break;
        case 3: computed = m_Profile.ComputeRotary(5, p, start, rollover, true, results); break;
        case 4: computed = m_Profile.ComputeRotary(4, p, start, rollover, true, results); break;
        case 1:
        case 5: computed = m_Profile.ComputeAbsolute(rolloverEnable == 1, p, start, rollover, true, results); break;
        default: break;
        }
    }
    // The order of values and decimals must match rows 12 to 20, since both arrays are indexed by
    // the offset from the first result row.
    const double values[] = {results.accelDist, results.accelTime, results.atVelDist, results.atVelTime,
                             results.decelDist, results.decelTime, results.idxDist,   results.idxTime,
                             results.peakVel};
    const int decimals[] = {distDecimals, kTimeDecimals, distDecimals, kTimeDecimals, distDecimals,
                            kTimeDecimals, distDecimals, kTimeDecimals, velDecimals};
    for (int i = 0; i < 9; ++i)
        _Write(static_cast<unsigned>(ROW_FIRST_RESULT + i),
               CalcIndex::FormatResult(computed ? values[i] : 0, computed ? decimals[i] : 0).c_str(), ATTR_cvxValue);
    _ExitInvoke();
    return 1;
}
