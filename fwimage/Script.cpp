/*
 * Keeps a script as a list of action lines, plus the signatures that are tested against a device.
 * Lines come from the archive, AddScriptLine or the INI keys L0, L1 and on. A caller walks them
 * with GetFirstAction and then GetNextAction, which share one cursor; the link, protocol and
 * message getters read the line under it. Nothing else resets that cursor, so a walk has to begin
 * with GetFirstAction.
 */
#include "fwimage/Script.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

void CScript::_CScriptLine::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_action) << m_link << m_strMessage;
        // The protocol takes space in the archive only for this action, so loading must know the
        // action before it can tell whether to read one; other lines get protocol 0.
        if (m_action == LOAD_BINARY_PROTOCOL) ar << static_cast<DWORD>(m_protocol);
        return;
    }
    DWORD action = 0, protocol = 0;
    ar >> action >> m_link >> m_strMessage;
    if (action == LOAD_BINARY_PROTOCOL) ar >> protocol;
    m_action = static_cast<enumScriptAction>(action);
    m_protocol = static_cast<enumScriptBinaryProtocol>(protocol);
}

// An empty script answers END, just as the end of a script does, so a walk needs no special case
// for it.
CScript::enumScriptAction CScript::GetFirstAction() {
    m_cursor = 0;
    return m_lines.empty() ? END : m_lines[0].m_action;
}

CScript::enumScriptAction CScript::GetNextAction() {
    // The cursor stops on the last line: with two lines it goes from 0 to 1, and further calls
    // return END without moving it. Adding 1 on the left avoids size() - 1, which would wrap round
    // for an empty script.
    if (static_cast<size_t>(m_cursor) + 1 < m_lines.size()) return m_lines[++m_cursor].m_action;
    return END;
}

const CScript::_CScriptLine& CScript::CurrentLine() const {
    // The cursor has no line when the script is empty or was replaced by a shorter one.
    if (m_cursor >= m_lines.size())
        throw std::invalid_argument(Format("Script line %u does not exist; the script has %zu lines.", m_cursor,
                                           m_lines.size()));
    return m_lines[m_cursor];
}

UINT CScript::GetActionLink() const { return CurrentLine().m_link; }
UINT CScript::GetActionProtocol() const { return CurrentLine().m_protocol; }
std::string CScript::GetActionMessage() const { return CurrentLine().m_strMessage; }

UINT CScript::GetLoadCount() const {
    return static_cast<UINT>(std::count_if(m_lines.begin(), m_lines.end(), [](const _CScriptLine& l) {
        return l.m_action == LOAD_BINARY || l.m_action == LOAD_BINARY_PROTOCOL;
    }));
}

CSignature* CScript::GetMatchingSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3) {
    return CSignature::FirstMatch(m_signatures, group, subgroup, option1, option2, option3);
}

WORD CScript::TestSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3) {
    CSignature* s = GetMatchingSignature(group, subgroup, option1, option2, option3);
    return s ? s->GetActionWord() : NO_MATCH;
}

BOOL CScript::IsModuleApp() const {
    if (m_signatures.empty()) return FALSE;
    // Only the first signature decides, and subgroup 2 rules a module out before the option is
    // looked at.
    const CSignature& s = m_signatures.front();
    if (s.GetProductSubGroup() == 2) return FALSE;
    switch (s.GetOption1ID()) {
    case 5: case 6: case 10: case 11: case 9: case 3: case 4: return TRUE;
    default: return FALSE;
    }
}

void CScript::AddScriptLine(DWORD action, DWORD link) { AddScriptLine(action, link, PROTOCOL_NONE); }

void CScript::AddScriptLine(DWORD action, DWORD link, DWORD protocol) {
    _CScriptLine l;
    l.m_action = static_cast<enumScriptAction>(action);
    l.m_link = link;
    l.m_protocol = static_cast<enumScriptBinaryProtocol>(protocol);
    m_lines.push_back(l);
}

void CScript::AddScriptLine(DWORD action, const std::string& message) {
    _CScriptLine l;
    l.m_action = static_cast<enumScriptAction>(action);
    l.m_strMessage = message;
    m_lines.push_back(l);
}

void CScript::Serialize(CArchive& ar) {
    m_lines.SerializeElements(ar, _CScriptLine::kMinArchiveSize, "script lines");
    m_signatures.SerializeElements(ar, CSignature::kMinArchiveSize, "signatures");
}

namespace {
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
// The text from position `from` on, empty when the value is shorter.
std::string From(const std::string& s, size_t from) { return from < s.size() ? s.substr(from) : std::string(); }
}  // namespace

void CScript::ReadIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    m_lines.clear();
    for (int n = 0;; ++n) {
        std::string key = Format("L%d", n);
        std::string value;
        // A missing key reads as END, so a gap in the numbering ends the script: with L0, L1 and
        // L3 present, L3 is not reached.
        ReadIniString(key.c_str(), "END", value);
        AddReportLine("  %s = %s", key.c_str(), value.c_str());
        if (value == "END") break;
        // The upper-case copy serves only to recognise the action; message texts are cut from the
        // value itself and keep their case. Leading letters decide, so "Reboot" works like "R".
        std::string up = value;
        std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
        // Position 2 skips the letter and one separator, so "M Hello" gives "Hello"; two-letter
        // codes use 3, so "LB 4" gives 4.
        if (StartsWith(up, "M"))
            AddScriptLine(MESSAGE, From(value, 2));
        else if (StartsWith(up, "R"))
            AddScriptLine(REBOOT, 0);
        else if (StartsWith(up, "LB"))
            AddScriptLine(LOAD_BINARY, static_cast<DWORD>(fwimg::Atoi(From(value, 3))));
        else if (StartsWith(up, "LM") || StartsWith(up, "LR") || StartsWith(up, "LC"))
            AddScriptLine(LOAD_BINARY_PROTOCOL, static_cast<DWORD>(fwimg::Atoi(From(value, 3))), PROTOCOL_MODBUS);
        else if (StartsWith(up, "CUP"))
            AddScriptLine(CLEAR_USER_PRGM, 0);
        else if (StartsWith(up, "CCF"))
            AddScriptLine(COMMIT_CURR_FLASH, 0);
        else if (StartsWith(up, "DPF"))
            AddScriptLine(DISCARD_PREV_FLASH, 0);
        else if (StartsWith(up, "P"))
            AddScriptLine(COMMAND, From(value, 2));
        else if (StartsWith(up, "Q"))
            AddScriptLine(PROMPT, From(value, 2));
        else if (StartsWith(up, "S"))
            AddScriptLine(STOP, 0);
        else if (StartsWith(up, "G"))
            AddScriptLine(GOTO, static_cast<DWORD>(fwimg::Atoi(From(value, 2))));
    }
    // Added even when no key was found, so the list is not empty after reading.
    AddScriptLine(END, 0, PROTOCOL_NONE);

    size_t n = ReadIniCount("SignatureCount", "SignatureCount");
    AddReportLine("  Signature count = %d", static_cast<int>(n));
    m_signatures.assign(n, CSignature());
    for (size_t i = 0; i < n; ++i) {
        // Signature 0 of "Script_0" has the section "Script_0_SIGNATURE_0"; WriteIni must build
        // the same name.
        m_signatures[i].ReadIni(iniPath, Format("%s_SIGNATURE_%d", section.c_str(), static_cast<int>(i)));
        m_signatures[i].AppendReport(m_report);
    }
}

void CScript::WriteIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    int key = 0;
    for (const _CScriptLine& l : m_lines) {
        std::string value;
        switch (l.m_action) {
        case END: break;
        case REBOOT: value = "R"; break;
        case CLEAR_USER_PRGM: value = "CUP"; break;
        case DISCARD_PREV_FLASH: value = "DPF"; break;
        case COMMIT_CURR_FLASH: value = "CCF"; break;
        case LOAD_BINARY: value = Format("LB %u", l.m_link); break;
        case MESSAGE: value = "M " + l.m_strMessage; break;
        case COMMAND: value = "P " + l.m_strMessage; break;
        case LOAD_BINARY_PROTOCOL: value = Format("LM %u", l.m_link); break;
        case PROMPT: value = "Q " + l.m_strMessage; break;
        case STOP: value = "S"; break;
        case GOTO: value = Format("G %u", l.m_link); break;
        default:
            AddReportLine("*** WARNING *** Script line with the unknown action %u is not written",
                          static_cast<unsigned>(l.m_action));
            break;
        }
        // The break for END above leaves only the switch; this one ends the loop, so lines after
        // the first END are not written.
        if (l.m_action == END) break;  // reading appends the closing END itself
        if (value.empty()) continue;
        // The number goes up only for lines that are written: with an unknown action between a
        // message and a reboot, these two get L0 and L1, leaving no gap at which ReadIni would
        // stop.
        WriteIniString(Format("L%d", key++).c_str(), value);
    }
    // This END also cuts off higher L keys that a longer script may have left in the section.
    WriteIniString(Format("L%d", key).c_str(), "END");
    WriteIniInt("SignatureCount", static_cast<int32_t>(m_signatures.size()));
    for (size_t i = 0; i < m_signatures.size(); ++i)
        m_signatures[i].WriteIni(iniPath, Format("%s_SIGNATURE_%d", section.c_str(), static_cast<int>(i)));
}
