/*
 * Builds the motion model of a cam from its registry rows, using the steps inherited from
 * CalcIndex. A run reads the time base and the master's counts, sets up the units, then the move
 * from velocity and the two ramps, and only if that succeeds scales the distance and splits it
 * into the profile. The results stay in members for the getters to hand out.
 */
#include "registry/calc/CalcCam.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/calc/CalcUnitsRows.h"

CALDX_IMPLEMENT_SERIAL(CalcCam, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_cam {
const bool kRegistered = RegisterCalcClass<CalcCam>(64);

using namespace calc_rid;
constexpr uint32_t ALL = 0x3FF;
constexpr RegistryIdType kCamInstance = 0x95FF, kCamType = 0x23E6;
#define OWN(id) {Cam, kCamInstance, id, 0, 0}
// The numbers 1 to 10 and 29 to 34 must stay free here, because Invoke adds rows with those
// numbers to the same set.
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 0, 32000, ALL, {Cam, kCamInstance, 0, 0, 0}},
    // 1 to 10: the user units rows, acquired with the table
    {11, 1, 0, 0, 32000, ALL, OWN(Acceleration)},
    {12, 1, 0, 0, 32000, ALL, OWN(Deceleration)},
    {13, 1, 0, 0, 32000, ALL, OWN(Distance)},
    {14, 1, 0, 0, 32000, ALL, OWN(Velocity)},
    {15, 1, 0, 0, 32000, ALL, OWN(kCamType)},
    {16, 1, 0, 0, 32000, ALL, OWN(TimeBase)},
    // 29 to 34: the master units rows, acquired with the table
    {35, 1, 0, 0, 32000, ALL, OWN(Name)},
    {38, 1, 0, 13, 32000, ALL, OWN(TimedIndexTime)},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN
// The master rows are numbered from 29, so the three ROW_MASTER constants below must move along if
// this start changes.
constexpr auto kMasterUnitsRows = CalcMasterUnitsRowsFrom(29);
constexpr int ROW_MASTER_DECIMALS = 29, ROW_MASTER_COUNTS = 32, ROW_MASTER_ENCODER_COUNTS = 33, ROW_TIMED = 38;
}  // namespace calc_cam
}  // namespace

CalcCam::CalcCam() { m_strClassName = "CalcCam"; }

int CalcCam::Invoke() {
    using namespace calc_cam;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) {
        _AquirePublishers(kTable);
        _AquireMorePublishers(kCalcUserUnitsRows);
        _AquireMorePublishers(kMasterUnitsRows.data());
    }
    // Cleared first, so that a cam on time does not keep the counts of an earlier run.
    m_nMasterCounts = 0;
    // Time base 2 skips both reads. Otherwise row 32 is tried first, and the encoder's row 33 only
    // when row 32 cannot be read.
    if (_ReadTimeBase(ROW_TIMEBASE, ROW_MASTER_DECIMALS) != 2 &&
        !_Read(ROW_MASTER_COUNTS, m_nMasterCounts, ATTR_cvxValue))
        _Read(ROW_MASTER_ENCODER_COUNTS, m_nMasterCounts, ATTR_cvxValue);
    _SetUpUnits();
    if (_SetUpMove(ROW_VELOCITY, ROW_ACCEL, ROW_DECEL)) {
        double distance = 0, time = 0;
        unsigned short digits = 0;
        _Read(ROW_DISTANCE, distance, ATTR_cvxValue);
        _Read(ROW_TIMED, time, ATTR_cvxValue);
        _Read(ROW_TIMED, digits, ATTR_LSBDigits);
        // The time is scaled by its own row's decimals, the distance by the distance decimals held
        // in the object.
        m_dTimedTime = ConvertWithLSBDigits(time, digits);
        distance = ConvertWithLSBDigits(distance, m_nDistDecimals);
        // A distance of zero has nothing to divide between the segments, so Split is not called.
        if (distance != 0) m_Profile.Split(distance);
    }
    _ExitInvoke();
    return 1;
}
