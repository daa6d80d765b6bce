/*
 * Checks the unit arithmetic of ZentarUnits and the motion figures that ZentarMotion derives from
 * it. A ZentarUnits value carries a time base, and conversions treat it as a rate, so a longer
 * time base gives a larger number. ZentarMotion takes units, acceleration, distance and velocity
 * through its setters and then answers with peak velocity, time and distance. Inputs that would
 * lead to a division by zero or a root of a negative number must give 0.
 */
#include "corelib/ZentarMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using U = ZentarUnits;

// Each value is an amount per unit of time: 120 per minute is 2 per second, and 2.5 per second is
// 0.0025 per millisecond. TIME_NONE as source and TIME_OWN as target leave the number as it is.
TEST(ZentarUnits, RateConversionTable) {
    struct Case {
        double x;
        U::enumTime from, to;
        double expected;
    } cases[] = {
        {2.5, U::TIME_SEC, U::TIME_MS, 0.0025}, {2.5, U::TIME_MS, U::TIME_MIN, 150000},
        {7, U::TIME_NONE, U::TIME_SEC, 7},       {1, U::TIME_MS, U::TIME_SEC, 1000},
        {120, U::TIME_MIN, U::TIME_SEC, 2},      {6, U::TIME_SEC, U::TIME_MIN, 360},
        {60000, U::TIME_MIN, U::TIME_MS, 1},     {3, U::TIME_SEC, U::TIME_SEC, 3},
        {3, U::TIME_SEC, U::TIME_OWN, 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(U::ConvertValue(c.x, c.from, c.to), c.expected) << c.from << "->" << c.to;
}

TEST(ZentarUnits, RatiosAndArithmetic) {
    // One distance unit corresponds to 4096 character units per second, so distance 2 is 8192
    // units and takes two seconds.
    U u(1, 4096, U::TIME_SEC);
    EXPECT_DOUBLE_EQ(u.GetNumberOfCharUnitsForDistance(2), 8192);
    EXPECT_DOUBLE_EQ(u.GetRatio(), 1.0 / 4096);
    EXPECT_DOUBLE_EQ(u.GetDistanceForNumberOfCharUnits(8192), 2);
    EXPECT_DOUBLE_EQ(u.GetCharUnitsPerMinute(), 4096 * 60);
    EXPECT_DOUBLE_EQ(u.GetTimeForCharUnits(8192, U::TIME_SEC), 2);

    U v(10, U::TIME_SEC);
    U& r = v + 1.0;  // the plain operator changes the object itself
    EXPECT_EQ(&r, &v);
    EXPECT_DOUBLE_EQ(v.GetValue(), 11);
    U perMs(0.5, U::TIME_MS);  // 0.5 per ms is 500 per s
    v += perMs;
    EXPECT_DOUBLE_EQ(v.GetValue(), 511);
    EXPECT_TRUE(v > 500.0);
    EXPECT_TRUE(U(1, U::TIME_MS) == U(1, U::TIME_SEC));  // values only
    // The call operator returns the value in another time base: 511 per second is 30660 per
    // minute.
    EXPECT_DOUBLE_EQ(v(U::TIME_MIN), 511 * 60);
}

TEST(ZentarUnits, ZeroUnitsGiveZeroNotInfinity) {
    U zero;
    EXPECT_EQ(zero.GetRatio(), 0);
    EXPECT_EQ(zero.GetNumberOfCharUnitsForDistance(5), 0);
    EXPECT_EQ(zero.GetDistanceForNumberOfCharUnits(5), 0);
    EXPECT_EQ(zero.GetTimeForDistance(5, U::TIME_SEC), 0);
    U v(3, U::TIME_SEC);
    v /= 0.0;
    EXPECT_EQ(v.GetValue(), 0);
}

// One-to-one units on a base of seconds keep scaling out of the results, so the expected figures
// follow from acceleration, distance and velocity alone.
ZentarMotion Move(double acceleration, double distance, double velocity) {
    ZentarMotion m;
    m.SetVelocityUnits(U(1, 1, U::TIME_SEC));
    m.SetAccelerationUnits(U(1, 1, U::TIME_SEC));
    m.SetDistanceUnits(U(1, 1, U::TIME_SEC));
    m.SetAccelerationPerTime(acceleration);
    m.SetMaxDistance(distance);
    m.SetVelocity(velocity);
    return m;
}

TEST(ZentarMotion, TrapezoidalMoves) {
    struct Case {
        double a, d, v;
        double peak, time, distance;
    } cases[] = {
        {10, 5, 20, 10, 1, 5},
        {10, 5, 5, 5, 0.5, 1.25},
    };
    for (const Case& c : cases) {
        ZentarMotion m = Move(c.a, c.d, c.v);
        EXPECT_DOUBLE_EQ(m.GetPeakVelocity(U::TIME_SEC), c.peak);
        EXPECT_DOUBLE_EQ(m.GetPeakVelocity(U::TIME_OWN), c.peak);
        EXPECT_DOUBLE_EQ(m.GetMotionTime(U::TIME_SEC), c.time);
        EXPECT_DOUBLE_EQ(m.GetMotionDistance(), c.distance);
    }
    ZentarMotion m = Move(10, 5, 20);
    EXPECT_DOUBLE_EQ(m.GetPeakVelocity(U::TIME_MIN), 600);
    EXPECT_DOUBLE_EQ(m.GetVelocity(U::TIME_MIN), 1200);
    EXPECT_DOUBLE_EQ(m._TimeFromAccelAndDistance(5).GetValue(), 1);
}

TEST(ZentarMotion, DegenerateMovesAreDefined) {
    // Each move spoils one input: no acceleration, units left at their defaults, no time base, a
    // zero in the distance ratio, and a negative acceleration.
    ZentarMotion noAccel = Move(0, 5, 20);
    ZentarMotion noUnits;
    noUnits.SetAccelerationPerTime(10);
    ZentarMotion noTimeBase = Move(10, 5, 20);
    noTimeBase.SetAccelerationUnits(U(1, 1, U::TIME_NONE));
    ZentarMotion zeroRatio = Move(10, 5, 20);
    zeroRatio.SetDistanceUnits(U(1, 0, U::TIME_SEC));
    ZentarMotion negative = Move(-10, 5, 20);
    for (ZentarMotion* m : {&noAccel, &noUnits, &noTimeBase, &zeroRatio, &negative}) {
        for (double x : {m->GetPeakVelocity(U::TIME_SEC), m->GetMotionTime(U::TIME_SEC), m->GetMotionDistance(),
                         m->_TimeFromAccelAndDistance(5).GetValue()}) {
            EXPECT_TRUE(std::isfinite(x));
            EXPECT_EQ(x, 0);
        }
    }
}

TEST(ZentarMotion, AccelerationAsDuration) {
    ZentarMotion m;
    m.SetAccelerationPerDuration(250);
    EXPECT_DOUBLE_EQ(m.GetAcceleration(), 4000);
    EXPECT_EQ(m.GetAccelerationMode(), 1);
    // A duration of zero gives zero acceleration instead of a division by zero.
    m.SetAccelerationPerDuration(0);
    EXPECT_EQ(m.GetAcceleration(), 0);
    EXPECT_EQ(m.GetEndingVelocity(), 0);
}

}  // namespace
