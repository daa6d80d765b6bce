/*
 * Derives the texts and limits of the distance units from the unit settings and the motor's
 * encoder data. Invoke reads the settings by row number, works out the distance per revolution,
 * divides it by the encoder counts for the resolution and writes the results back through the same
 * table. A change of a subscribed setting leads to a full new run, and the invoke guard stops a
 * run from nesting in itself.
 */
#include "registry/units/UnitsDistance.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsDistance, UnitsBase, 0xFFFF)

namespace {
namespace units_distance {
using namespace units_rows;
constexpr uint32_t kMotorData = kModule | kVyxP;
// Invoke addresses these rows by literal number, so a row can't be moved without changing it
// there. Rows with a family mask can be missing, hence the _HasRow tests.
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x5101),         // cvxUnits.Udistance
    Row(1, false, 0x5001, 0x2501),         // DistUnits.cvxRange
    Row(2, true, 0x5001, 0x2001),          // DistUnits.Name
    Row(3, false, 0x5001, 0x209B),         // DistUnits.cvxReference
    Row(4, false, 0x5001, 0x2508),         // DistUnits.cvxResolution
    Row(5, true, 0x5001, 0x212F),          // DistUnits.CharacteristicDistance
    Row(6, true, 0x5001, 0x2017),          // DistUnits.CharacteristicLength
    Row(7, true, 0x5001, 0x2018),          // DistUnits.Decimal
    Row(8, true, 0x5006, 0x2049),          // MotorAxis.PositiveDirection
    Row(9, true, 0x5021, 0x2133, kMotorData),   // UserDefinedMotorData.CustomMotorFlag
    Row(10, true, 0x5021, 0x2134, kMotorData),  // UserDefinedMotorData.EncoderLinesPerRev
    Row(11, true, 0x5006, 0x226F, kXol4),       // MotorAxis.cvxMotorEncoderCounts
    Row(12, true, 0x5021, 0x2135, kMotorData),  // UserDefinedMotorData.EncoderLinesPerRevExponent
    End(),
};
}  // namespace units_distance
}  // namespace

UnitsDistance::UnitsDistance() { m_strClassName = "UnitsDistance"; }

HRESULT UnitsDistance::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int UnitsDistance::Invoke() {
    using namespace units_distance;
    if (_EnterInvoke()) return 0;
    // The publishers are acquired on the first run and reused as long as the table pointer is set.
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    _Read(2, m_strUnitString, ATTR_cvxValue);
    _Read(7, m_nLSBDigits, ATTR_cvxValue);
    std::string direction;
    _Read(8, direction, ATTR_cvxValueString);
    int length = 0;
    _Read(6, length, ATTR_cvxValue);
    double distance = 0;
    _Read(5, distance, ATTR_cvxValue);
    // Stays 1 where row 9 is missing, so such a family takes the custom branch and can use the
    // counts of row 11.
    int custom = 1;
    if (_HasRow(9)) _Read(9, custom, ATTR_cvxValue);

    // The description keeps the characteristic length at 1 or more.
    const double perLength = distance / length;
    _PutIntoTitle(3, {direction, _Formatted(ToInt(perLength))});
    // Negative decimals become 0 before the cast; -1 would otherwise turn into 65535.
    const double perRev = ConvertWithLSBDigits(perLength, static_cast<unsigned short>(m_nLSBDigits > 0 ? m_nLSBDigits : 0));

    double lines = 2048;
    if (custom) {
        lines = 8192;
        int n = 0;
        if (_HasRow(10) && _Read(10, n, ATTR_cvxValue)) lines = n;
        // Row 11 holds counts, four to a line: 8000 counts are 2000 lines. The integer division
        // drops a remainder, and this row wins over row 10 if both can be read.
        if (_HasRow(11) && _Read(11, n, ATTR_cvxValue)) lines = n / 4;
        int exponent = 0;
        if (_HasRow(12)) _Read(12, exponent, ATTR_cvxValue);
        // The exponent is a power of ten: 5 lines with exponent 3 are 5000 lines.
        for (int i = 0; i < exponent; ++i) lines *= 10;
    }
    std::string title;
    if (_Read(4, title, ATTR_Title)) {
        // Four counts per line: a distance of 1 per revolution with 2048 lines gives 1/8192, about
        // 0.000122.
        std::string text = FillTitle(title, {FixedText(6, perRev / (4 * lines))});
        if (!m_strUnitString.empty()) text += " " + m_strUnitString;
        _Write(4, text.c_str(), ATTR_cvxValue);
    }
    _PutIntoTitle(1, {_Formatted(999999999)});

    m_nMax = 2147483647;
    // Written as a subtraction because 2147483648 doesn't fit an int literal.
    m_nMin = -2147483647 - 1;
    _Write(0, m_nLSBDigits, ATTR_LSBDigits);
    _Write(0, m_nMax, ATTR_Max);
    _Write(0, m_nMin, ATTR_Min);
    _Write(0, m_strUnitString.c_str(), ATTR_UnitString);
    _RefreshLimitsFirst();
    _ExitInvoke();
    return 1;
}
