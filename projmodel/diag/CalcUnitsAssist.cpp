/*
 * Recomputes display precision and a speed ceiling from unit parameters held in a table of
 * registry rows. A change of an attribute leads through OnAttributeChange to the virtual Invoke,
 * which acquires the rows once, reads them by number and writes results back into some of the same
 * rows. The steps run in a fixed order: master distance, distance, velocity, then the speed limit.
 * Later steps depend on values that earlier ones have rescaled.
 */
#include "projmodel/diag/CalcUnitsAssist.h"

#include "projmodel/diag/PublisherRows.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CalcPublisherItem Unit(int index, int subscribe, int minRev, uint32_t mask, RegistryIdType a,
                                 RegistryIdType b) {
    return {index, subscribe, 0, minRev, 32000, mask, {a, b, 0, 0, 0}};
}

// Invoke addresses these rows by number, and each row's first field equals its position, so a new
// row belongs just before the end marker. Rows 3 and 4, and likewise 22 and 23, are alternatives
// for one quantity: their masks share no bit, and Invoke tries the second when the first cannot be
// read.
const CalcPublisherItem kUnitRows[] = {
    {0, 0, 0, 32767, 32000, 0x3FF, {0, 0, 0, 0, 0}},
    Unit(1, 0, 4, 0x87, 0x5026, 0x2018),  Unit(2, 1, 4, 0x87, 0x5026, 0x212F),  Unit(3, 1, 4, 0x83, 0x5026, 0x20A2),
    Unit(4, 1, 18, 0x4, 0x501B, 0x226E),  Unit(5, 1, 18, 0x4, 0x5026, 0x226D),  Unit(6, 1, 18, 0x4, 0x5026, 0x2235),
    Unit(7, 1, 0, 0x87, 0x5001, 0x2017),  Unit(8, 0, 0, 0x87, 0x5001, 0x2018),  Unit(9, 1, 0, 0x87, 0x5001, 0x212F),
    Unit(10, 1, 18, 0x4, 0x5001, 0x2235), Unit(11, 0, 0, 0x87, 0x5002, 0x2018), Unit(12, 1, 0, 0x87, 0x5002, 0x2064),
    Unit(13, 1, 0, 0x87, 0x5002, 0x2095), Unit(14, 1, 0, 0x87, 0x5002, 0x2019), Unit(15, 1, 18, 0x4, 0x5002, 0x2235),
    Unit(16, 1, 0, 0x87, 0x5003, 0x2018), Unit(17, 1, 0, 0x87, 0x5003, 0x20E2), Unit(18, 1, 0, 0x87, 0x5003, 0x2019),
    Unit(19, 1, 0, 0x87, 0x5006, 0x21E8), Unit(20, 0, 0, 0x87, 0x5006, 0x2215), Unit(21, 1, 0, 0x87, 0x5006, 0x211B),
    Unit(22, 1, 0, 0x83, 0x5018, 0x2065), Unit(23, 1, 18, 0x4, 0x5006, 0x226F), Unit(24, 1, 11, 0x87, 0x5006, 0x21C2),
    diag::kEndRow,
};

// Zero is refused too, because the checked values serve as divisors or go into a logarithm.
bool Usable(double x) { return std::isfinite(x) && x != 0.0; }

}  // namespace

CalcUnitsAssist::CalcUnitsAssist() { m_strClassName = "CalcUnitsAssist"; }
CalcUnitsAssist::~CalcUnitsAssist() = default;

// The attribute and cookie are ignored: whichever row changed, everything is recomputed, since the
// results depend on one another.
HRESULT CalcUnitsAssist::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

CalcUnitsAssistKor3::CalcUnitsAssistKor3() { m_strClassName = "CalcUnitsAssistKor3"; }
CalcUnitsAssistKor3::~CalcUnitsAssistKor3() { _ReleasePublishers(); }

// The quotient is scaled by 10^d, and its order of magnitude is then taken off d. With a = 360, b
// = 4000, c = 1 and d = 1, x is 0.9, t is -1 and the result is 2, the place of the first
// significant digit of 0.09.
unsigned int CalcUnitsAssistKor3::_GetRecommendedDP(double a, double b, unsigned int c, unsigned int d) {
    const int decimals = static_cast<int>(d);
    const double x = std::pow(10.0, decimals) * a / (b * static_cast<double>(c));
    if (!Usable(x)) return static_cast<unsigned>(std::clamp(decimals, 0, 6));
    double h = std::log10(std::fabs(x));
    // Truncation rounds toward zero, so a negative logarithm is moved down by one first: -0.05
    // must give -1, not 0.
    if (h < 0) h -= 1;
    const long t = static_cast<long>(std::trunc(h));
    return static_cast<unsigned>(std::clamp<long>(decimals - t, 0, 6));
}

bool CalcUnitsAssistKor3::ReadD(unsigned row, double& value) { return _Read(row, value, ATTR_cvxValue) != 0; }

int CalcUnitsAssistKor3::Invoke() {
    // A call refused here returns before anything is read or written. Past this point no path
    // returns early, so _ExitInvoke is reached.
    if (_EnterInvoke()) return 0;
    if (!m_nAquired) _AquirePublishers(kUnitRows);
    RegTypeEnum regType{};
    if (m_pIRegistry) m_pIRegistry->GetCurrentRegistryType(regType);
    const int type = static_cast<int>(regType);
    const bool option = type == 7 || type == 21 || type == 22;
    auto p10 = [](double e) { return std::pow(10.0, std::trunc(e)); };

    double encoderCounts = 0;
    if (!ReadD(22, encoderCounts)) ReadD(23, encoderCounts);
    if (option) {
        // Master distance.
        int on = 0;
        if (_Read(6u, on, ATTR_cvxValue) && on) {
            double cd = 0, dec = 0, counts = 0, revs = 1.0;
            ReadD(2, cd);
            ReadD(1, dec);
            if (!ReadD(3, counts)) ReadD(4, counts);
            ReadD(5, revs);
            const double whole = std::trunc(counts * revs);
            if (Usable(counts) && Usable(whole) && std::isfinite(cd) && std::isfinite(dec)) {
                const double dist = cd / p10(dec);
                // The stored number is an integer with implied decimals, so new places need a
                // rescaled number. 3600 with 1 place is 360; over 4000 counts it gets 2 places,
                // and rows 1 and 2 receive 2 and 36000.
                const unsigned dp = _GetRecommendedDP(dist, whole, 1, static_cast<unsigned>(std::trunc(dec)));
                _Write(1u, static_cast<int>(dp), ATTR_cvxValue);
                _Write(2u, dist * std::pow(10.0, dp), ATTR_cvxValue);
            }
        }
        // Distance.
        on = 0;
        double cd = 0, cl = 0, dec = 0;
        _Read(10u, on, ATTR_cvxValue);
        ReadD(9, cd);
        ReadD(7, cl);
        ReadD(8, dec);
        if (on && Usable(cl) && Usable(std::trunc(encoderCounts)) && std::isfinite(cd) && std::isfinite(dec)) {
            const double dist = cd / p10(dec);
            const unsigned dp = _GetRecommendedDP(dist, cl, static_cast<unsigned>(std::trunc(encoderCounts)),
                                                  static_cast<unsigned>(std::trunc(dec)));
            _Write(8u, static_cast<int>(dp), ATTR_cvxValue);
            _Write(9u, dist * std::pow(10.0, dp), ATTR_cvxValue);
            // The velocity step below works with the rescaled number, not the one read from row 9.
            cd = dist * std::pow(10.0, dp);
        }
        // Velocity.
        on = 0;
        if (_Read(15u, on, ATTR_cvxValue) && on) {
            double vdec = 0;
            short ts = 0;
            ReadD(11, vdec);
            _Read(14u, ts, ATTR_cvxValue);
            // The divisor is 60 times larger when ts is 2. With cd = 36000, cl = 1 and 4000
            // counts, the quotient is 0.9 and gives 1 place; at ts = 2 it is 0.015 and gives 2.
            const double k = ts == 2 ? 600.0 : 10.0;
            if (Usable(cl) && Usable(std::trunc(encoderCounts)) && std::isfinite(cd) && std::isfinite(vdec))
                _Write(11u,
                       static_cast<int>(_GetRecommendedDP(cd, k * cl, static_cast<unsigned>(std::trunc(encoderCounts)),
                                                          static_cast<unsigned>(std::trunc(vdec)))),
                       ATTR_cvxValue);
        }
    }
    // Speed limit.
    double ddec = 0, cd = 0, cl = 0, vdec = 0, scale = 1.0;
    short ts = 0;
    int scaling = 0;
    ReadD(8, ddec);
    ReadD(9, cd);
    ReadD(7, cl);
    _Read(14u, ts, ATTR_cvxValue);
    ReadD(11, vdec);
    _Read(12u, scaling, ATTR_cvxValue);
    if (scaling) {
        ReadD(13, scale);
        if (scale == 0) scale = 1.0;
    }
    RevEnum rev{};
    unsigned short baseRev = 0;
    if (m_pIRegistry) m_pIRegistry->GetInterfaceRev(rev, baseRev);
    double update = 1600;
    if (static_cast<int>(rev) >= 11) ReadD(24, update);
    const double f = ts == 3 ? 60.0 : 1.0;
    const double allowed[] = {1000, 1250, 1500, 1750, 2000, 2250, 2500};
    const double allowedOther[] = {800, 1200, 1600};
    // Only an exact match with the family's list is accepted. The preset 1600 is in the second
    // list but not in the first, so without a reading from row 24 the option family uses 1000.
    double u = option ? 1000 : 800;
    if (option) {
        for (double a : allowed)
            if (update == a) u = a;
    } else {
        for (double a : allowedOther)
            if (update == a) u = a;
    }
    if (Usable(cl) && Usable(scale) && std::isfinite(cd) && std::isfinite(ddec) && std::isfinite(vdec)) {
        const double e = (1000000.0 * f / p10(ddec)) / u;
        // The smaller of two ceilings counts. With ts = 0, ddec = 2, u = 1000, cd = 36000, cl = 1
        // and scale = 1, e is 10 and the ceilings are 327680 and 125829.12; vdec = 1 then makes m
        // 1258291.2.
        double m = std::min(32768.0 * e / scale, e * (cd / cl) * 0.34952533333333335 / scale);
        m *= p10(vdec);
        if (std::isfinite(m)) {
            m = std::min(m, 999999999.0);
            _Write(20u, m, ATTR_cvxValue);
            double motor = 0;
            ReadD(21, motor);
            // The user units limit the motor only below its own top speed.
            if (m >= motor) {
                _Write(20u, 0, static_cast<AttributeIdEnum>(12349));
            } else {
                // The state 2 and its text go together; the other branch writes state 0, so a
                // later call with a high enough limit withdraws the warning state.
                _Write(20u, 2, static_cast<AttributeIdEnum>(12349));
                _Write(20u, "MaxMotorSpeed is limited by the user units selected", static_cast<AttributeIdEnum>(12350));
            }
        }
    }
    _ExitInvoke();
    return 1;
}
