/*
 * Reads and writes an image with several applications that share one device identity. The file
 * header is followed by all application headers and then by all application bodies, so Serialize
 * passes over m_apps twice in either direction. Applications that are not module applications get
 * a signature derived from the file header, with revision rules that point to built-in pages.
 * Those pages are shared through m_chapterIndex, which remembers where each one was put in
 * m_chapters.
 */
#include "fwimage/FwimageFmt4.h"

#include <stdexcept>

#include "fwimage/BuiltinPages.h"
#include "fwimage/FshFileException.h"

#include <cstring>

void CFwimageFmt4::Serialize(CArchive& ar) {
    AddSerializeStart(ar);
    if (ar.IsStoring()) {
        std::string revision = RevisionField(m_strRevision);
        ar << static_cast<WORD>(4) << m_option1 << m_subgroup << static_cast<WORD>(0) << static_cast<WORD>(0)
           << static_cast<DWORD>(0);
        ar.Write(revision.data(), 4);
        ar << m_wInterfaceRevBase << m_wInterfaceRevOption << static_cast<WORD>(m_apps.size());
        // Must precede the loops below, so that each application has the current file-wide values
        // when it is written.
        GiveFileIdentity();
        for (CApplicationFmt4& a : m_apps) a.SerializeHeader(ar);
        for (size_t i = 0; i < m_apps.size(); ++i) {
            m_apps[i].SetAppId(static_cast<WORD>(i));
            m_apps[i].Serialize(ar);
            DeriveSignature(m_apps[i]);
        }
    } else {
        WORD format = 0, reserved1 = 0, reserved2 = 0, count = 0;
        DWORD checksum = 0;
        char revision[4];
        ar >> format >> m_option1 >> m_subgroup >> reserved1 >> reserved2 >> checksum;
        ar.ReadExact(revision, 4);
        m_strRevision.assign(revision, 4);
        ar >> m_wInterfaceRevBase >> m_wInterfaceRevOption >> count;
        // The count comes from the file, so it is checked against the bytes left before anything
        // is allocated. A count of 3 needs at least three headers' worth of bytes.
        if (static_cast<size_t>(count) * CApplicationFmt4::kHeaderSize > ar.Remaining())
            throw CFshFileException(CArchiveException::endOfFile,
                                    Format("The file claims %u applications, more than the %zu bytes left can hold.",
                                           count, ar.Remaining()),
                                    ar.GetFileName());
        m_apps.assign(count, CApplicationFmt4());
        // Zero marks a page as not added yet, so each load starts by looking for none of them.
        std::memset(m_chapterIndex, 0, sizeof m_chapterIndex);
        for (CApplicationFmt4& a : m_apps) a.SerializeHeader(ar);
        // The applications were just created and hold no identity yet; they receive it before
        // their bodies are read.
        GiveFileIdentity();
        for (size_t i = 0; i < m_apps.size(); ++i) {
            m_apps[i].SetAppId(static_cast<WORD>(i));
            m_apps[i].Serialize(ar);
            DeriveSignature(m_apps[i]);
        }
        m_wAppCount = count;
    }
    AddSerializeDone();
}

void CFwimageFmt4::GiveFileIdentity() {
    for (CApplicationFmt4& a : m_apps) {
        a.SetDeviceType(static_cast<WORD>(m_subgroup << 8 | m_option1));
        a.SetInterfaceRev(m_wInterfaceRevBase, m_wInterfaceRevOption);
    }
}

// Index 0 can mean "not added" because DeriveSignature puts the main page into an empty chapter
// list first, so a page added here gets 1 or more. Later applications reuse the stored index
// instead of adding the page again.
BYTE CFwimageFmt4::AddPageOnce(BYTE& index, UINT pageId) {
    if (index == 0) {
        index = static_cast<BYTE>(m_chapters.size());
        m_chapters.push_back(FwimageGetHtmlPage(pageId));
    }
    return index;
}

void CFwimageFmt4::DeriveSignature(CApplicationFmt4& app) {
    // Module applications keep the signatures they already have.
    if (app.IsModuleApp()) return;
    CSignature s;
    s.SetSignature(1, m_subgroup, 0, m_option1, 0, 0);
    // Other options get a signature without revision rules. For these four, starting with no
    // chapters, the main page becomes chapter 0 and the baud rate page 1; the upgrade page becomes
    // 3 when the downgrade page is added as 2, otherwise 2.
    if (m_option1 == 5 || m_option1 == 6 || m_option1 == 10 || m_option1 == 11) {
        if (m_chapters.empty()) m_chapters.push_back(FwimageGetHtmlPage(IDR_HTML_MAIN_FMT4));
        CRevision baud;
        baud.SetRange("A1  ", "A4  ");
        baud.SetAction(CAction::INFO);
        baud.SetChapter(AddPageOnce(m_chapterIndex[0], IDR_HTML_BAUDRATE));
        s.GetRevisionArray().push_back(baud);
        // Firmware A0 to A5 must not go into new hardware.
        if (m_strRevision.size() >= 3 && m_strRevision[0] == 'A' && m_strRevision[1] < '6' && m_strRevision[2] == ' ') {
            CRevision downgrade;
            downgrade.SetRange("A6  ", "ZZZZ");
            downgrade.SetAction(CAction::NO);
            downgrade.SetChapter(AddPageOnce(m_chapterIndex[1], IDR_HTML_DOWNGRADE));
            s.GetRevisionArray().push_back(downgrade);
        }
        CRevision upgrade;
        upgrade.SetRange("A0  ", "A3  ");
        upgrade.SetAction(CAction::INFO);
        upgrade.SetChapter(AddPageOnce(m_chapterIndex[2], IDR_HTML_UPGRADE));
        s.GetRevisionArray().push_back(upgrade);
    }
    // Replaces the list rather than adding to it, so storing the same image again does not pile up
    // signatures.
    app.GetSignaturesArray().assign(1, s);
}

void CFwimageFmt4::Dump() {
    // Starts from an empty report, so repeated dumps do not accumulate lines.
    ClearReport();
    AddReportLine("[Flash File Content]");
    AddReportLine("  Application count = %d", static_cast<int>(m_apps.size()));
    for (CApplicationFmt4& a : m_apps) a.Dump();
}

void CFwimageFmt4::AppendReport(std::vector<std::string>& list) {
    CBaseObject::AppendReport(list);
    for (CApplicationFmt4& a : m_apps) a.AppendReport(list);
}

void CFwimageFmt4::ClearAllReports() {
    ClearReport();
    for (CApplicationFmt4& a : m_apps) a.ClearAllReports();
}

CApplicationBase& CFwimageFmt4::GetApplication(UINT index) {
    if (index >= m_apps.size())
        throw std::out_of_range(Format("Application %u does not exist; the image has %zu.", index, m_apps.size()));
    return m_apps[index];
}

void CFwimageFmt4::ReadIniOutput() {
    // The base class reads its share first; the values here then follow its lines in the report. A
    // missing key falls back to the default given in the call.
    CFwimageFmtBase::ReadIniOutput();
    ReadIniInt("DeviceSubgroup", 1, m_subgroup);
    ReadIniInt("deviceOptionID", 5, m_option1);
    ReadIniInt("InterfaceRevBase", 11, m_wInterfaceRevBase);
    ReadIniInt("InterfaceRevOption", 2, m_wInterfaceRevOption);
    AddReportLine("  DeviceSubgroup     = %d", m_subgroup);
    AddReportLine("  deviceOptionID     = %d", m_option1);
    AddReportLine("  InterfaceRevBase   = %d", m_wInterfaceRevBase);
    AddReportLine("  InterfaceRevOption = %d", m_wInterfaceRevOption);
}

void CFwimageFmt4::WriteIniOutput() {
    CFwimageFmtBase::WriteIniOutput();
    WriteIniInt("DeviceSubgroup", m_subgroup);
    WriteIniInt("deviceOptionID", m_option1);
    WriteIniInt("InterfaceRevBase", m_wInterfaceRevBase);
    WriteIniInt("InterfaceRevOption", m_wInterfaceRevOption);
}

void CFwimageFmt4::ReadIniApplications() {
    SetSection("Applications");
    size_t n = ReadIniCount("AppCount", "AppCount");
    m_wAppCount = static_cast<WORD>(n);
    AddReportLine("  Indicated number of applications = %d", static_cast<int>(n));
    // All elements are created before the loop, so the reference taken in each pass stays valid.
    // Storing the image later gives the applications their shared device type and interface
    // revisions.
    m_apps.assign(n, CApplicationFmt4());
    for (size_t i = 0; i < n; ++i) {
        CApplicationFmt4& app = m_apps[i];
        app.SetAppId(static_cast<WORD>(i));
        app.ReadIni(m_strConfigPath, static_cast<WORD>(i));
        PrepareBuiltApplication(app);
        ToDeviceOrder(app);
        app.AppendReport(m_report);
    }
}

BOOL CFwimageFmt4::WriteIniApplications() { return WriteIniApplicationList(m_apps); }
