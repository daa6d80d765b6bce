/*
 * Stores an application as a fixed header record and a separate body, and links it to an INI
 * section and a binary file. Loading calls SerializeHeader first, since Serialize needs both the
 * size and the type it reads. For a module application, Serialize also rebuilds the signature and
 * revision from the image itself, replacing those held before.
 */
#include "fwimage/ApplicationFmt4.h"

#include "fwimage/FshFileException.h"

#include <cstring>

void CApplicationFmt4::SerializeHeader(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_wType << static_cast<DWORD>(m_blob.size()) << m_wFormat;
        return;
    }
    DWORD bytes = 0;
    ar >> m_wType >> bytes >> m_wFormat;
    // Refusing the size here keeps a false count from making Serialize allocate up to 4 GB for
    // bytes that are not there.
    if (bytes > ar.Remaining())
        throw CFshFileException(CArchiveException::endOfFile,
                                Format("The application claims %u bytes, more than the %zu bytes left.", bytes,
                                       ar.Remaining()),
                                ar.GetFileName());
    m_headerSize = bytes;
}

void CApplicationFmt4::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        std::vector<BYTE> bytes(m_blob.begin(), m_blob.end());
        // Swapping a copy leaves m_blob in device order. An odd last byte stays in place and is
        // still written, so the body has exactly the length the header gives.
        fwimg::SwapWords16(bytes);
        if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    m_blob.assign(m_headerSize, 0);
    if (m_headerSize) ar.ReadExact(m_blob.data(), static_cast<UINT>(m_headerSize));
    // Must come before the identity is read, because its offsets count bytes in device order.
    m_blob.SwapWords16();
    if (m_wType != kModuleType) return;
    // A module image names its device and its revision itself.
    if (m_blob.size() < kModuleIdentitySize)
        throw CFshFileException(CArchiveException::badIndex,
                                Format("The module application %d is %zu bytes long, too short to hold its "
                                       "identity (%zu bytes).",
                                       m_wAppId, m_blob.size(), kModuleIdentitySize),
                                ar.GetFileName());
    CSignature s;
    s.SetSignature(1, m_blob[10], 0, m_blob[11], m_blob[12], m_blob[13]);
    s.SetAction(YES);
    s.SetChapter(0);
    // Leaves exactly one signature, whatever the array held before.
    m_signatures.assign(1, s);
    const char* rev = reinterpret_cast<const char*>(m_blob.data() + 20);
    // The revision field need not end in a null byte, so the scan stops after 4 bytes. The bytes
    // "1.02" give all four characters, while "A1" followed by a null gives two.
    m_strRevision.assign(rev, strnlen(rev, 4));
}

void CApplicationFmt4::ReadIni(const std::string& iniPath, WORD index) {
    BeginIniSection(iniPath, index);
    AddReportLine("** %s **", m_strSection.c_str());
    _LoadApplicationInfo();
    ReadIniSignatures(iniPath, index);
}

void CApplicationFmt4::_LoadApplicationInfo() {
    ReadIniInputFormatType();
    ReadIniInt("Swap", 0, m_iSwap);
    LoadInputFile();
    // The loader would refuse the image this application goes into.
    if (!m_bFileError && m_wType == kModuleType && m_blob.size() < kModuleIdentitySize) {
        // A file that could not be read skips this branch, so it gets one error line instead of
        // two. The remaining keys are still read after the error.
        m_bFileError = TRUE;
        AddReportLine("  ERROR: the module application \"%s\" is %zu bytes long, too short to hold its identity "
                      "(%zu bytes)",
                      m_strInputFile.c_str(), m_blob.size(), kModuleIdentitySize);
    }
    size_t n = ReadIniCount("SignatureCount", "SignatureCount");
    AddReportLine("  Signature count = %d", static_cast<int>(n));
    // Drops earlier signatures and makes n blank ones, which ReadIniSignatures fills afterwards.
    m_signatures.assign(n, CSignature());
}

void CApplicationFmt4::_SaveApplicationInfo() {
    const std::string binary = BinaryFileName();
    WriteIniInputFormatType(binary);
    // The binary holds the image as the device receives it, so building
    // from it needs no further exchange.
    WriteIniInt("Swap", static_cast<int32_t>(0));
    SaveBinary(m_blob, binary);
}
