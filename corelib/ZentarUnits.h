// A quantity with a scaling ratio (distance in user units against the
// device's character units) and a time base for rates. All arithmetic is in
// double precision; a zero ratio side or a zero divisor gives 0, never an
// infinity or NaN.
#pragma once

// Holds three independent things: a value, a ratio made of m_Distance and m_CharUnits, and a time
// base. Conversions between distance and character units use the ratio and a passed number, never
// m_Value; the arithmetic and comparison operators use m_Value and leave the ratio alone.
class ZentarUnits {
public:
    // TIME_OWN stands for the object's own time base, but ConvertValue returns the value unchanged
    // for it, so a caller has to resolve it first, as ZentarMotion::GetVelocity does.
    enum enumTime { TIME_NONE = 0, TIME_OWN = 1, TIME_MS = 2, TIME_SEC = 3, TIME_MIN = 4 };

    ZentarUnits() = default;
    explicit ZentarUnits(enumTime timeBase) : m_TimeBase(timeBase) {}
    // Sets the value and leaves the ratio at 0, so scaling through this object gives 0 until both
    // SetDistance and SetCharUnits are called.
    ZentarUnits(double value, enumTime timeBase) : m_Value(value), m_TimeBase(timeBase) {}
    // With three arguments the numbers are the ratio, and the value stays 0.
    ZentarUnits(double distance, double charUnits, enumTime timeBase)
        : m_Distance(distance), m_CharUnits(charUnits), m_TimeBase(timeBase) {}
    ZentarUnits(const ZentarUnits&) = default;
    ZentarUnits& operator=(const ZentarUnits&) = default;
    // Keeps the ratio and time base, unlike assignment from another ZentarUnits, which replaces
    // them too. ZentarMotion relies on this when it sets a plain number after the units.
    ZentarUnits& operator=(double value) {
        m_Value = value;
        return *this;
    }

    double GetValue() const { return m_Value; }
    double GetDistance() const { return m_Distance; }
    double GetCharUnits() const { return m_CharUnits; }
    enumTime GetTimeBase() const { return m_TimeBase; }
    void SetValue(double v) { m_Value = v; }
    void SetDistance(double d) { m_Distance = d; }
    void SetCharUnits(double c) { m_CharUnits = c; }
    void SetTimeBase(enumTime t) { m_TimeBase = t; }

    double GetDistancePerCharUnit() const;
    double GetRatio() const { return GetDistancePerCharUnit(); }
    // With a distance of 2 for 1000 character units, x = 3 gives 1000 / 2 * 3 = 1500;
    // GetDistanceForNumberOfCharUnits turns 1500 back into 3.
    double GetNumberOfCharUnitsForDistance(double x) const;
    double GetDistanceForNumberOfCharUnits(double x) const;

    // A rate converted between time bases (ms, s, min); other bases: x.
    static double ConvertValue(double x, enumTime from, enumTime to);
    static double ExpandTime(double x, enumTime from, enumTime to) { return ConvertValue(x, from, to); }
    double ConvertValue(double x, enumTime to) const { return ConvertValue(x, m_TimeBase, to); }
    // Returns the converted value and leaves the object unchanged: 60 per min gives 1 for
    // TIME_SEC.
    double ExpandTime(enumTime to) const { return ConvertValue(m_Value, m_TimeBase, to); }
    double operator()(enumTime to) const { return ExpandTime(to); }
    // Takes only the time base from other; its value and ratio play no part.
    double operator()(const ZentarUnits& other) const { return ExpandTime(other.m_TimeBase); }

    // Here m_CharUnits is read as a count per time base: 10 with a base of seconds gives 600 per
    // minute.
    double GetCharUnitsPerTimeBase(enumTime to) const { return ConvertValue(m_CharUnits, m_TimeBase, to); }
    double GetDistancePerTimeBase(enumTime to) const { return ConvertValue(m_Distance, m_TimeBase, to); }
    double GetCharUnitsPerMinute() const { return GetCharUnitsPerTimeBase(TIME_MIN); }
    double GetCharUnitsPerSecond() const { return GetCharUnitsPerTimeBase(TIME_SEC); }
    double GetCharUnitsPerMilliSecond() const { return GetCharUnitsPerTimeBase(TIME_MS); }
    double GetDistancePerMinute() const { return GetDistancePerTimeBase(TIME_MIN); }
    double GetDistancePerSecond() const { return GetDistancePerTimeBase(TIME_SEC); }
    double GetDistancePerMilliSecond() const { return GetDistancePerTimeBase(TIME_MS); }
    // t must be expressed in base, since the rate is first converted to it: 5 per s for 3 s gives
    // 15.
    double GetDistanceForElapseTime(double t, enumTime base) const { return GetDistancePerTimeBase(base) * t; }
    double GetCharUnitsForElapseTime(double t, enumTime base) const { return GetCharUnitsPerTimeBase(base) * t; }
    double GetTimeForDistance(double x, enumTime base) const;
    double GetTimeForCharUnits(double x, enumTime base) const;

    // Comparisons look at the values only.
    bool operator==(double x) const { return m_Value == x; }
    bool operator>(double x) const { return m_Value > x; }
    bool operator<(double x) const { return m_Value < x; }
    bool operator>=(double x) const { return m_Value >= x; }
    bool operator<=(double x) const { return m_Value <= x; }
    // No time base is converted, so 60 per min and 1 per s compare as 60 and 1, not as equal
    // rates.
    bool operator==(const ZentarUnits& o) const { return m_Value == o.m_Value; }
    bool operator>(const ZentarUnits& o) const { return m_Value > o.m_Value; }
    bool operator<(const ZentarUnits& o) const { return m_Value < o.m_Value; }
    bool operator>=(const ZentarUnits& o) const { return m_Value >= o.m_Value; }
    bool operator<=(const ZentarUnits& o) const { return m_Value <= o.m_Value; }

    // Arithmetic changes this value in place and returns this object (the
    // plain operators too). Division by 0 gives 0. A ZentarUnits operand is
    // first converted to this time base.
    ZentarUnits& operator+=(double x) { m_Value += x; return *this; }
    ZentarUnits& operator-=(double x) { m_Value -= x; return *this; }
    ZentarUnits& operator*=(double x) { m_Value *= x; return *this; }
    ZentarUnits& operator/=(double x);
    // Because the left operand is modified, a + 3 with a at 5 leaves a at 8. Copy the object first
    // if its old value is still needed; a const object cannot be used on the left.
    ZentarUnits& operator+(double x) { return *this += x; }
    ZentarUnits& operator-(double x) { return *this -= x; }
    ZentarUnits& operator*(double x) { return *this *= x; }
    ZentarUnits& operator/(double x) { return *this /= x; }
    // With this in seconds at 2 and o at 60 per min, o counts as 1 and the result is 3 per s. The
    // ratio of o is ignored.
    ZentarUnits& operator+=(const ZentarUnits& o) { return *this += o.ExpandTime(m_TimeBase); }
    ZentarUnits& operator-=(const ZentarUnits& o) { return *this -= o.ExpandTime(m_TimeBase); }
    ZentarUnits& operator*=(const ZentarUnits& o) { return *this *= o.ExpandTime(m_TimeBase); }
    // Goes through the double version, so a zero operand gives 0 here too.
    ZentarUnits& operator/=(const ZentarUnits& o) { return *this /= o.ExpandTime(m_TimeBase); }
    ZentarUnits& operator+(const ZentarUnits& o) { return *this += o; }
    ZentarUnits& operator-(const ZentarUnits& o) { return *this -= o; }
    ZentarUnits& operator*(const ZentarUnits& o) { return *this *= o; }
    ZentarUnits& operator/(const ZentarUnits& o) { return *this /= o; }

private:
    double m_Value = 0;
    double m_Distance = 0;
    // Together with m_Distance this forms the ratio; while either side is 0, conversions in both
    // directions give 0.
    double m_CharUnits = 0;
    // With TIME_NONE, ConvertValue returns its input unchanged, and ZentarMotion::GetPeakVelocity
    // returns 0 for such units.
    enumTime m_TimeBase = TIME_NONE;
};
