/*
 * Decides whether the date at the front of a serial number falls inside a stored range, and
 * answers with the inherited action word if it does. The device's date and both bounds go through
 * the same year-and-week ordering before they are compared. The bounds and the action part travel
 * together through archive, report and INI file.
 */
#include "fwimage/Serial.h"

// The year sits above the week's byte, so integer order is date order: 99/01 gives 1999 * 256 + 1
// = 511745, below 05/12 at 2005 * 256 + 12 = 513292.
DWORD CSerial::DateValue(BYTE year, BYTE week) {
    if (year == 255) return 255u * 256u + week;
    if (year > 90) return (1900u + year) * 256u + week;
    return (2000u + year) * 256u + week;
}

WORD CSerial::TestSerial(const std::string& serialNumber) const {
    if (serialNumber.size() < 3) return NO_MATCH;
    BYTE year = static_cast<BYTE>(fwimg::Atoi(serialNumber.substr(0, 2)));
    BYTE week = static_cast<BYTE>(fwimg::Atoi(serialNumber.substr(2, 2)));
    DWORD device = DateValue(year, week);
    DWORD lower = DateValue(static_cast<BYTE>(m_lower >> 8), static_cast<BYTE>(m_lower));
    // Year 255 week 255 (the INI default -1) is no date: there is no upper bound.
    const bool unbounded = (m_upper & 0xFFFF) == 0xFFFF;
    DWORD upper = DateValue(static_cast<BYTE>(m_upper >> 8), static_cast<BYTE>(m_upper));
    // The flag is needed because 0xFFFF converts to 65535, below the value of any two-digit year,
    // so the plain comparison would reject every such device.
    if (lower <= device && (unbounded || device <= upper)) return GetActionWord();
    return NO_MATCH;
}

void CSerial::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_lower << m_upper;
    else
        ar >> m_lower >> m_upper;
    SerializeAction(ar);
}

void CSerial::Dump() {
    ClearReport();
    AddReportLine("[SERIAL]");
    AddReportLine("  Lower = %d", static_cast<int32_t>(m_lower));
    // Shown signed, so an open bound of 0xFFFFFFFF reads as -1, as in the INI file.
    AddReportLine("  Upper = %d", static_cast<int32_t>(m_upper));
    AddActionReport();
}

void CSerial::ReadIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    ReadIniInt("Lower", 0, m_lower);
    ReadIniInt("Upper", -1, m_upper);
    AddReportLine("  Lower = %d", static_cast<int32_t>(m_lower));
    AddReportLine("  Upper = %d", static_cast<int32_t>(m_upper));
    ReadIniAction();
}

void CSerial::WriteIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    WriteIniInt("Lower", m_lower);
    WriteIniInt("Upper", m_upper);
    AddReportLine("** %s **", section.c_str());
    AddReportLine("  Lower = %d", static_cast<int32_t>(m_lower));
    AddReportLine("  Upper = %d", static_cast<int32_t>(m_upper));
    WriteIniAction();
}
