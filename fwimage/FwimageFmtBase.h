// What every image format holds: output file name, format number,
// configuration path, revision name, applications and chapters.
#pragma once
#include "fwimage/ApplicationBase.h"
#include "fwimage/BaseObject.h"

#include <string>
#include <vector>

class CFwimageFmtBase : public CBaseObject {
public:
    // Offset of the file's integrity word.
    virtual DWORD GetChecksumOffset() const { return 0; }
    // Writes the image as a builder configuration with its application
    // binaries ("<path>-<index>.bin"). FALSE when the image has no
    // application or a binary could not be written.
    virtual BOOL SaveConfigurationFile(const std::string& path);
    virtual void ClearAllReports();
    virtual void DumpFile(std::vector<std::string>& list) = 0;
    // Builds the image from a builder configuration. FALSE (with an ERROR
    // report line) when the file cannot be read or an application's input
    // binary cannot be read.
    virtual BOOL LoadConfigurationFile(const std::string& path);
    // The i-th application; std::out_of_range for an index beyond the applications.
    virtual CApplicationBase& GetApplication(UINT index) = 0;
    virtual UINT GetApplicationCount() const = 0;
    virtual void WriteIniOutput();
    virtual BOOL WriteIniApplications() = 0;
    virtual void ReadIniOutput();
    virtual void ReadIniApplications() = 0;

    const std::string& GetOutputFile() const { return m_strOutputFile; }
    void SetOutputFile(const std::string& name) { m_strOutputFile = name; }
    WORD GetFormatNumber() const { return m_wFormat; }
    const std::string& GetConfigPath() const { return m_strConfigPath; }
    const std::string& GetRevisionName() const { return m_strRevision; }
    void SetRevisionName(const std::string& revision) { m_strRevision = revision; }
    std::vector<std::string>& GetChapters() { return m_chapters; }
    const std::vector<std::string>& GetChapters() const { return m_chapters; }

    // The revision name of a configuration: exactly 4 characters ("%-4.4s").
    static std::string FourCharacters(const std::string& text);
    // The 4-byte revision field of formats 2 and 4: the first 4 bytes of the
    // name as they are, blanks added to a shorter name.
    static std::string RevisionField(const std::string& text);

protected:
    explicit CFwimageFmtBase(WORD format) : m_wFormat(format) {}
    // TRUE when an application could not read or write its binary.
    BOOL AnyApplicationFileError();
    // Report lines bracketing every load and store.
    void AddSerializeStart(const CArchive& ar);
    void AddSerializeDone();
    // After the builder has worked on the images in the file's word order,
    // the model takes the device's order, as a load gives it.
    static void ToDeviceOrder(CApplicationBase& app) { app.GetBlob().SwapWords16(); }
    // Sets the integrity word of a module application's image.
    static void PrepareBuiltApplication(CApplicationBase& app);
    // Writes the section "Applications" and every application with its
    // binary; FALSE when there is no application.
    template <typename App>
    BOOL WriteIniApplicationList(std::vector<App>& apps) {
        SetSection("Applications");
        AddReportLine("  Indicated number of applications = %d", static_cast<int>(apps.size()));
        WriteIniInt("AppCount", static_cast<int32_t>(apps.size()));
        if (apps.empty()) return FALSE;
        for (size_t i = 0; i < apps.size(); ++i) {
            apps[i].SetAppId(static_cast<WORD>(i));
            apps[i].WriteIni(m_strConfigPath, static_cast<WORD>(i));
            apps[i].AppendReport(m_report);
        }
        return TRUE;
    }

    std::string m_strOutputFile;
    WORD m_wFormat;
    std::string m_strConfigPath;
    std::string m_strRevision;
    WORD m_wAppCount = 0;
    std::vector<std::string> m_chapters;
};
