// The effective range of a parameter (prange::EffectiveRange): the data's
// bounds, the data type's, the units object's decimals, the derived lowest
// value of quantities that cannot be negative, and the choices of a list.
#include <gtest/gtest.h>

#include <map>

#include "registry/ParameterRange.h"
#include "tests/registry/UnitsFixture.h"

namespace {

prange::ParameterRange RangeByName(CoRegistry& reg, const char* name) {
    return prange::EffectiveRange([&](AttributeIdEnum id, TqlVariant& v) {
        v.Clear();
        return SUCCEEDED(reg.GetAttribute(name, id, v)) && v.vt != VT_EMPTY;
    });
}

// A parameter of given attributes, as a page that serves one answers.
prange::ParameterRange RangeOf(const std::map<AttributeIdEnum, TqlVariant>& attributes) {
    return prange::EffectiveRange([&](AttributeIdEnum id, TqlVariant& v) {
        auto it = attributes.find(id);
        if (it == attributes.end()) return false;
        v = it->second;
        return true;
    });
}

TEST(ParameterRange, NamesOfQuantitiesThatCannotBeNegative) {
    const std::pair<const char*, bool> cases[] = {
        {"FeedRateDecelerationTime", true}, {"FeedholdDecelTime", true}, {"Friction", true},
        {"Inertia", true}, {"CharacteristicLength", true}, {"Counts", true},
        {"Deceleration", true}, {"Acceleration", true}, {"DebounceTime", true},
        {"AccelType", false}, {"AccelEnable", false}, {"Accelerating", false}, {"InvertAcceleration", false},
        {"TorqueLevel", false}, {"Ratio", false}, {"Direction", false}, {"Velocity", false},
        {"Timer", false}, {"Lengthy", false}, {"", false},
        {"PosnFeedbackInCounts", false}, {"PosnCmdInCounts", false}, {"HonorDecelRamp", false},
        {"cvxMotorEncoderCounts", true}, {"UMasterAcceleration", true}, {"cvxPeakTorque", true},
    };
    for (const auto& [name, never] : cases) EXPECT_EQ(prange::NeverNegativeName(name), never) << name;
}

TEST(ParameterRange, BoundsDecimalsAndDerivedFromTheData) {
    auto reg = MakeUnitsRegistry();
    // No bound in the data, a time: 0 is its lowest, derived; its top the type's.
    prange::ParameterRange r = RangeByName(*reg, "MotorAxis.FeedRateDecelerationTime");
    EXPECT_EQ(r.kind, prange::ValueKind::Number);
    EXPECT_EQ(r.min, 0);
    EXPECT_TRUE(r.minDerived);
    EXPECT_EQ(r.max, 2147483647.0);
    EXPECT_FALSE(r.maxDerived);
    // Stated bounds are the data's, not derived.
    r = RangeByName(*reg, "DistUnits.CharacteristicLength");
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 2000);
    EXPECT_FALSE(r.minDerived);
    EXPECT_FALSE(r.fraction);
    EXPECT_TRUE(r.AdmitsRaw(2000));
    EXPECT_FALSE(r.AdmitsRaw(2001));
    EXPECT_FALSE(r.AdmitsRaw(-3));
    EXPECT_FALSE(r.AdmitsRaw(2.5));
    // A signed setting of no such quantity keeps its type's bounds.
    r = RangeByName(*reg, "MotorAxis.AccelType");
    EXPECT_EQ(r.min, -2147483648.0);
    EXPECT_FALSE(r.minDerived);
    // A text: its longest length.
    r = RangeByName(*reg, "DistUnits.Name");
    EXPECT_EQ(r.kind, prange::ValueKind::Text);
    EXPECT_EQ(r.maxLength, 32u);
    // A selection list: the values it offers.
    r = RangeByName(*reg, "DistUnits.Decimal");
    EXPECT_FALSE(r.isSigned);
    EXPECT_EQ(r.min, 0);
    ASSERT_FALSE(r.choices.empty());
    EXPECT_TRUE(r.AdmitsRaw(static_cast<double>(r.choices.front().first)));
    EXPECT_FALSE(r.AdmitsRaw(static_cast<double>(r.choices.back().first + 1)));
}

TEST(ParameterRange, DecimalsMakeFractionsAndTheRuleNamesThem) {
    prange::ParameterRange r = RangeOf({{ATTR_AtomicDataType, TqlVariant(2)}, {ATTR_LSBDigits, TqlVariant(3)},
                                        {ATTR_Min, TqlVariant(-10000)}, {ATTR_Max, TqlVariant(10000)}});
    EXPECT_TRUE(r.fraction);
    EXPECT_EQ(r.decimals, 3);
    EXPECT_DOUBLE_EQ(r.ShownMax(), 10.0);
    EXPECT_EQ(r.RuleText(), "Range:\tMin = -10.000\n\tMax = 10.000");
    // Unsigned: never below 0, an unsigned maximum held as a signed number.
    r = RangeOf({{ATTR_AtomicDataType, TqlVariant(4)}, {ATTR_Min, TqlVariant(-5)}, {ATTR_Max, TqlVariant(-1)}});
    EXPECT_EQ(r.min, 0);
    EXPECT_EQ(r.max, 4294967295.0);
    EXPECT_EQ(r.RuleText(), "Range:\tMin = 0\n\tMax = 4294967295\nWhole numbers only.");
    // A 16-bit type holds a wider bound of the data to its own.
    r = RangeOf({{ATTR_AtomicDataType, TqlVariant(1)}, {ATTR_Max, TqlVariant(100000)}});
    EXPECT_EQ(r.max, 32767);
}

}  // namespace
