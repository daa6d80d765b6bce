/*
 * Decides whether a device's revision lies between two bounds and yields the action word if it
 * does. TestRevision cuts all three texts into letters and number with Split and orders the pairs
 * with Compare. The bounds come from SetRange, the archive or an INI section and stay plain text
 * until a test is made.
 */
#include "fwimage/Revision.h"

#include <algorithm>
#include <cctype>
#include <compare>

namespace {
std::string Upper(std::string s) {
    // toupper needs a value that is not negative, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Orders two revisions: letters byte-wise first, then the number.
int Compare(const std::string& pa, WORD na, const std::string& pb, WORD nb) {
    int c = pa.compare(pb);  // std::string compares as unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    if (na != nb) return na < nb ? -1 : 1;
    return 0;
}
}  // namespace

// "A20" gives "A" and 20, "ZZZZ" gives "ZZZZ" and 0xFFFF. A bound without digits therefore sorts
// at the top of its letters: as an upper bound "A" takes in "A6", as a lower bound it leaves "A6"
// out.
void CRevision::Split(const std::string& text, std::string& prefix, WORD& number) {
    size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos) {
        prefix = text;
        number = 0xFFFF;
        return;
    }
    prefix = text.substr(0, digit);
    number = static_cast<WORD>(fwimg::Atoi(text, digit));
}

WORD CRevision::TestRevision(const std::string& revision) const {
    std::string lp, up, dp;
    WORD ln = 0, un = 0, dn = 0;
    Split(Upper(m_strLower), lp, ln);
    Split(Upper(m_strUpper), up, un);
    Split(revision, dp, dn);
    // Both ends count as inside. For "A6" to "ZZZZ", "B1" passes: "B" is above "A" whatever the
    // numbers, and below "ZZZZ".
    if (Compare(lp, ln, dp, dn) <= 0 && Compare(dp, dn, up, un) <= 0) return GetActionWord();
    return NO_MATCH;
}

void CRevision::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_strLower << m_strUpper;
    else
        ar >> m_strLower >> m_strUpper;
    SerializeAction(ar);
}

void CRevision::Dump() {
    ClearReport();
    AddReportLine("[REVISION]");
    AddReportLine("  Lower = %s", m_strLower.c_str());
    AddReportLine("  Upper = %s", m_strUpper.c_str());
    AddActionReport();
}

void CRevision::ReadIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    ReadIniString("Lower", "", m_strLower);
    ReadIniString("Upper", "", m_strUpper);
    AddReportLine("  Lower = %s", m_strLower.c_str());
    AddReportLine("  Upper = %s", m_strUpper.c_str());
    ReadIniAction();
}

void CRevision::WriteIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    WriteIniString("Lower", m_strLower);
    WriteIniString("Upper", m_strUpper);
    AddReportLine("  Lower = %s", m_strLower.c_str());
    AddReportLine("  Upper = %s", m_strUpper.c_str());
    WriteIniAction();
}
