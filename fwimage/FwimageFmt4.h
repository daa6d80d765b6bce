// Image format 4: one target device (subgroup, option-1 id, interface
// revisions), a table of application headers and the application bodies.
// Chapters are the built-in pages, chosen by the image's revision.
#pragma once
#include "fwimage/ApplicationFmt4.h"
#include "fwimage/FwimageFmtBase.h"

class CFwimageFmt4 : public CFwimageFmtBase {
public:
    CFwimageFmt4() : CFwimageFmtBase(4) {}

    DWORD GetChecksumOffset() const override { return 8; }
    void Serialize(CArchive& ar) override;
    void Dump() override;
    void AppendReport(std::vector<std::string>& list) override;
    void DumpFile(std::vector<std::string>& list) override { (void)list; }
    void ClearAllReports() override;
    CApplicationBase& GetApplication(UINT index) override;
    UINT GetApplicationCount() const override { return static_cast<UINT>(m_apps.size()); }
    void ReadIniOutput() override;
    void WriteIniOutput() override;
    BOOL WriteIniApplications() override;
    void ReadIniApplications() override;

    CFlashArray<CApplicationFmt4>& GetApplications() { return m_apps; }
    BYTE GetDeviceSubgroup() const { return m_subgroup; }
    BYTE GetDeviceOption1() const { return m_option1; }
    void SetDevice(BYTE subgroup, BYTE option1) {
        m_subgroup = subgroup;
        m_option1 = option1;
    }
    WORD GetInterfaceRevBase() const { return m_wInterfaceRevBase; }
    WORD GetInterfaceRevOption() const { return m_wInterfaceRevOption; }
    void SetInterfaceRev(WORD base, WORD option) {
        m_wInterfaceRevBase = base;
        m_wInterfaceRevOption = option;
    }

private:
    // Device type and interface revisions of the file for every application.
    void GiveFileIdentity();
    // The signature of a non-module application, with the built-in guidance
    // for the Kor3 and Kor4 modules.
    void DeriveSignature(CApplicationFmt4& app);
    // Appends a built-in page once per image; its chapter index.
    BYTE AddPageOnce(BYTE& index, UINT pageId);

    BYTE m_subgroup = 1;
    BYTE m_option1 = 5;
    WORD m_wInterfaceRevBase = 11;
    WORD m_wInterfaceRevOption = 2;
    CFlashArray<CApplicationFmt4> m_apps;
    // Chapter indexes of the baud-rate, downgrade and upgrade pages; 0 until appended.
    BYTE m_chapterIndex[3] = {0, 0, 0};
};
