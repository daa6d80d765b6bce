/*
 * Computes how far an axis travels while stopping from its home velocity and writes the result
 * both signed and as a magnitude. Invoke gathers the stored values into an Input, lets the static
 * StopOffset do the arithmetic, then builds the comma-separated key data for the initiate row.
 * StopOffset touches no members, so it can be run on plain numbers. An attribute change repeats
 * the whole calculation.
 */
#include "registry/calc/CalcHome.h"

#include <cmath>
#include <limits>

#include "corelib/ZentarSafeMath.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/calc/CalcUnitsRows.h"

CALDX_IMPLEMENT_SERIAL(CalcHome, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_home {
const bool kRegistered = RegisterCalcClass<CalcHome>(12);

using namespace calc_rid;
constexpr uint32_t ALL = 0x3FF;
#define OWN(id) {Home, HomeInstance, id, 0, 0}
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 0, 32000, ALL, OWN(CalculatedOffset)},
    // 1 to 10: the user units rows, acquired with the table
    {11, 1, 0, 0, 32000, ALL, OWN(Velocity)},
    {12, 1, 0, 0, 32000, ALL, OWN(Deceleration)},
    {13, 0, 0, 0, 32000, ALL, OWN(SysProgramId)},
    {14, 0, 0, 0, 32000, ALL, OWN(Initiate)},
    {15, 1, 0, 0, 32000, ALL, OWN(Name)},
    {16, 1, 0, 0, 32000, ALL, OWN(TimeBase)},
    {17, 1, 0, 0, 32000, ALL, OWN(Reference)},
    {18, 1, 0, 0, 32000, ALL, OWN(SpecifiedOffset)},
    // 19 to 24: the master units rows, acquired with the table
    {25, 0, 0, 0, 32000, ALL, OWN(cvxCalculatedOffset)},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN
// Numbers the shared master units rows from 19, which fills the gap that kTable leaves between 18
// and 25.
constexpr auto kMasterUnitsRows = CalcMasterUnitsRowsFrom(19);

constexpr double kTwo32 = 4294967296.0;  // the device's 32.32 fixed point

// The integer part, held within the range of a stored 32-bit value.
double Trunc(double x) {
    // Converting a NaN or an infinity to int is undefined, so both become 0 here, before the
    // callers cast.
    if (!std::isfinite(x)) return 0;
    constexpr double limit = std::numeric_limits<int>::max();
    return std::trunc(std::fmax(-limit, std::fmin(limit, x)));
}

double RoundHalfAway(double x) { return std::isfinite(x) ? std::round(x) : 0; }
}  // namespace calc_home
}  // namespace

CalcHome::CalcHome() { m_strClassName = "CalcHome"; }

HRESULT CalcHome::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// Works in distance counts per microsecond on time: u is the speed and w the deceleration, both
// times 2^32; n is the number of steps to standstill, and half of n times u is the distance.
int CalcHome::StopOffset(const Input& in) {
    using namespace calc_home;
    using zentar::SafeDiv;
    const double m = SafeDiv(in.charDistance, in.charLength);
    double kv = 0, ka = 0, v = in.velocity, a = in.deceleration;
    const int g = in.velTimeScale, h = in.accelTimeScale;
    if (in.timeBase == 2) {
        // The factors turn rates per second or minute into rates per microsecond. Velocity per
        // minute with acceleration time in milliseconds gives 1 / (60e6 * 1e3), the same as 1e-6 /
        // 60000.
        if (g == 2) kv = 1e-6;
        if (g == 3) kv = 1e-6 / 60;
        if (g == 2 && h == 1) ka = 1e-9;
        if (g == 2 && h == 2) ka = 1e-12;
        if (g == 3 && h == 1) ka = 1e-6 * (1.0 / 60000);
        if (g == 3 && h == 2) ka = 1e-12 / 60;
        v = ConvertWithLSBDigits(v, in.velDecimals);
        a = ConvertWithLSBDigits(a, in.accelDecimals);
    } else {
        // On the master v and a stay as stored, and the exponents account for their decimals. The
        // unsigned shorts promote to int, so an exponent may go negative: 2 - 2 - 1 gives 0.1.
        kv = std::pow(10.0, in.distDecimals - in.masterVelDecimals - in.masterDistDecimals);
        ka = std::pow(10.0, in.distDecimals - 2 * in.masterDistDecimals - in.masterAccelDecimals);
    }
    if (v == 0 || a == 0) return 0;
    const double o = v * m * kv;
    double u = RoundHalfAway(o) * kTwo32;
    const double w = std::trunc(std::isfinite(a * m * ka * kTwo32) ? a * m * ka * kTwo32 : 0);
    // A speed under half a count rounds to 0 and would lose the stopping distance, so its fraction
    // is kept instead.
    if (u == 0) {
        u = o * kTwo32;
        if (in.timeBase != 2) u = std::trunc(u);
    }
    // A deceleration too small for the fixed point truncates to 0; dividing by 1 then keeps the
    // quotient defined.
    const double n = std::trunc(SafeDiv(u, w == 0 ? 1 : w));
    const double scale = std::pow(10.0, in.distDecimals);
    // On time with v 9 per second, a 90 per second squared, m 100 and two decimals: u is
    // 3865470.57, w is 38, n is 101722, and 45.77 counts round up to 46.
    const double stopCounts = std::ceil(scale * SafeDiv(n * 0.5 * u, m * kTwo32));
    // Adds 0.002 seconds of travel at full speed, with a per-minute velocity first brought to
    // seconds. The example becomes 0.018 + 0.46 = 0.478, which is cut to 0.47 and returned as 47.
    double f = std::fabs(v) / (g == 3 ? 60 : 1) * 0.002 + stopCounts / scale;
    if (in.timeBase != 2) f = std::ceil(f);
    double r = Trunc(f * scale) / scale;
    if (v < 0) r = -r;
    if (in.scalingEnable == 1) r *= in.velocityScale;
    return static_cast<int>(Trunc(r * (in.timeBase == 2 ? scale : 1)));
}

int CalcHome::Invoke() {
    using namespace calc_home;
    // Leaves without _ExitInvoke; that call belongs only to runs that got past this test.
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) {
        _AquirePublishers(kTable);
        _AquireMorePublishers(kCalcUserUnitsRows);
        _AquireMorePublishers(kMasterUnitsRows.data());
    }

    Input in{};
    _Read(16, m_nTimeBase, ATTR_cvxValue);
    _Read(19, m_nMasterAccelDecimals, ATTR_cvxValue);
    _Read(20, m_nMasterVelDecimals, ATTR_cvxValue);
    _Read(21, m_nMasterDistDecimals, ATTR_cvxValue);
    _Read(2, m_nDistDecimals, ATTR_cvxValue);
    _Read(4, m_nVelDecimals, ATTR_cvxValue);
    _Read(8, m_nAccelDecimals, ATTR_cvxValue);
    in.timeBase = m_nTimeBase;
    in.distDecimals = m_nDistDecimals;
    in.velDecimals = m_nVelDecimals;
    in.accelDecimals = m_nAccelDecimals;
    in.masterAccelDecimals = m_nMasterAccelDecimals;
    in.masterVelDecimals = m_nMasterVelDecimals;
    in.masterDistDecimals = m_nMasterDistDecimals;
    _Read(3, in.charDistance, ATTR_cvxValue);
    _Read(1, in.charLength, ATTR_cvxValue);
    _Read(11, in.velocity, ATTR_cvxValue);
    _Read(12, in.deceleration, ATTR_cvxValue);
    _Read(7, in.velTimeScale, ATTR_cvxValue);
    _Read(10, in.accelTimeScale, ATTR_cvxValue);
    _Read(5, in.scalingEnable, ATTR_cvxValue);
    _Read(6, in.velocityScale, ATTR_cvxValue);
    const int offset = StopOffset(in);
    _Write(25, offset, ATTR_cvxValue);
    // Negating cannot overflow, because Trunc keeps the offset within plus or minus INT_MAX.
    _Write(0, offset < 0 ? -offset : offset, ATTR_cvxValue);

    std::string line, text;
    _Read(15, text, ATTR_cvxValue);
    line = text + ",";
    // The time base text is a field of the line only on the master, so a line on time has four
    // fields and one on the master five.
    if (m_nTimeBase != 2) {
        _Read(16, text, ATTR_cvxValueString);
        line += text + ",";
    }
    _Read(17, text, ATTR_cvxValueString);
    line += text + ",";
    _ReadFormatted(18, text, static_cast<OnlineValueStorageEnum>(0));
    line += text + ",";
    _ReadFormatted(11, text, static_cast<OnlineValueStorageEnum>(0));
    line += text;
    _Write(14, line.c_str(), ATTR_cvxKeyData);
    _ExitInvoke();
    return 1;
}
