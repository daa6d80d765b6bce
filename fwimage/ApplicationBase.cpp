/*
 * Holds what the application formats share: picking the signature that fits a device, working out
 * sector padding, and moving the image between m_blob and a binary file named in an INI section.
 * BeginIniSection has to come first, because the key helpers use the path and section stored in
 * the object. A failed file access does not throw here; it sets m_bFileError and adds a report
 * line, so callers check the flag afterwards.
 */
#include "fwimage/ApplicationBase.h"

#include <stdexcept>

namespace {
bool IsModuleOption(BYTE option1) {
    switch (option1) {
    case 5: case 6: case 10: case 11: case 9: case 3: case 4: return true;
    default: return false;
    }
}
}  // namespace

BOOL CApplicationBase::IsModuleApp() const {
    // The empty test must precede front(), which is undefined on an empty array.
    if (m_wType != 5 || m_signatures.empty()) return FALSE;
    const CSignature& s = m_signatures.front();
    if (s.GetProductSubGroup() == 2) return FALSE;
    return IsModuleOption(s.GetOption1ID()) ? TRUE : FALSE;
}

CSignature* CApplicationBase::GetMatchingSignature(WORD group, WORD subgroup, WORD option1, WORD option2,
                                                   WORD option3) {
    return CSignature::FirstMatch(m_signatures, group, subgroup, option1, option2, option3);
}

WORD CApplicationBase::TestSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3) {
    CSignature* s = GetMatchingSignature(group, subgroup, option1, option2, option3);
    return s ? s->GetActionWord() : NO_MATCH;
}

WORD CApplicationBase::GetAppShortSignature() const {
    if (m_wDeviceType != 0) return m_wDeviceType;
    if (m_signatures.empty()) return 0;
    const CSignature& s = m_signatures.front();
    // Subgroup 2 with option-1 id 5 gives 0x0205, or 517.
    return static_cast<WORD>(s.GetProductSubGroup() << 8 | s.GetOption1ID());
}

void CApplicationBase::ComputePadding(WORD words) {
    // The qualified name avoids virtual dispatch: the derived SetSectorSize overrides call this
    // method, so a virtual call would recurse without end. It throws on 0 words before the modulo
    // below could divide by zero.
    CApplicationBase::SetSectorSize(words);
    size_t sector = 2u * words;
    // With 128-word sectors and a 1000-byte blob, sector is 256, the remainder 232 and the padding
    // 24. The result describes the blob's current size, so a later change of the blob needs a new
    // call.
    size_t remainder = m_blob.size() % sector;
    m_wPaddingBytes = static_cast<WORD>(remainder == 0 ? 0 : sector - remainder);
}

void CApplicationBase::SetSectorSize(WORD words) {
    // 32767 words are 65534 bytes, the largest even byte count a WORD can hold, so the padding
    // fits its field too.
    if (words == 0 || words > 0x7FFF)
        throw std::invalid_argument(Format("Sector size of %u words refused: it must be 1 to 32767 words.", words));
    m_wSectorSize = words;
}

void CApplicationBase::ReadIniInputFormatType() {
    ReadIniString("Input", "", m_strInputFile);
    AddReportLine("  Input file = %s", m_strInputFile.c_str());
    ReadIniInt("Format", 1, m_wFormat);
    AddReportLine("  Format = %d", m_wFormat);
    ReadIniInt("Type", 1, m_wType);
    AddReportLine("  Type = %d", m_wType);
}

void CApplicationBase::WriteIniInputFormatType(const std::string& binary) {
    AddReportLine("  Generating binary file %s", binary.c_str());
    WriteIniString("Input", binary);
    WriteIniInt("Format", m_wFormat);
    WriteIniInt("Type", m_wType);
}

void CApplicationBase::Dump() {
    ClearReport();
    AddReportLine("[Application]");
    AddReportLine("  Format = %d", m_wFormat);
    AddReportLine("  Type = %d", m_wType);
    AddReportLine("  Blob size = %d", static_cast<int>(m_blob.size()));
}

void CApplicationBase::WriteIni(const std::string& iniPath, WORD index) {
    BeginIniSection(iniPath, index);
    _SaveApplicationInfo();
}

void CApplicationBase::LoadInputFile() {
    m_bFileError = FALSE;
    if (!m_blob.LoadFromFile(m_strInputFile, TRUE)) {
        m_bFileError = TRUE;
        AddReportLine("  ERROR: cannot read the input file \"%s\"", m_strInputFile.c_str());
        return;
    }
    // The swap setting must have been read by now. Values other than 2 and 4 leave the bytes as
    // loaded.
    if (m_iSwap == 2)
        m_blob.SwapWords16();
    else if (m_iSwap == 4)
        m_blob.ToBigEndianWithIntegrityWord();
}

void CApplicationBase::SaveBinary(const CBlob& blob, const std::string& path) {
    m_bFileError = FALSE;
    if (!blob.SaveToFile(path)) {
        m_bFileError = TRUE;
        AddReportLine("  ERROR: cannot write the binary file \"%s\"", path.c_str());
    }
}

std::string CApplicationBase::BinaryFileName() const { return Format("%s-%d.bin", m_strIniFile.c_str(), m_wAppId); }

void CApplicationBase::BeginIniSection(const std::string& iniPath, WORD index) {
    SetIniFile(iniPath);
    SetSection(Format("APPLICATION_%d", index));
}

void CApplicationBase::ReadIniSignatures(const std::string& iniPath, WORD index) {
    // Fills only elements that already exist, so _LoadApplicationInfo must have sized the array
    // from SignatureCount. Signature numbers start at 0: application 3 begins with
    // APPLICATION_3_SIGNATURE_0.
    for (size_t i = 0; i < m_signatures.size(); ++i) {
        m_signatures[i].ReadIni(iniPath, Format("APPLICATION_%d_SIGNATURE_%d", index, static_cast<int>(i)));
        m_signatures[i].AppendReport(m_report);
    }
}
