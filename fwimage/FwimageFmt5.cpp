/*
 * Moves a format 5 image between the binary archive, a builder configuration with its side files,
 * and report text. Serialize handles the archive both ways and must keep the same field order in
 * each. A configuration load runs through the base class, which calls back into
 * ReadIniApplications, and then adds chapters and scripts; a save mirrors this. All paths share
 * the same application, script and chapter arrays, while the do-not-care value lives in CSignature
 * and belongs to the whole process.
 */
#include "fwimage/FwimageFmt5.h"

#include <stdexcept>

#include "fwimage/FshFileException.h"
#include "platform/atomicfile.h"

#include <fstream>
#include <iterator>

void CFwimageFmt5::Serialize(CArchive& ar) {
    AddSerializeStart(ar);
    if (ar.IsStoring()) {
        // The checksum is stored as zero, which holds its place at the offset GetChecksumOffset
        // reports; loading reads the field only to step over it.
        ar << static_cast<WORD>(5) << static_cast<DWORD>(0) << m_strRevision;
        ar.WriteCount(m_chapters.size());
        for (const std::string& c : m_chapters) ar << c;
        m_apps.SerializeElements(ar, CApplicationFmt5::kMinArchiveSize, "applications");
        m_scripts.SerializeElements(ar, CScript::kMinArchiveSize, "scripts");
        ar << static_cast<int16_t>(CSignature::GetDoNotCare());
    } else {
        WORD format = 0;
        DWORD checksum = 0;
        ar >> format >> checksum >> m_strRevision;
        size_t chapters = fwimg::ReadBoundedCount(ar, 1, "chapters");
        m_chapters.assign(chapters, std::string());
        for (std::string& c : m_chapters) ar >> c;
        m_apps.SerializeElements(ar, CApplicationFmt5::kMinArchiveSize, "applications");
        // Ids are set from the position, so the first application gets id 0, as in
        // ReadIniApplications.
        for (size_t i = 0; i < m_apps.size(); ++i) m_apps[i].SetAppId(static_cast<WORD>(i));
        m_scripts.SerializeElements(ar, CScript::kMinArchiveSize, "scripts");
        // Files written before the do-not-care value existed end here; the
        // process-wide value then stays as it is.
        if (ar.Remaining() >= 2) {
            int16_t dnc = 0;
            ar >> dnc;
            CSignature::SetDoNotCare(dnc);
        }
        m_wAppCount = static_cast<WORD>(m_apps.size());
    }
    AddSerializeDone();
}

void CFwimageFmt5::Dump() {
    ClearReport();
    AddReportLine("[Flash File Content]");
    AddReportLine("  Application count = %d", static_cast<int>(m_apps.size()));
    for (size_t i = 0; i < m_apps.size(); ++i) {
        // Report numbers start at 1 while ids start at 0: "Application 1" is m_apps[0].
        AddReportLine("*** Application %d ***", static_cast<int>(i + 1));
        m_apps[i].Dump();
        m_apps[i].AppendReport(m_report);
    }
    for (size_t i = 0; i < m_scripts.size(); ++i) {
        AddReportLine("*** Script %d ***", static_cast<int>(i + 1));
        m_scripts[i].Dump();
        m_scripts[i].AppendReport(m_report);
    }
}

void CFwimageFmt5::AppendReport(std::vector<std::string>& list) {
    CBaseObject::AppendReport(list);
    for (CApplicationFmt5& a : m_apps) a.AppendReport(list);
}

void CFwimageFmt5::DumpFile(std::vector<std::string>& list) {
    list.emplace_back("[Flash File Format - 5]");
    list.emplace_back("[Flash File Content]");
    AddLine(list, "  Application count = %d", static_cast<int>(m_apps.size()));
    m_apps.Dump(list);
    list.emplace_back("  [SCRIPTS]");
    m_scripts.Dump(list);
}

void CFwimageFmt5::ClearAllReports() {
    ClearReport();
    for (CApplicationFmt5& a : m_apps) a.ClearAllReports();
}

// The reference points into m_apps, so it lasts only until a load replaces the array.
CApplicationBase& CFwimageFmt5::GetApplication(UINT index) {
    if (index >= m_apps.size())
        throw std::out_of_range(Format("Application %u does not exist; the image has %zu.", index, m_apps.size()));
    return m_apps[index];
}

BOOL CFwimageFmt5::LoadConfigurationFile(const std::string& path) {
    // The base reads the output section and the applications and alone decides the result; a
    // chapter file that cannot be opened just leaves a warning line.
    BOOL ok = CFwimageFmtBase::LoadConfigurationFile(path);
    ReadIniChapters();
    ReadIniScripts();
    return ok;
}

BOOL CFwimageFmt5::SaveConfigurationFile(const std::string& path) {
    BOOL ok = CFwimageFmtBase::SaveConfigurationFile(path);
    // Chapters and scripts are written too, so that the configuration
    // builds the same image again.
    WriteIniChapters();
    WriteIniScripts();
    return ok;
}

void CFwimageFmt5::ReadIniApplications() {
    SetSection("Applications");
    size_t n = ReadIniCount("AppCount", "AppCount");
    m_wAppCount = static_cast<WORD>(n);
    AddReportLine("  Indicated number of applications = %d", static_cast<int>(n));
    m_apps.assign(n, CApplicationFmt5());
    for (size_t i = 0; i < n; ++i) {
        CApplicationFmt5& app = m_apps[i];
        app.SetAppId(static_cast<WORD>(i));
        app.ReadIni(m_strConfigPath, static_cast<WORD>(i));
        // The integrity word of a module application is set before the compression below, so that
        // it is packed along with the image.
        PrepareBuiltApplication(app);
        // Compress gets the words in swapped order, and the second swap turns the result back, so
        // that ToDeviceOrder can treat compressed and plain images alike. A blob that is already
        // compressed is not packed again.
        if (app.GetCompressSetting() != 0 && !app.GetBlob().IsCompressed()) {
            app.GetBlob().SwapWords16();
            app.GetBlob().Compress();
            app.GetBlob().SwapWords16();
        }
        ToDeviceOrder(app);
        app.AppendReport(m_report);
    }
}

BOOL CFwimageFmt5::WriteIniApplications() { return WriteIniApplicationList(m_apps); }

void CFwimageFmt5::ReadIniChapters() {
    SetSection("CHAPTERS");
    size_t n = ReadIniCount("ChapterCount", "ChapterCount");
    // Each chapter has its slot from the start, so an empty path or a missing file leaves an empty
    // string and later chapters keep their index.
    m_chapters.assign(n, std::string());
    for (size_t i = 0; i < n; ++i) {
        std::string path;
        ReadIniString(Format("Chapter_%d", static_cast<int>(i)).c_str(), "", path);
        if (path.empty()) continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            AddReportLine("*** WARNING *** Cannot find the file (%s) for chapter %d", path.c_str(), static_cast<int>(i));
            continue;
        }
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Read as text: a line break is "\n" whatever the file used.
        std::string text;
        text.reserve(raw.size());
        // Only a CR directly before an LF is dropped; a lone CR stays. The k + 1 test keeps the
        // look-ahead inside the text when a CR is the last byte.
        for (size_t k = 0; k < raw.size(); ++k)
            if (!(raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n')) text.push_back(raw[k]);
        // Plain text becomes HTML here, with a BR tag for each line break; a path containing "htm"
        // is taken as HTML already.
        if (path.find("htm") == std::string::npos) {
            std::string br;
            for (char c : text) {
                if (c == '\n')
                    br += "<BR>";
                else
                    br.push_back(c);
            }
            text.swap(br);
        }
        m_chapters[i] = std::move(text);
    }
}

void CFwimageFmt5::ReadIniScripts() {
    SetSection("SCRIPTS");
    size_t n = ReadIniCount("ScriptCount", "ScriptCount");
    m_scripts.assign(n, CScript());
    for (size_t i = 0; i < n; ++i) {
        m_scripts[i].ReadIni(m_strConfigPath, Format("Script_%d", static_cast<int>(i)));
        m_scripts[i].AppendReport(m_report);
    }
}

void CFwimageFmt5::WriteIniChapters() {
    SetSection("CHAPTERS");
    WriteIniInt("ChapterCount", static_cast<int32_t>(m_chapters.size()));
    for (size_t i = 0; i < m_chapters.size(); ++i) {
        std::string key = Format("Chapter_%d", static_cast<int>(i));
        // An empty chapter gets an empty path, which ReadIniChapters skips, so it comes back empty
        // without needing a file.
        if (m_chapters[i].empty()) {
            WriteIniString(key.c_str(), "");
            continue;
        }
        // An ".htm" name keeps the text exactly as it is when read back.
        std::string file = Format("%s-chapter-%d.htm", m_strConfigPath.c_str(), static_cast<int>(i));
        // The key is written after the file, and a chapter whose file fails gets a warning line
        // and no new key. For "x.ini", chapter 0 goes to "x.ini-chapter-0.htm".
        if (!plat::ReplaceFileContents(file, m_chapters[i])) {
            AddReportLine("*** WARNING *** Cannot write the file (%s) for chapter %d", file.c_str(),
                          static_cast<int>(i));
            continue;
        }
        WriteIniString(key.c_str(), file);
    }
}

void CFwimageFmt5::WriteIniScripts() {
    SetSection("SCRIPTS");
    WriteIniInt("ScriptCount", static_cast<int32_t>(m_scripts.size()));
    for (size_t i = 0; i < m_scripts.size(); ++i)
        m_scripts[i].WriteIni(m_strConfigPath, Format("Script_%d", static_cast<int>(i)));
}
