/*
 * Stores an application as a word count and a separate body, and links it to an INI section and a
 * binary file. When loading, SerializeHeader must run before Serialize, which takes the body size
 * from m_headerSize.
 */
#include "fwimage/ApplicationFmt2.h"

#include "fwimage/FshFileException.h"

void CApplicationFmt2::SerializeHeader(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_blob.size() / 2);
        return;
    }
    DWORD words = 0;
    ar >> words;
    // Computed in 64 bits: 0x80000000 words are 0x100000000 bytes, which would wrap to 0 in a
    // DWORD and pass the check below.
    uint64_t bytes = 2ull * words;
    if (bytes > ar.Remaining())
        throw CFshFileException(CArchiveException::endOfFile,
                                Format("The application claims %llu bytes, more than the %zu bytes left.",
                                       static_cast<unsigned long long>(bytes), ar.Remaining()),
                                ar.GetFileName());
    m_headerSize = static_cast<size_t>(bytes);
}

void CApplicationFmt2::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The copy keeps m_blob in device order. It drops an odd last byte to agree with the
        // header: a 7-byte blob is announced as 3 words and written as 6 bytes.
        std::vector<BYTE> bytes(m_blob.begin(), m_blob.begin() + (m_blob.size() / 2) * 2);
        fwimg::SwapWords16(bytes);
        if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    m_blob.assign(m_headerSize, 0);
    if (m_headerSize) ar.ReadExact(m_blob.data(), static_cast<UINT>(m_headerSize));
    m_blob.SwapWords16();
}

void CApplicationFmt2::ReadIni(const std::string& iniPath, WORD index) {
    BeginIniSection(iniPath, index);
    AddReportLine("** %s **", m_strSection.c_str());
    _LoadApplicationInfo();
}

void CApplicationFmt2::_LoadApplicationInfo() {
    ReadIniInputFormatType();
    // Read before LoadInputFile, which applies this setting to the loaded bytes.
    ReadIniInt("Swap", 0, m_iSwap);
    AddReportLine("  Swap = %d", m_iSwap);
    LoadInputFile();
}

void CApplicationFmt2::_SaveApplicationInfo() {
    const std::string binary = BinaryFileName();
    WriteIniInputFormatType(binary);
    SaveBinary(m_blob, binary);
}
