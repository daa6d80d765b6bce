// Units objects on a registry built from the shipped description data:
// number formatting, the fixed units items, forwarding to the item's node
// and the decimal-places lists.
#include <gtest/gtest.h>

#include <cstdio>

#include "registry/units/UnitsBase.h"
#include "tests/registry/UnitsFixture.h"

namespace {

std::string Printf(const char* format, int digits, double x) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, digits, x);
    return buf;
}

// Volts: unit text "volts", three decimal places.
constexpr int kVolts = 0x510C;

TEST(UnitsFormat, RawValuesFormatAsPrintfDoes) {
    auto reg = MakeUnitsRegistry();
    IUnitsObject* volts = UnitsOf(*reg, kVolts);
    ASSERT_NE(volts, nullptr);
    struct Case {
        int raw, flags, digits;
        double exact;  // raw / 10^digits, for the printf oracle (digits > 0)
        const char* unit;
    } cases[] = {
        {1234, 1, -1, 1.234, " volts"},     // the object's own three places
        {1234, 0, -1, 1.234, ""},
        {12345, 0, 3, 12.345, ""},
        {-5, 0, 2, -0.05, ""},
        {-5, 1, 2, -0.05, " volts"},
        {1000000000, 0, 9, 1.0, ""},        // one run of eight divisions, then one
        {123456789, 0, 10, 0.0123456789, ""},
        {-2147483647 - 1, 0, 4, -214748.3648, ""},
        {2147483647, 1, 16, 2.147483647e-7, " volts"},
        {7, 2, 1, 0.7, ""},                 // bit 0 clear: no unit text
    };
    for (const Case& c : cases) {
        const int digits = c.digits == -1 ? 3 : c.digits;
        EXPECT_EQ(Format(volts, c.raw, c.flags, c.digits), Printf("%#.*f", digits, c.exact) + c.unit)
            << c.raw << " with " << c.digits;
    }
    // Zero or fewer places: the plain integer, negative values too.
    for (int digits : {0, -2, -7}) {
        EXPECT_EQ(Format(volts, -7, 0, digits), "-7");
        EXPECT_EQ(Format(volts, -7, 1, digits), "-7 volts");
    }
}

TEST(UnitsFormat, ManyPlacesAreNotCut) {
    // A text longer than any fixed buffer: every place is there.
    const std::string text = UnitsBase::FormatScaled(5, 300);
    ASSERT_EQ(text.size(), 302u);
    EXPECT_EQ(text.substr(0, 2), "0.");
    EXPECT_EQ(text.find_first_not_of('0', 2), 301u);
    EXPECT_EQ(text.back(), '5');
}

TEST(UnitsFixed, ItemsCarryTheirDescriptionValues) {
    auto reg = MakeUnitsRegistry();
    struct Case {
        int item;
        int raw;
        const char* text;  // FormatValue(raw, flags 1, own places)
        int64_t min, max;  // as the object's publisher reads them; INT64_MIN: none
    } cases[] = {
        {0x510C, 1234, "1.234 volts", -10000, 10000},              // Volts
        {0x506C, 1500, "1.500 years.days", 0, 9364},               // UnitsYearsDays
        {0x5072, 77, "77 [1/2^32 revs]", 0, 65535},                // UnitsEncRevFinePosition
        {0x5080, 15, "1.5 msec", INT64_MIN, INT64_MIN},            // Milliseconds_D1
        {0x5120, 1005, "100.5 % Cont.", 0, 2147483647},            // PercentContinuous
        {0x5171, 1, "0.000001 seconds", INT64_MIN, INT64_MIN},     // SecondsD6
        {0x5184, -3, "-3 -", -2147483647, 2147483647},             // UnitsINT32
        {0x50B9, 42, "42", 1, 2147483647},                         // UnitsAlternateMasterScaling
        {0x516E, 42, "42", INT64_MIN, INT64_MIN},                  // UIpAddress: no units of its own
        {0x5181, -9, "-9", -2147483648LL, 2147483647},             // URkAnalogOutCh2: no source, any value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        IUnitsObject* units = UnitsOf(*reg, c.item);
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(Format(units, c.raw), c.text);
        IDataPublisher* publisher = UnitsPublisherOf(*reg, c.item);
        for (auto [id, expected] : {std::pair{ATTR_Min, c.min}, std::pair{ATTR_Max, c.max}}) {
            TqlVariant v;
            int64_t n = INT64_MIN;
            if (SUCCEEDED(publisher->GetAttribute(static_cast<IDataSubscriber*>(nullptr), id, v))) VariantToInt64(v, n);
            EXPECT_EQ(n, expected) << id;
        }
    }
}

TEST(UnitsFixed, SubscriptionsGoToTheItemNodeWithCookieZero) {
    auto reg = MakeUnitsRegistry();
    IDataPublisher* volts = UnitsPublisherOf(*reg, kVolts);
    ASSERT_NE(volts, nullptr);
    RecordingSubscriber subscriber;
    ASSERT_EQ(volts->Subscribe(&subscriber, ATTR_UnitString, 0, 7), S_OK);
    TqlVariant text("mV");
    ASSERT_EQ(reg->SetAttribute(Addr{0x5100, kVolts}, ATTR_UnitString, text), S_OK);
    ASSERT_FALSE(subscriber.Changes().empty());
    EXPECT_EQ(subscriber.Changes().back(), (std::pair<uint32_t, ULONG>{ATTR_UnitString, 0}));
    // Reads through the object read the item node.
    TqlVariant v;
    ASSERT_EQ(volts->GetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_UnitString, v), S_OK);
    EXPECT_EQ(v.GetText(), "mV");
    EXPECT_EQ(volts->Unsubscribe(&subscriber, ATTR_UnitString), S_OK);
}

TEST(UnitsFixed, WithoutAnItemNodeForwardingFails) {
    UnitsBase orphan;  // no registry, so no base publisher
    TqlVariant v(5);
    EXPECT_EQ(orphan.GetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_Min, v), E_FAIL);
    EXPECT_EQ(v.vt, VT_EMPTY);
    RecordingSubscriber subscriber;
    EXPECT_EQ(orphan.Subscribe(&subscriber, ATTR_NULL, 0, 1), E_FAIL);
    EXPECT_EQ(orphan.Unsubscribe(&subscriber, ATTR_NULL), E_FAIL);
    std::string text;
    EXPECT_EQ(orphan.FormatValue(12, text, 1, -1), S_OK);
    EXPECT_EQ(text, "12 NOT INITIALIZED");
}

TEST(UnitsDecimalPlaces, ListsThePlacesAsPatternsOrCounts) {
    auto reg = MakeUnitsRegistry();
    IUnitsObject* places = UnitsOf(*reg, 0x5136);
    ASSERT_NE(places, nullptr);
    const std::vector<std::pair<int, std::string>> patterns = {
        {0, "0."}, {1, "0.0"}, {2, "0.00"}, {3, "0.000"}, {4, "0.0000"}, {5, "0.00000"}, {6, "0.000000"}};
    EXPECT_EQ(ListOf(places, 1), patterns);
    std::vector<std::pair<int, std::string>> counts;
    for (int i = 0; i <= 6; ++i) counts.emplace_back(i, std::to_string(i));
    EXPECT_EQ(ListOf(places, 0), counts);

    std::string text = "kept";
    EXPECT_EQ(places->FormatValue(7, text, 1, -1), E_FAIL);
    EXPECT_EQ(text, "BadValue(7)");
    EXPECT_EQ(places->FormatValue(-1, text, 0, -1), E_FAIL);
    EXPECT_EQ(text, "BadValue(-1)");

    POSITION bad = reinterpret_cast<POSITION>(uintptr_t{5});
    int value = 0;
    EXPECT_EQ(places->GetNext(bad, value, text, 1), E_INVALIDARG);
}

TEST(UnitsDecimalPlaces, ParametersOfTheUnitsPagesUseTheList) {
    auto reg = MakeUnitsRegistry();
    // DistUnits.Decimal shows its count as a pattern.
    EXPECT_EQ(TextByName(*reg, "DistUnits.Decimal", ATTR_cvxValueString), "0.0000");
    ASSERT_EQ(SetByName(*reg, "DistUnits.Decimal", TqlVariant(static_cast<unsigned short>(2))), S_OK);
    EXPECT_EQ(TextByName(*reg, "DistUnits.Decimal", ATTR_cvxValueString), "0.00");
}

}  // namespace

namespace {

TEST(UnitsAnalogIn, TypedNameOrTheDestination) {
    auto reg = MakeUnitsRegistry(REG_KOR3, 28);
    ASSERT_EQ(SetByName(*reg, "DriveAnalogInput.Name", TqlVariant("psi")), S_OK);
    ASSERT_EQ(SetByName(*reg, "DriveAnalogInput.Decimal", TqlVariant(2)), S_OK);
    ASSERT_EQ(SetByName(*reg, "DriveAnalogInput.ValueIn", TqlVariant(123)), S_OK);
    EXPECT_EQ(TextByName(*reg, "DriveAnalogInput.ValueIn", ATTR_cvxValueString), "1.23 psi");
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, 0x5036}, ATTR_Max), 2147483647);
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, 0x5036}, ATTR_Min), -2147483647 - 1);

    // A destination that does not resolve: unit "?", no places, full limits.
    ASSERT_EQ(SetByName(*reg, "DriveAnalogInput.ModuleDestinationEnable", TqlVariant(1)), S_OK);
    EXPECT_EQ(TextByName(*reg, "cvxUnits.UAnalogIn", ATTR_UnitString), "?");
    EXPECT_EQ(IntOf(*reg, Addr{0x5100, 0x5036}, ATTR_LSBDigits), 0);
    EXPECT_EQ(TextByName(*reg, "DriveAnalogInput.Name"), "?");

    // Disabled again: the typed name and places rule.
    ASSERT_EQ(SetByName(*reg, "DriveAnalogInput.ModuleDestinationEnable", TqlVariant(0)), S_OK);
    ASSERT_EQ(SetByName(*reg, "DriveAnalogInput.Name", TqlVariant("bar")), S_OK);
    EXPECT_EQ(TextByName(*reg, "DriveAnalogInput.ValueIn", ATTR_cvxValueString), "123 bar");
}

}  // namespace
