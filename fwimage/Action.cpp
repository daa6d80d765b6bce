/*
 * Moves an action keyword and its chapter number between ini text, an archive and report lines;
 * DumpAction does the formatting, and AddActionReport points it at the object's own report.
 */
#include "fwimage/Action.h"

#include <algorithm>
#include <cctype>

void CAction::DumpAction(std::vector<std::string>& list) {
    switch (m_action) {
    case YES: AddLine(list, "  Action = YES -> Chapter = %d", m_chapter); break;
    case NO: AddLine(list, "  Action = NO -> Chapter = %d", m_chapter); break;
    case INFO: AddLine(list, "  Action = INFO -> Chapter = %d", m_chapter); break;
    default: AddLine(list, "Action = ??? -> Chapter = %d", m_chapter); break;
    }
}

void CAction::SerializeAction(CArchive& ar) {
    // Both directions must keep the same field order, or stored archives are read back wrongly.
    if (ar.IsStoring())
        ar << m_action << m_chapter;
    else
        ar >> m_action >> m_chapter;
}

void CAction::ReadIniAction() {
    std::string text;
    ReadIniString("Action", "", text);
    std::string word = text;
    // Blank text is fine: the first erase empties the word, and the second then starts at npos +
    // 1, which is 0.
    word.erase(0, word.find_first_not_of(" \t"));
    word.erase(word.find_last_not_of(" \t") + 1);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    // Whole keywords only. Anything else is refused as NO, the action that
    // lets nothing through, so a mistyped guard never turns permissive.
    if (word == "YES")
        m_action = YES;
    else if (word == "INFO")
        m_action = INFO;
    else
        m_action = NO;
    ReadIniInt("Chapter", 0, m_chapter);
    AddReportLine("  Action = %s", text.c_str());
    // A missing or blank action becomes NO without an error line; only an unknown word is
    // reported.
    if (!word.empty() && word != "YES" && word != "NO" && word != "INFO")
        AddReportLine("  ERROR: unknown action \"%s\" (YES, NO or INFO); taken as NO", text.c_str());
    AddReportLine("  Chapter = %d", m_chapter);
}

void CAction::WriteIniAction() const {
    switch (m_action) {
    case YES: WriteIniString("Action", "YES"); break;
    case NO: WriteIniString("Action", "NO"); break;
    case INFO: WriteIniString("Action", "INFO"); break;
    // An unknown value writes no Action key, and a missing key reads back as NO.
    default: break;
    }
    WriteIniInt("Chapter", m_chapter);
}

void CAction::AddActionReport() {
    DumpAction(m_report);
    m_report.emplace_back();
}
