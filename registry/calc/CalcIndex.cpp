/*
 * Turns the stored settings of an index into profile results, page labels, analog limit units and
 * key data. Invoke reads the time base first, because the labels, the units and the choice of
 * decimals depend on it, then sets the units, then the move, and only then lets m_Profile compute.
 * The result rows are written on each full run, as zeros when there is no valid move. The
 * protected helpers work on row numbers, so the tables of derived classes must keep the numbering
 * of the Row enum.
 */
#include "registry/calc/CalcIndex.h"

#include <cmath>
#include <cstdio>

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/calc/CalcUnitsRows.h"
#include "registry/RegistryTypes.h"

CALDX_IMPLEMENT_SERIAL(CalcIndex, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_index {
const bool kRegistered = RegisterCalcClass<CalcIndex>(3);

using namespace calc_rid;
constexpr uint32_t ALL = 0x3FF;
#define OWN(id) {Index, IndexInstance, id, 0, 0}
// The first column must agree with the Row enum. Type is published as rows 15 and 27 and Distance
// as rows 13 and 28, while row 45 has two entries whose masks, 0x4 and 0x80, do not overlap.
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 0, 32000, ALL, {Index, IndexInstance, 0, 0, 0}},
    // 1 to 10: the user units rows, acquired with the table
    {11, 1, 0, 0, 32000, ALL, OWN(Acceleration)},
    {12, 1, 0, 0, 32000, ALL, OWN(Deceleration)},
    {13, 1, 0, 0, 32000, ALL, OWN(Distance)},
    {14, 1, 0, 0, 32000, ALL, OWN(Velocity)},
    {15, 1, 0, 0, 32000, ALL, OWN(Type)},
    {16, 1, 0, 0, 32000, ALL, OWN(TimeBase)},
    {17, 0, 0, 0, 32000, ALL, OWN(cvxAccelDist)},
    {18, 0, 0, 0, 32000, ALL, OWN(cvxAccelTime)},
    {19, 0, 0, 0, 32000, ALL, OWN(cvxAtVelDist)},
    {20, 0, 0, 0, 32000, ALL, OWN(cvxAtVelTime)},
    {21, 0, 0, 0, 32000, ALL, OWN(cvxDecelDist)},
    {22, 0, 0, 0, 32000, ALL, OWN(cvxDecelTime)},
    {23, 0, 0, 0, 32000, ALL, OWN(cvxIdxDist)},
    {24, 0, 0, 0, 32000, ALL, OWN(cvxIdxTime)},
    {25, 0, 0, 0, 32000, ALL, OWN(cvxPeakVel)},
    {26, 1, 0, 0, 32000, ALL, OWN(cvxStartPosn)},
    {27, 1, 0, 0, 32000, ALL, OWN(Type)},
    {28, 0, 0, 0, 32000, ALL, OWN(Distance)},
    {29, 1, 0, 0, 32000, ALL, OWN(AnalogLimitType)},
    {30, 0, 0, 0, 32000, ALL, OWN(AnalogLimitValue)},
    {31, 1, 0, 0, 32000, ALL, {Axis, RotaryRolloverEnable, 0, 0, 0}},
    {32, 1, 0, 0, 32000, ALL, {Axis, RotaryRolloverPosition, 0, 0, 0}},
    // 33 to 38: the master units rows, acquired with the table
    {39, 0, 0, 0, 32000, ALL, OWN(Initiate)},
    {40, 0, 0, 0, 32000, ALL, OWN(InitiateCompoundIndex)},
    {41, 1, 0, 0, 32000, ALL, OWN(Name)},
    {42, 1, 0, 0, 32000, ALL, OWN(RegistrationOffset)},
    {43, 1, 0, 0, 32000, ALL, OWN(TimedIndexEnable)},
    {44, 1, 0, 13, 32000, ALL, OWN(TimedIndexTime)},
    {45, 0, 0, 27, 32000, 0x4, OWN(InitiateBlendIndex)},
    {45, 0, 0, 28, 32000, 0x80, OWN(InitiateBlendIndex)},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN

// Time results use this fixed precision, whereas distances and velocities follow the decimals read
// from the registry.
constexpr int kTimeDecimals = 4;

// A "TimeScale" value 1, 2, 3 is milliseconds, seconds, minutes.
ZentarUnits::enumTime TimeOfScale(int scale) {
    switch (scale) {
    case 1: return ZentarUnits::TIME_MS;
    case 2: return ZentarUnits::TIME_SEC;
    case 3: return ZentarUnits::TIME_MIN;
    default: return ZentarUnits::TIME_NONE;
    }
}

double Scaled(double stored, unsigned short decimals) {
    return KorBaseCalculationObject::ConvertWithLSBDigits(stored, decimals);
}
}  // namespace calc_index
}  // namespace

CalcIndex::CalcIndex() { m_strClassName = "CalcIndex"; }

HRESULT CalcIndex::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// The # flag prints a point even with no decimals, so 3 with 0 decimals is first "3." and then
// "3", while 12.5 with 2 stays "12.50". A NaN or an infinity is shown as zero, and text beyond 63
// characters is cut by snprintf.
std::string CalcIndex::FormatResult(double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    char text[64];
    std::snprintf(text, sizeof text, "%#.*f", decimals, value);
    std::string out(text);
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

// Must run before _Labels and _SetUpUnits, which take m_nTimeBase and the master decimals from the
// members set here. On time the master decimals keep their former values, and _SetUpUnits does not
// use them.
int CalcIndex::_ReadTimeBase(int timeBaseRow, int firstMasterRow) {
    int t = 0;
    _Read(static_cast<unsigned>(timeBaseRow), t, ATTR_cvxValue);
    m_nTimeBase = t;
    if (t != 2) {
        const unsigned first = static_cast<unsigned>(firstMasterRow);
        // The three rows must be consecutive and in this order; the default start of 33 reads rows
        // 33, 34 and 35.
        _Read(first, m_nMasterAccelDecimals, ATTR_cvxValue);
        _Read(first + 1, m_nMasterVelDecimals, ATTR_cvxValue);
        _Read(first + 2, m_nMasterDistDecimals, ATTR_cvxValue);
    }
    return t;
}

// Fills the unit members and the decimals that _SetUpMove and the result rows use later, then
// hands the units to the profile. Call it again after a change of time base, since that decides
// where the decimals come from.
void CalcIndex::_SetUpUnits() {
    using namespace calc_index;
    const bool onTime = m_nTimeBase == 2;
    double charLength = 0, charDistance = 0;
    _Read(ROW_DIST_DECIMAL, m_nDistDecimals, ATTR_cvxValue);
    _Read(ROW_CHAR_LENGTH, charLength, ATTR_cvxValue);
    _Read(ROW_CHAR_DISTANCE, charDistance, ATTR_cvxValue);
    m_DistanceUnits = ZentarUnits(Scaled(charDistance, m_nDistDecimals), charLength, ZentarUnits::TIME_NONE);

    double velocityChar = 1;
    // No time scale is read on the master, so velocity and acceleration then both take
    // m_eResultsTime, which starts as seconds.
    ZentarUnits::enumTime velocityTime = m_eResultsTime;
    if (onTime) {
        _Read(ROW_VEL_DECIMAL, m_nVelDecimals, ATTR_cvxValue);
        int scaling = 0, timeScale = 0;
        _Read(ROW_VEL_SCALING, scaling, ATTR_cvxValue);
        // The factor stays 1 unless scaling is on, so a stored scale has no effect while scaling
        // is off.
        if (scaling == 1) _Read(ROW_VEL_SCALE, velocityChar, ATTR_cvxValue);
        _Read(ROW_VEL_TIMESCALE, timeScale, ATTR_cvxValue);
        velocityTime = TimeOfScale(timeScale);
    } else {
        // Copying the master decimals lets later code use one member whatever the time base is.
        m_nVelDecimals = m_nMasterVelDecimals;
    }
    m_VelocityUnits = ZentarUnits(1, velocityChar, velocityTime);

    ZentarUnits::enumTime accelTime = m_eResultsTime;
    if (onTime) {
        int timeScale = 0;
        _Read(ROW_ACC_DECIMAL, m_nAccelDecimals, ATTR_cvxValue);
        _Read(ROW_ACC_TIMESCALE, timeScale, ATTR_cvxValue);
        accelTime = TimeOfScale(timeScale);
    } else {
        m_nAccelDecimals = m_nMasterAccelDecimals;
    }
    _Read(ROW_ACC_INVERT, m_nInvertAccel, ATTR_cvxValue);
    m_AccelerationUnits = ZentarUnits(1, 1, accelTime);
    m_IndexDistance = ZentarUnits(m_DistanceUnits.GetDistance(), m_DistanceUnits.GetCharUnits(), ZentarUnits::TIME_NONE);
    m_Profile.SetUnits(m_DistanceUnits, m_VelocityUnits, m_AccelerationUnits, m_nInvertAccel == 1);
}

// Needs the decimals from _SetUpUnits; deceleration shares those of acceleration. On a zero it
// returns before SetMove, so the profile still holds its earlier move and the caller must not
// compute with it.
bool CalcIndex::_SetUpMove(int velocityRow, int accelRow, int decelRow) {
    using namespace calc_index;
    double v = 0, a = 0, d = 0;
    _Read(static_cast<unsigned>(velocityRow), v, ATTR_cvxValue);
    _Read(static_cast<unsigned>(accelRow), a, ATTR_cvxValue);
    _Read(static_cast<unsigned>(decelRow), d, ATTR_cvxValue);
    v = Scaled(v, m_nVelDecimals);
    a = Scaled(a, m_nAccelDecimals);
    d = Scaled(d, m_nAccelDecimals);
    if (v == 0 || a == 0 || d == 0) return false;
    m_Profile.SetMove(v, a, d);
    return true;
}

void CalcIndex::_WriteResult(int row, double value, int decimals, bool computed) {
    // Without a result the decimals are dropped too, so the row reads "0" and not "0.000".
    _Write(static_cast<unsigned>(row), FormatResult(computed ? value : 0, computed ? decimals : 0).c_str(),
           ATTR_cvxValue);
}

// Fields that come before the formatted rows bring their own trailing comma, so the first
// formatted row adds none. On time, with the type and two rows, the line has four fields; on the
// master it has five.
std::string CalcIndex::_KeyLine(int timeBase, std::initializer_list<int> formattedRows, int typeRow, bool withType) {
    std::string line, text;
    _Read(ROW_NAME, text, ATTR_cvxValue);
    line = text + ",";
    if (timeBase != 2) {
        _Read(ROW_TIMEBASE, text, ATTR_cvxValueString);
        line += text + ",";
    }
    if (withType) {
        _Read(static_cast<unsigned>(typeRow), text, ATTR_cvxValueString);
        line += text + ",";
    }
    bool first = true;
    for (int row : formattedRows) {
        _ReadFormatted(row, text, static_cast<OnlineValueStorageEnum>(0));
        line += (first ? "" : ",") + text;
        first = false;
    }
    return line;
}

// Types 1 and 4 to 7 are labelled as positions, type 3 as a limit distance and the rest as a
// distance. The letter after each & is the same in the timed and untimed texts, so the shortcut
// keys do not move.
void CalcIndex::_Labels(int type, bool timed) {
    const char* distance = "Distance";
    if (type == 1 || type == 4 || type == 5 || type == 6 || type == 7) distance = "Position";
    if (type == 3) distance = "Limit Distance";
    _Write(ROW_DISTANCE, distance, ATTR_Title);
    _Write(ROW_VELOCITY, timed ? "Max &Velocity" : "&Velocity", ATTR_Title);
    _Write(ROW_ACCEL, timed ? "Max A&ccel" : "A&cceleration", ATTR_Title);
    _Write(ROW_DECEL, timed ? "Max D&ecel" : "D&eceleration", ATTR_Title);
    const bool onTime = m_nTimeBase == 2;
    // On the master these rows hold a master distance instead of a time, so the titles change
    // while the rows stay the same.
    _Write(ROW_IDX_TIME, onTime ? "Index Time" : "Index Master Dist", ATTR_Title);
    _Write(ROW_ACCEL_TIME, onTime ? "Accel Time" : "Accel Master Dist", ATTR_Title);
    _Write(ROW_ATVEL_TIME, onTime ? "At Velocity Time" : "At Velocity Master Dist", ATTR_Title);
    _Write(ROW_DECEL_TIME, onTime ? "Decel Time" : "Decel Master Dist", ATTR_Title);
}

// Limits the analog limit type to what the registry type accepts and sets the units of its value
// to match. Type 8 is kept on the three REG_XOL4 types but becomes 2 elsewhere, and type 2 becomes
// 7 on those three.
void CalcIndex::_AnalogLimit() {
    using namespace calc_rid;
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    if (m_pIRegistry) m_pIRegistry->GetCurrentRegistryType(type);
    int limitType = 0;
    _Read(ROW_ANALOG_TYPE, limitType, ATTR_cvxValue);
    if (type == REG_XOL4 || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ) {
        if (limitType == 3) {
            _Write(ROW_ANALOG_VALUE, static_cast<int>(UnitsPercent), ATTR_UnitsSelection);
            _Write(ROW_ANALOG_VALUE, 1, ATTR_LSBDigits);
            return;
        }
        if (limitType != 7 && limitType != 8) _Write(ROW_ANALOG_TYPE, 7, ATTR_cvxValue);
        // Types 7 and 8 use two percent digits where type 3 uses one, so the digits must be
        // written along with the units.
        _Write(ROW_ANALOG_VALUE, static_cast<int>(UnitsPercent), ATTR_UnitsSelection);
        _Write(ROW_ANALOG_VALUE, 2, ATTR_LSBDigits);
        return;
    }
    if (limitType == 2 || limitType == 3) {
        _Write(ROW_ANALOG_VALUE, static_cast<int>(UTorque), ATTR_UnitsSelection);
    } else if (limitType == 7) {
        _Write(ROW_ANALOG_VALUE, static_cast<int>(Volts), ATTR_UnitsSelection);
    } else {
        // This overwrites the stored setting itself, not only how it is shown; the units below are
        // those of the new type.
        _Write(ROW_ANALOG_TYPE, 2, ATTR_cvxValue);
        _Write(ROW_ANALOG_VALUE, static_cast<int>(UTorque), ATTR_UnitsSelection);
    }
}

// A type 3 line puts the registration offset ahead of the distance and velocity, and the initiate
// rows all receive the same text.
void CalcIndex::_KeyData(int timeBase, int type) {
    std::string line = type == 3 ? _KeyLine(timeBase, {ROW_REG_OFFSET, ROW_DISTANCE, ROW_VELOCITY}, ROW_TYPE, true)
                                 : _KeyLine(timeBase, {ROW_DISTANCE, ROW_VELOCITY}, ROW_TYPE, true);
    _Write(ROW_INITIATE, line.c_str(), ATTR_cvxKeyData);
    _Write(ROW_INITIATE_COMPOUND, line.c_str(), ATTR_cvxKeyData);
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    if (m_pIRegistry) m_pIRegistry->GetInterfaceRev(rev, baseRev);
    // Without a registry rev stays 0, so the blend row is left alone.
    if (rev >= 27) _Write(ROW_INITIATE_BLEND, line.c_str(), ATTR_cvxKeyData);
}

int CalcIndex::Invoke() {
    using namespace calc_index;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) {
        _AquirePublishers(kTable);
        _AquireMorePublishers(kCalcUserUnitsRows);
        _AquireMorePublishers(kCalcMasterUnitsRows.data());
    }

    int type = 0, timedEnable = 0;
    _Read(ROW_TYPE, type, ATTR_cvxValue);
    _Read(ROW_TIMED_ENABLE, timedEnable, ATTR_cvxValue);
    const bool timed = timedEnable == 1 && type != 3;  // a limit-distance index is never timed
    const int t = _ReadTimeBase(ROW_TIMEBASE);
    _Labels(type, timed);
    _SetUpUnits();

    // Row 27 publishes the same id as row 15. This copy picks the profile calculation below, while
    // the local type drives the labels, the timed mode and the key data.
    _Read(ROW_TYPE2, m_nType, ATTR_cvxValue);
    _Read(ROW_ROLLOVER_ENABLE, m_nRollover, ATTR_cvxValue);
    double distance = 0;
    _Read(ROW_DISTANCE, distance, ATTR_cvxValue);
    distance = ConvertWithLSBDigits(distance, m_nDistDecimals);

    CalcIndexResults results;
    bool computed = false;
    if (_SetUpMove(ROW_VELOCITY, ROW_ACCEL, ROW_DECEL)) {
        // Cleared first so that an untimed run does not pass on the time of an earlier timed one.
        m_dTimedTime = 0;
        if (timed) {
            double time = 0;
            unsigned short digits = 0;
            _Read(ROW_TIMED_TIME, time, ATTR_cvxValue);
            // The time's decimals come from its own row, not from the units rows that serve the
            // distances.
            _Read(ROW_TIMED_TIME, digits, ATTR_LSBDigits);
            m_dTimedTime = ConvertWithLSBDigits(time, digits);
        }
        m_Profile.SetTimed(timed, m_dTimedTime);
        double start = 0, rollover = 0;
        _Read(ROW_START, start, ATTR_cvxValue);
        _Read(ROW_ROLLOVER_POSN, rollover, ATTR_cvxValue);
        start = ConvertWithLSBDigits(start, m_nDistDecimals);
        rollover = ConvertWithLSBDigits(rollover, m_nDistDecimals);
        // Types 2 and 3 need only the distance. The others also take the start and rollover
        // positions, and an unknown type leaves computed false, which writes zeros.
        switch (m_nType) {
        case 2:
        case 3: computed = m_Profile.Compute(distance, results); break;
        case 4:
        case 5: computed = m_Profile.ComputeRotary(m_nType, distance, start, rollover, m_bRunBefore, results); break;
        case 1:
        case 6:
        case 7:
            computed = m_Profile.ComputeAbsolute(m_nRollover == 1, distance, start, rollover, m_bRunBefore, results);
            break;
        default: break;
        }
    }
    // Written whether or not there was a result, so values from an earlier move do not stay on the
    // page.
    _WriteResult(ROW_ACCEL_DIST, results.accelDist, m_nDistDecimals, computed);
    _WriteResult(ROW_ACCEL_TIME, results.accelTime, kTimeDecimals, computed);
    _WriteResult(ROW_ATVEL_DIST, results.atVelDist, m_nDistDecimals, computed);
    _WriteResult(ROW_ATVEL_TIME, results.atVelTime, kTimeDecimals, computed);
    _WriteResult(ROW_DECEL_DIST, results.decelDist, m_nDistDecimals, computed);
    _WriteResult(ROW_DECEL_TIME, results.decelTime, kTimeDecimals, computed);
    _WriteResult(ROW_IDX_DIST, results.idxDist, m_nDistDecimals, computed);
    _WriteResult(ROW_IDX_TIME, results.idxTime, kTimeDecimals, computed);
    _WriteResult(ROW_PEAK_VEL, results.peakVel, m_nVelDecimals, computed);

    _AnalogLimit();
    _KeyData(t, type);
    // Set only after the profile calls, so they see false on the first full run and true from then
    // on, even if that first run computed nothing.
    m_bRunBefore = true;
    _ExitInvoke();
    return 1;
}
