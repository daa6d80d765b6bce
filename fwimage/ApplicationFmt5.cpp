/*
 * Stores type, file id, format, signatures and image as one self-contained record, and converts
 * the same data to and from INI sections with a binary file. The signatures keep reports of their
 * own, which are copied into the application's report when it is dumped or read from an INI file.
 * Writing the INI form tries to inflate the image and records in the Compress key whether that
 * worked.
 */
#include "fwimage/ApplicationFmt5.h"

void CApplicationFmt5::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // File id 0x0102 with type 5 is stored as 0x0205 and loads as file id 2, type 5: the high
        // bytes of both are lost.
        ar << static_cast<WORD>((m_wFileId & 0xFF) << 8 | (m_wType & 0xFF)) << m_wFormat;
        m_signatures.SerializeElements(ar, CSignature::kMinArchiveSize, "signatures");
        // The swap is done on a copy so that saving leaves m_blob in device order.
        CBlob fileOrder = m_blob;
        fileOrder.SwapWords16();
        fileOrder.Serialize(ar);
        return;
    }
    WORD ids = 0;
    ar >> ids >> m_wFormat;
    m_wType = ids & 0xFF;
    m_wFileId = ids >> 8;
    m_signatures.SerializeElements(ar, CSignature::kMinArchiveSize, "signatures");
    m_blob.Serialize(ar);
    m_blob.SwapWords16();
}

void CApplicationFmt5::Dump() {
    ClearReport();
    AddReportLine("[Application]");
    AddReportLine("  Signature count = %d", static_cast<int>(m_signatures.size()));
    for (size_t i = 0; i < m_signatures.size(); ++i) {
        AddReportLine("*** Signature %d ***", static_cast<int>(i + 1));
        // Dump fills the signature's own report, so it must come before AppendReport copies those
        // lines. The heading counts from 1, while the INI sections count from 0.
        m_signatures[i].Dump();
        m_signatures[i].AppendReport(m_report);
    }
}

void CApplicationFmt5::ClearAllReports() {
    ClearReport();
    // ClearReport on the application alone would leave the lines held by each signature.
    for (CSignature& s : m_signatures) s.ClearReport();
}

void CApplicationFmt5::ReadIni(const std::string& iniPath, WORD index) {
    BeginIniSection(iniPath, index);
    AddReportLine("** %s **", m_strSection.c_str());
    _LoadApplicationInfo();
    ReadIniSignatures(iniPath, index);
}

void CApplicationFmt5::WriteIni(const std::string& iniPath, WORD index) {
    BeginIniSection(iniPath, index);
    _SaveApplicationInfo();
    for (size_t i = 0; i < m_signatures.size(); ++i)
        m_signatures[i].WriteIni(iniPath, Format("APPLICATION_%d_SIGNATURE_%d", index, static_cast<int>(i)));
}

void CApplicationFmt5::_LoadApplicationInfo() {
    ReadIniString("Input", "", m_strInputFile);
    AddReportLine("  Input file = %s", m_strInputFile.c_str());
    ReadIniInt("Swap", 0, m_iSwap);
    // Needs the Input and Swap values read above. A failure only sets the error flag, and the
    // other keys are still read.
    LoadInputFile();
    ReadIniInt("Compress", 0, m_iCompress);
    AddReportLine("  Compress = %d", m_iCompress);
    ReadIniInt("Format", 1, m_wFormat);
    AddReportLine("  Format = %d", m_wFormat);
    ReadIniInt("Type", 1, m_wType);
    AddReportLine("  Type = %d", m_wType);
    ReadIniInt("FileID", 0, m_wFileId);
    AddReportLine("  FileID = %d", m_wFileId);
    size_t n = ReadIniCount("SignatureCount", "SignatureCount");
    AddReportLine("  Signature count = %d", static_cast<int>(n));
    // Sizes the array for ReadIniSignatures, which ReadIni calls next.
    m_signatures.assign(n, CSignature());
}

void CApplicationFmt5::_SaveApplicationInfo() {
    std::string binary = BinaryFileName();
    WriteIniString("Input", binary);
    WriteIniInt("Format", m_wFormat);
    WriteIniInt("SignatureCount", static_cast<int32_t>(m_signatures.size()));
    // The binary holds the image as the device receives it (inflated when
    // it was compressed), so building from it needs no further exchange.
    WriteIniInt("Swap", static_cast<int32_t>(0));
    WriteIniInt("Type", m_wType);
    WriteIniInt("FileID", m_wFileId);
    // Decompress works on the file's word order.
    CBlob inflated = m_blob;
    inflated.SwapWords16();
    long rc = inflated.Decompress();
    // Stays on the unchanged image unless inflating succeeds, so a failed attempt on the copy
    // cannot spoil the binary. Either way one binary is written, and Compress is 1 only when it
    // holds the inflated bytes.
    const CBlob* out = &m_blob;
    if (rc == 0) {
        WriteIniInt("Compress", static_cast<int32_t>(1));
        AddReportLine("%s-%d.bin File Decompression Successful", m_strIniFile.c_str(), m_wAppId);
        out = &inflated;
    } else {
        WriteIniInt("Compress", static_cast<int32_t>(0));
        AddReportLine("%s-%d.bin File Decompression Failure.  zlib error code (%ld)", m_strIniFile.c_str(), m_wAppId,
                      rc);
        AddReportLine("Decompression Failure is expected if original file was not compressed.");
    }
    SaveBinary(*out, binary);
}
