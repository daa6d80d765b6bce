/*
 * Holds one condition on a register value and the action to take when it is met. The caller
 * supplies the register's value to TestValue, which does not look at the stored address. The
 * condition comes from the setters, the archive or an INI section. Both name tables are indexed by
 * the equation number, so their order must follow enumEquation.
 */
#include "fwimage/Modbus.h"

namespace {
const char* const kEquationNames[] = {"EQ", "NE", "LT", "GT", "LE", "GE", "BIT"};
// The INI spelling of each equation ("BT" for BIT).
const char* const kExpressionKeys[] = {"EQ", "NE", "LT", "GT", "LE", "GE", "BT"};
}  // namespace

WORD CModbus::TestValue(WORD v) const {
    bool match;
    switch (m_equation) {
    case NE: match = v != m_value; break;
    case LT: match = v < m_value; break;
    case GT: match = v > m_value; break;
    case LE: match = v <= m_value; break;
    case GE: match = v >= m_value; break;
    // With mask 0x0F and value 5, register 0x35 gives 5 and matches, while 0x36 gives 6 and does
    // not. A test value with bits outside the mask cannot match.
    case BIT: match = static_cast<WORD>(v & m_mask) == m_value; break;
    default: match = v == m_value; break;
    }
    return match ? GetActionWord() : NO_MATCH;
}

void CModbus::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_address << m_equation << m_mask << m_value;
    else
        ar >> m_address >> m_equation >> m_mask >> m_value;
    SerializeAction(ar);
}

void CModbus::AddEquationLine(const char* prefix) {
    // Serialize and SetEquate accept any number, so the index is checked before the table is read.
    if (m_equation <= BIT)
        AddReportLine("%s%s", prefix, kEquationNames[m_equation]);
    else
        AddReportLine("%s???", prefix);
}

void CModbus::Dump() {
    ClearReport();
    AddReportLine("[MODBUS]");
    AddReportLine("  Address  = %d", static_cast<int32_t>(m_address));
    AddReportLine("  Value    = %d", m_value);
    AddReportLine("  Mask     = %d (0x%4.4X)", m_mask, m_mask);
    AddEquationLine("  Equation = ");
    AddActionReport();
}

void CModbus::ReadIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    ReadIniInt("Address", 0, m_address);
    std::string expression;
    ReadIniString("Expression", "EQ", expression);
    // EQ stands unless one of the later spellings matches exactly, so an unknown expression reads
    // as EQ.
    m_equation = EQ;
    for (WORD e = NE; e <= BIT; ++e)
        if (expression == kExpressionKeys[e]) m_equation = e;
    ReadIniInt("Value", 0, m_value);
    ReadIniInt("Mask", 0, m_mask);
    AddReportLine("  Address = %d", static_cast<int32_t>(m_address));
    AddReportLine("  Value = %d (0x%4.4X)", m_value, m_value);
    AddReportLine("  Mask = 0x%4.4X", m_mask);
    AddEquationLine("  Equation = ");
    ReadIniAction();
}

void CModbus::WriteIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    WriteIniInt("Address", m_address);
    // An unknown number is written as EQ, which is how TestValue treats it.
    WriteIniString("Expression", kExpressionKeys[m_equation <= BIT ? m_equation : static_cast<WORD>(EQ)]);
    WriteIniInt("Value", m_value);
    WriteIniInt("Mask", m_mask);
    WriteIniAction();
}
