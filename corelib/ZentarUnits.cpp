/*
 * Implements the scaling between distance and character units and the conversion of rates between
 * time bases. Divisions go through SafeDiv, so an unset ratio or rate gives 0.
 */
#include "corelib/ZentarUnits.h"

#include "corelib/ZentarSafeMath.h"

#include <cmath>

using zentar::SafeDiv;

double ZentarUnits::GetDistancePerCharUnit() const { return SafeDiv(m_Distance, m_CharUnits); }

double ZentarUnits::GetNumberOfCharUnitsForDistance(double x) const { return SafeDiv(m_CharUnits, m_Distance) * x; }

double ZentarUnits::GetDistanceForNumberOfCharUnits(double x) const { return SafeDiv(m_Distance, m_CharUnits) * x; }

// Converts a rate, not a duration: 2 per ms is 2000 per s or 120000 per min. For a duration, swap
// from and to.
double ZentarUnits::ConvertValue(double x, enumTime from, enumTime to) {
    switch (from) {
    case TIME_MS:
        if (to == TIME_SEC) return x * 1000;
        if (to == TIME_MIN) return x * 60000;
        return x;
    case TIME_SEC:
        if (to == TIME_MS) return x / 1000;
        if (to == TIME_MIN) return x * 60;
        return x;
    case TIME_MIN:
        if (to == TIME_MS) return x / 60000;
        if (to == TIME_SEC) return x / 60;
        return x;
    default:
        return x;
    }
}

// At 5 per s, a distance of 15 takes 3 s.
double ZentarUnits::GetTimeForDistance(double x, enumTime base) const { return SafeDiv(x, GetDistancePerTimeBase(base)); }

double ZentarUnits::GetTimeForCharUnits(double x, enumTime base) const {
    return SafeDiv(x, GetCharUnitsPerTimeBase(base));
}

ZentarUnits& ZentarUnits::operator/=(double x) {
    m_Value = SafeDiv(m_Value, x);
    return *this;
}
