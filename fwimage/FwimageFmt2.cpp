/*
 * Reads and writes an image that holds exactly one application behind a short file header.
 * Serialize covers both directions and must keep the same field order in each. Loading also fills
 * in what the application takes from the file header: its revision, device type, a single
 * signature and, if there are no chapters yet, the built-in main page. The report methods combine
 * the image's own lines with those of the application.
 */
#include "fwimage/FwimageFmt2.h"

#include "fwimage/BuiltinPages.h"

#include <stdexcept>

void CFwimageFmt2::Serialize(CArchive& ar) {
    AddSerializeStart(ar);
    if (ar.IsStoring()) {
        // Checked before any field is written, since m_apps[0] is used below.
        if (m_apps.empty()) throw std::invalid_argument("A format-2 image needs its application.");
        std::string revision = RevisionField(m_strRevision);
        // The subgroup is stored less one: 1 is written as 0 and read back as 1. The last field is
        // the checksum at offset 8, left 0 here for CFwimage::CreateFwimage to fill in.
        ar << static_cast<WORD>(2) << m_option1 << static_cast<BYTE>(m_subgroup - 1) << static_cast<WORD>(0)
           << m_wBootProtocol << static_cast<DWORD>(0);
        ar.Write(revision.data(), 4);
        CApplicationFmt2& app = m_apps[0];
        app.SerializeHeader(ar);
        app.SetAppId(0);
        app.Serialize(ar);
    } else {
        WORD format = 0, reserved = 0;
        DWORD checksum = 0;
        BYTE subgroupMinus1 = 0;
        ar >> format >> m_option1 >> subgroupMinus1 >> reserved >> m_wBootProtocol >> checksum;
        m_subgroup = static_cast<BYTE>(subgroupMinus1 + 1);
        // Four blanks give the string the length that ReadExact then overwrites.
        m_strRevision = "    ";
        ar.ReadExact(m_strRevision.data(), 4);
        m_apps.assign(1, CApplicationFmt2());
        CApplicationFmt2& app = m_apps[0];
        app.SerializeHeader(ar);
        app.SetRevision(m_strRevision);
        // The subgroup forms the high byte and the option the low byte: subgroup 1 with option 5
        // gives 0x0105.
        app.SetDeviceType(static_cast<WORD>(m_subgroup << 8 | m_option1));
        CSignature s;
        s.SetSignature(1, m_subgroup, 0, m_option1, 0, 0);
        app.GetSignaturesArray().assign(1, s);
        if (m_chapters.empty()) m_chapters.push_back(FwimageGetHtmlPage(IDR_HTML_MAIN_FMT2));
        app.SetAppId(0);
        app.Serialize(ar);
        m_wAppCount = 1;
    }
    AddSerializeDone();
}

void CFwimageFmt2::Dump() {
    ClearReport();
    AddReportLine("[Flash File Content]");
    AddReportLine("  Application count = %d", static_cast<int>(m_apps.size()));
    for (CApplicationFmt2& a : m_apps) a.Dump();
}

void CFwimageFmt2::AppendReport(std::vector<std::string>& list) {
    CBaseObject::AppendReport(list);
    for (CApplicationFmt2& a : m_apps) a.AppendReport(list);
}

void CFwimageFmt2::ClearAllReports() {
    ClearReport();
    for (CApplicationFmt2& a : m_apps) a.ClearAllReports();
}

CApplicationBase& CFwimageFmt2::GetApplication(UINT index) {
    // Before a load or a configuration build there is no application, so even index 0 throws.
    if (index >= m_apps.size())
        throw std::out_of_range(Format("Application %u does not exist; the image has %zu.", index, m_apps.size()));
    return m_apps[index];
}

void CFwimageFmt2::ReadIniOutput() {
    CFwimageFmtBase::ReadIniOutput();
    ReadIniInt("DeviceSubgroup", 1, m_subgroup);
    ReadIniInt("DeviceOptionID", 5, m_option1);
    ReadIniInt("BootProtocol", 3, m_wBootProtocol);
    AddReportLine("  DeviceOptionID     = %d", m_option1);
    AddReportLine("  BootProtocol       = %d", m_wBootProtocol);
}

void CFwimageFmt2::WriteIniOutput() {
    CFwimageFmtBase::WriteIniOutput();
    WriteIniInt("DeviceSubgroup", m_subgroup);
    WriteIniInt("deviceOptionID", m_option1);
}

void CFwimageFmt2::ReadIniApplications() {
    // The configuration's own application count is not consulted; the entry with index 0 is the
    // one that is read.
    m_wAppCount = 1;
    AddReportLine("  Indicated number of applications = %d", 1);
    m_apps.assign(1, CApplicationFmt2());
    CApplicationFmt2& app = m_apps[0];
    app.SetAppId(0);
    app.ReadIni(m_strConfigPath, 0);
    ToDeviceOrder(app);
    app.AppendReport(m_report);
}

BOOL CFwimageFmt2::WriteIniApplications() { return WriteIniApplicationList(m_apps); }
