// Image format 5: revision name, HTML chapters, applications with their own
// signatures, scripts and the do-not-care value.
#pragma once
#include "fwimage/ApplicationFmt5.h"
#include "fwimage/FwimageFmtBase.h"
#include "fwimage/Script.h"

// Owns its applications and scripts by value; revision name and chapters sit in the base class.
// References from the getters go into these arrays, so elements must not be held across a load.
class CFwimageFmt5 : public CFwimageFmtBase {
public:
    CFwimageFmt5() : CFwimageFmtBase(5) {}

    // The format number, a WORD, takes bytes 0 and 1 of the archive, so the checksum that
    // Serialize writes next starts at 2.
    DWORD GetChecksumOffset() const override { return 2; }
    void Serialize(CArchive& ar) override;
    void Dump() override;
    void AppendReport(std::vector<std::string>& list) override;
    void DumpFile(std::vector<std::string>& list) override;
    void ClearAllReports() override;
    BOOL LoadConfigurationFile(const std::string& path) override;
    BOOL SaveConfigurationFile(const std::string& path) override;
    CApplicationBase& GetApplication(UINT index) override;
    UINT GetApplicationCount() const override { return static_cast<UINT>(m_apps.size()); }
    BOOL WriteIniApplications() override;
    void ReadIniApplications() override;

    CFlashArray<CApplicationFmt5>& GetApplications() { return m_apps; }
    CFlashArray<CScript>& GetScripts() { return m_scripts; }

private:
    void ReadIniChapters();
    void ReadIniScripts();
    void WriteIniChapters();
    void WriteIniScripts();

    CFlashArray<CApplicationFmt5> m_apps;
    CFlashArray<CScript> m_scripts;
};
