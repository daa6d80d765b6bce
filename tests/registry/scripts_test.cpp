// "name = value" script lines: conversions, trimming, and every refusal
// reported as a failed line with its text.
#include <gtest/gtest.h>

#include "RegFilesFixture.h"

using namespace regfiles;

// Every row runs against the same registry, so a refused row is checked against the value the rows
// before it left. Each one checks the result code, the error text and the stored value.
TEST(ParameterScript, LinesAreAppliedOrReportedOneByOne) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    std::map<int, std::string> byType;
    for (const Picked& p : PickParameters(*reg)) {
        // Text and string parameters share one key, and when several have the same type the last
        // one picked wins.
        byType[p.type == DTA_TEXT ? DTA_STRING : p.type] = p.name;
        Mark(*reg, p.name, 1);
    }
    ASSERT_TRUE(byType.count(DTA_INT32) && byType.count(DTA_BOOL) && byType.count(DTA_STRING));
    const std::string num = byType[DTA_INT32], flag = byType[DTA_BOOL], text = byType[DTA_STRING];
    DescNode* desc = reg->GetRegNode(num.c_str(), -1)->GetDesc();
    // With one decimal digit the stored integer is ten times the written number: 12.5 becomes 125.
    // The limits apply to the stored integer, so 200 is refused because 2000 is above 1000.
    desc->SetAttribute(ATTR_LSBDigits, TqlVariant(1));
    desc->SetAttribute(ATTR_Min, TqlVariant(-1000));
    desc->SetAttribute(ATTR_Max, TqlVariant(1000));
    // For a text the maximum is a length: "ABC" is accepted but kept as "AB".
    reg->GetRegNode(text.c_str(), -1)->GetDesc()->SetAttribute(ATTR_Max, TqlVariant(2));
    // A number shown through a selection list: its selection's name is read.
    const std::string volts = "MotorAxis.LineVoltage";
    Mark(*reg, volts, 1);

    struct Case {
        std::string line;
        HRESULT result;
        const char* error;  // %d the line number, %s the line; "" for none
        std::string parm;   // checked afterwards when not empty
        int64_t value;
        std::string textValue;
    };
    // The order matters: -3.25 scales to -32.5 and is stored as -33, and the three refusals after
    // it must leave that -33 in place.
    const std::vector<Case> cases = {
        {num + " = 12.5", S_OK, "", num, 125, ""},
        {"   " + num + "\t=  -3.25  ", S_OK, "", num, -33, ""},  // trimmed, rounded to nearest
        {num + " = 200", S_FALSE, "Line: %d, Failed to set data for line: \"%s\"", num, -33, ""},
        {num + " = 12abc", S_FALSE, "Line: %d, Numeric value not valid for line: \"%s\"", num, -33, ""},
        {num + " 12", E_FAIL, "Line: %d, Can not find \" = \"character in  \"%s\"", num, -33, ""},
        {"NoSuch.Thing = 1", S_FALSE, "Line: %d, Can not find variable in  \"%s\"", "", 0, ""},
        {flag + " = 1", S_FALSE, "Line: %d, Variable requires a Boolean for line: \"%s\"", "", 0, ""},
        {flag + " = Yes", S_OK, "", flag, 1, ""},
        {flag + " = No ", S_OK, "", flag, 0, ""},
        {text + " = ABC", S_OK, "", text, 0, "AB"},
        {volts + " = Volts480", S_OK, "", volts, 480, ""},
        {volts + " = Volts999", S_FALSE, "Line: %d, Numeric value not valid for line: \"%s\"", volts, 480, ""},
    };
    int line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ++line;
        std::string errors;
        EXPECT_EQ(reg->GetRegistryInterface()->SetVariable(line, c.line, errors), c.result);
        char expected[600];
        // The pattern takes the line number first, then the line exactly as passed in, untrimmed.
        // An empty pattern ignores both arguments.
        std::snprintf(expected, sizeof expected, c.error, line, c.line.c_str());
        EXPECT_EQ(errors, *c.error ? std::string(expected) + "\n" : std::string());
        if (c.parm.empty()) continue;
        const TqlVariant v = ValueOf(*reg, c.parm);
        if (!c.textValue.empty()) {
            std::string got = v.GetText();
            // Trailing blanks are dropped before comparing. A text of blanks alone gives npos, and
            // npos + 1 is 0, so it becomes empty.
            EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.textValue);
        } else {
            int64_t n = 0;
            VariantToInt64(v, n);
            EXPECT_EQ(n, c.value);
        }
    }
}
