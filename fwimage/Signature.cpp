/*
 * Matches a device's identity numbers against a stored pattern, and moves that pattern with its
 * attached serial, revision and register tests between archive, INI file and text report. Matching
 * looks at the six identity fields alone; the attached tests are only stored and handed out here,
 * so a caller has to run them itself. Each transfer handles the signature's own fields first and
 * then passes the work on to the tests. The do-not-care value is shared by all signatures, so
 * changing it changes how those already loaded match and which defaults a later INI read fills in.
 */
#include "fwimage/Signature.h"

// Holds until SetDoNotCare replaces it. At -1 it is 0xFF in a byte field and 0xFFFF in a word
// field.
short CSignature::m_iDoNotCare = -1;

namespace {
// The device value is cut to its low byte before the comparison. A device word of 0xFFFF thus
// becomes 0xFF and, with the do-not-care value at -1, matches whatever the signature holds.
bool ByteMatches(BYTE mine, WORD device) {
    BYTE dnc = static_cast<BYTE>(CSignature::m_iDoNotCare);
    BYTE dev = static_cast<BYTE>(device);
    return mine == dnc || dev == dnc || mine == dev;
}
// Compares all 16 bits, so with the do-not-care value at -1 a field of 0x00FF is an ordinary
// number here, while 0xFF in a byte field is open.
bool WordMatches(WORD mine, WORD device) {
    WORD dnc = static_cast<WORD>(CSignature::m_iDoNotCare);
    return mine == dnc || device == dnc || mine == device;
}
}  // namespace

BOOL CSignature::Test(WORD group, WORD subgroup, WORD productId, WORD option1, WORD option2, WORD option3) const {
    return ByteMatches(m_productGroup, group) && ByteMatches(m_productSubGroup, subgroup) &&
           ByteMatches(m_productId, productId) && ByteMatches(m_option1Id, option1) &&
           WordMatches(m_option2Id, option2) && WordMatches(m_option3Id, option3);
}

// Array order is priority: a signature with open fields placed before a more specific one wins.
// The result points into the caller's array, so it is usable only while that element stays in
// place.
CSignature* CSignature::FirstMatch(CFlashArray<CSignature>& signatures, WORD group, WORD subgroup, WORD option1,
                                   WORD option2, WORD option3) {
    // Passed as the product id, this makes that comparison succeed for any signature, whatever id
    // it stores.
    const WORD dnc = static_cast<WORD>(GetDoNotCare());
    for (CSignature& s : signatures)
        if (s.Test(group, subgroup, dnc, option1, option2, option3)) return &s;
    return nullptr;
}

// The four byte fields keep only the low byte, which turns an open 0xFFFF into the open byte 0xFF.
// Options 2 and 3 keep their full width.
void CSignature::SetSignature(WORD group, WORD subgroup, WORD productId, WORD option1, WORD option2,
                              WORD option3) {
    m_productGroup = static_cast<BYTE>(group);
    m_productSubGroup = static_cast<BYTE>(subgroup);
    m_productId = static_cast<BYTE>(productId);
    m_option1Id = static_cast<BYTE>(option1);
    m_option2Id = option2;
    m_option3Id = option3;
}

// The sequence of fields is the archive layout: ids, action part, serials, revisions, registers.
// Storing and loading must keep the same order, which is not the order in which the arrays are
// declared.
void CSignature::Serialize(CArchive& ar) {
    AddReportLine("[Signature Block IO] - Serialization started (%s).", ar.IsStoring() ? "Storing" : "Loading");
    if (ar.IsStoring())
        ar << m_productGroup << m_productSubGroup << m_productId << m_option1Id << m_option2Id << m_option3Id;
    else
        ar >> m_productGroup >> m_productSubGroup >> m_productId >> m_option1Id >> m_option2Id >> m_option3Id;
    SerializeAction(ar);
    m_serials.SerializeElements(ar, 10, "serial-number tests");
    m_revisions.SerializeElements(ar, 4, "revision tests");
    m_modbus.SerializeElements(ar, 12, "register tests");
    AddReportLine("[Signature Block IO] - Serialization Done");
}

// Writes to the list it is given, so that Dump and DumpFile show the same id lines.
void CSignature::AddIdLines(std::vector<std::string>& list) const {
    AddLine(list, "  Product Group       = %d", m_productGroup);
    AddLine(list, "  Product Subgroup    = %d", m_productSubGroup);
    AddLine(list, "  Product ID          = %d", m_productId);
    AddLine(list, "  Product Option 1 ID = %d", m_option1Id);
    AddLine(list, "  Product Option 2 ID = %d", m_option2Id);
    AddLine(list, "  Product Option 3 ID = %d", m_option3Id);
}

// Starts from an empty report, so repeated calls do not pile up. Each test rebuilds its own report
// before that is appended to this one.
void CSignature::Dump() {
    ClearReport();
    AddReportLine("[SIGNATURE]");
    AddIdLines(m_report);
    DumpAction(m_report);
    AddReportLine("  Serial number count = %d", static_cast<int>(m_serials.size()));
    AddReportLine("  Revision count = %d", static_cast<int>(m_revisions.size()));
    AddReportLine("  Modbus count = %d", static_cast<int>(m_modbus.size()));
    for (size_t i = 0; i < m_serials.size(); ++i) {
        // Numbered from 1 for the reader; the INI sections count from 0, so "Serial 1" is the test
        // stored under "_SERIAL_0".
        AddReportLine("*** Serial %d ***", static_cast<int>(i + 1));
        m_serials[i].Dump();
        m_serials[i].AppendReport(m_report);
    }
    for (size_t i = 0; i < m_revisions.size(); ++i) {
        AddReportLine("*** Revision %d ***", static_cast<int>(i + 1));
        m_revisions[i].Dump();
        m_revisions[i].AppendReport(m_report);
    }
    for (size_t i = 0; i < m_modbus.size(); ++i) {
        AddReportLine("*** Modbus %d ***", static_cast<int>(i + 1));
        m_modbus[i].Dump();
        m_modbus[i].AppendReport(m_report);
    }
}

// Appends to the caller's lines without clearing them, and writes the three headings even when an
// array is empty.
void CSignature::DumpFile(std::vector<std::string>& lines) {
    lines.emplace_back("[SIGNATURE]");
    AddIdLines(lines);
    DumpAction(lines);
    AddLine(lines, "  Serial number count = %d", static_cast<int>(m_serials.size()));
    AddLine(lines, "  Revision count = %d", static_cast<int>(m_revisions.size()));
    AddLine(lines, "  Modbus count = %d", static_cast<int>(m_modbus.size()));
    lines.emplace_back("  [Serial Numbers]");
    m_serials.Dump(lines);
    lines.emplace_back("  [Revisions]");
    m_revisions.Dump(lines);
    lines.emplace_back("  [Modbus]");
    m_modbus.Dump(lines);
}

// The do-not-care value must be set before this runs, because it supplies the default for each id
// field.
void CSignature::ReadIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    AddReportLine("** %s **", section.c_str());
    // The cast turns -1 into 255, the same byte that ByteMatches treats as open, so an id missing
    // from the INI file matches any device.
    int dncByte = static_cast<BYTE>(m_iDoNotCare);
    ReadIniInt("ProductGroup", dncByte, m_productGroup);
    ReadIniInt("ProductSubgroup", dncByte, m_productSubGroup);
    ReadIniInt("ProductID", dncByte, m_productId);
    ReadIniInt("Option1ID", dncByte, m_option1Id);
    ReadIniInt("Option2ID", m_iDoNotCare, m_option2Id);
    ReadIniInt("Option3ID", m_iDoNotCare, m_option3Id);
    AddReportLine("ProductGroup = %d", m_productGroup);
    AddReportLine("ProductSubgroup = %d", m_productSubGroup);
    AddReportLine("ProductID = %d", m_productId);
    AddReportLine("Option1ID = %d", m_option1Id);
    AddReportLine("Option2ID = %d", m_option2Id);
    AddReportLine("Option3ID = %d", m_option3Id);
    ReadIniAction();

    size_t serials = ReadIniCount("SerialCount", "SerialCount");
    AddReportLine("  Serial count = %d", static_cast<int>(serials));
    // Replaces the whole array with fresh elements, so nothing from an earlier read survives and
    // the loops below fill exactly the counted number of tests.
    m_serials.assign(serials, CSerial());
    size_t revisions = ReadIniCount("RevisionCount", "RevisionCount");
    AddReportLine("  Revision count = %d", static_cast<int>(revisions));
    m_revisions.assign(revisions, CRevision());
    size_t modbus = ReadIniCount("ModbusCount", "ModbusCount");
    AddReportLine("  Modbus count = %d", static_cast<int>(modbus));
    m_modbus.assign(modbus, CModbus());

    for (size_t i = 0; i < m_serials.size(); ++i) {
        // The section name is built from the parent's: for section "SIG", the first serial test is
        // read from "SIG_SERIAL_0". WriteIni has to build the same names.
        m_serials[i].ReadIni(iniPath, Format("%s_SERIAL_%d", section.c_str(), static_cast<int>(i)));
        m_serials[i].AppendReport(m_report);
    }
    for (size_t i = 0; i < m_revisions.size(); ++i) {
        m_revisions[i].ReadIni(iniPath, Format("%s_REVISION_%d", section.c_str(), static_cast<int>(i)));
        m_revisions[i].AppendReport(m_report);
    }
    for (size_t i = 0; i < m_modbus.size(); ++i) {
        m_modbus[i].ReadIni(iniPath, Format("%s_MODBUS_%d", section.c_str(), static_cast<int>(i)));
        m_modbus[i].AppendReport(m_report);
    }
}

void CSignature::WriteIni(const std::string& iniPath, const std::string& section) {
    SetIniFile(iniPath);
    SetSection(section);
    // ReadIni sizes its arrays from these three counts, so a test beyond its count would not be
    // read back.
    WriteIniInt("SerialCount", static_cast<int32_t>(m_serials.size()));
    WriteIniInt("RevisionCount", static_cast<int32_t>(m_revisions.size()));
    WriteIniInt("ModbusCount", static_cast<int32_t>(m_modbus.size()));
    WriteIniInt("ProductGroup", m_productGroup);
    WriteIniInt("ProductSubgroup", m_productSubGroup);
    WriteIniInt("ProductID", m_productId);
    WriteIniInt("Option1ID", m_option1Id);
    WriteIniInt("Option2ID", m_option2Id);
    WriteIniInt("Option3ID", m_option3Id);
    WriteIniAction();
    // Every test is written back, so that a configuration extracted from an
    // image builds the same image again.
    for (size_t i = 0; i < m_serials.size(); ++i)
        m_serials[i].WriteIni(iniPath, Format("%s_SERIAL_%d", section.c_str(), static_cast<int>(i)));
    for (size_t i = 0; i < m_revisions.size(); ++i)
        m_revisions[i].WriteIni(iniPath, Format("%s_REVISION_%d", section.c_str(), static_cast<int>(i)));
    for (size_t i = 0; i < m_modbus.size(); ++i)
        m_modbus[i].WriteIni(iniPath, Format("%s_MODBUS_%d", section.c_str(), static_cast<int>(i)));
}
