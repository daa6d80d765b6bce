/*
 * Carries the steps that image formats share when they are built from or written to a
 * configuration. LoadConfigurationFile and SaveConfigurationFile fix the order: clear the reports,
 * set the INI file and path, handle the output section, then the applications through virtual
 * methods of the concrete format. The outcome also depends on the file errors that the
 * applications have recorded.
 */
#include "fwimage/FwimageFmtBase.h"

#include "fwimage/Signature.h"

#include <filesystem>
#include <unistd.h>

// Shorter names are padded and longer ones cut: "A6" gets two blanks, "ABCDE" gives "ABCD".
// Through c_str() the text ends at a zero byte, which RevisionField would keep.
std::string CFwimageFmtBase::FourCharacters(const std::string& text) { return Format("%-4.4s", text.c_str()); }

std::string CFwimageFmtBase::RevisionField(const std::string& text) {
    std::string field = text.substr(0, 4);
    field.resize(4, ' ');
    return field;
}

void CFwimageFmtBase::ClearAllReports() { ClearReport(); }

void CFwimageFmtBase::AddSerializeStart(const CArchive& ar) {
    AddReportLine("[Flash File IO] - Serialization started (%s).", ar.IsStoring() ? "Storing" : "Loading");
}

void CFwimageFmtBase::AddSerializeDone() { AddReportLine("[Flash File IO] - Serialization done."); }

void CFwimageFmtBase::PrepareBuiltApplication(CApplicationBase& app) {
    if (app.IsModuleApp()) app.GetBlob().SetIntegrityWord();
}

BOOL CFwimageFmtBase::LoadConfigurationFile(const std::string& path) {
    ClearAllReports();
    AddReportLine("[LOAD CONFIGURATION FILE]");
    AddReportLine("  Configuration file name = %s", path.c_str());
    SetIniFile(path);
    m_strConfigPath = path;
    // Every key would take its default: an image nobody asked for.
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing; a directory is
    // refused too.
    if (!std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), R_OK) != 0) {
        AddReportLine("  ERROR: cannot read the configuration file \"%s\"", path.c_str());
        return FALSE;
    }
    ReadIniOutput();
    ReadIniApplications();
    return AnyApplicationFileError() ? FALSE : TRUE;
}

BOOL CFwimageFmtBase::AnyApplicationFileError() {
    // Goes through the virtual accessors, so each format supplies its own applications; with none,
    // the result is FALSE.
    for (UINT i = 0; i < GetApplicationCount(); ++i)
        if (GetApplication(i).HasFileError()) return TRUE;
    return FALSE;
}

BOOL CFwimageFmtBase::SaveConfigurationFile(const std::string& path) {
    ClearAllReports();
    AddReportLine("[SAVE CONFIGURATION FILE]");
    AddReportLine("  Configuration file name = %s", path.c_str());
    SetIniFile(path);
    // The application binaries are named after the configuration written.
    m_strConfigPath = path;
    WriteIniOutput();
    BOOL ok = WriteIniApplications();
    return ok && !AnyApplicationFileError() ? TRUE : FALSE;
}

void CFwimageFmtBase::ReadIniOutput() {
    SetSection("Output");
    ReadIniString("Filename", "mkflash.fsh", m_strOutputFile);
    std::string revision;
    ReadIniString("Revision", "x???", revision);
    m_strRevision = FourCharacters(revision);
    // The number is only reported here; m_wFormat stays as the constructor set it.
    int32_t format = 5;
    ReadIniInt("Format", 5, format);
    // A missing key sets the process-wide value to -1 rather than leaving the previous one.
    int16_t dnc = -1;
    ReadIniInt("SIG_DoNotCare_Value", -1, dnc);
    CSignature::SetDoNotCare(dnc);
    AddReportLine("  Output file = %s", m_strOutputFile.c_str());
    AddReportLine("  Revision = %s", m_strRevision.c_str());
    AddReportLine("  Flash file format = %d", format);
}

void CFwimageFmtBase::WriteIniOutput() {
    SetSection("Output");
    WriteIniString("Filename", m_strOutputFile);
    WriteIniString("Revision", m_strRevision);
    WriteIniInt("Format", m_wFormat);
    WriteIniInt("SIG_DoNotCare_Value", CSignature::GetDoNotCare());
}
