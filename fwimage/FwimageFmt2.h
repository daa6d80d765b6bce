// Image format 2: one application for one target device, with the boot
// protocol the device's loader speaks. Read, written and extracted; never
// built from a configuration.
#pragma once
#include "fwimage/ApplicationFmt2.h"
#include "fwimage/FwimageFmtBase.h"

class CFwimageFmt2 : public CFwimageFmtBase {
public:
    CFwimageFmt2() : CFwimageFmtBase(2) {}

    DWORD GetChecksumOffset() const override { return 8; }
    // Storing an image without its application throws std::invalid_argument.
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

    CFlashArray<CApplicationFmt2>& GetApplications() { return m_apps; }
    BYTE GetDeviceSubgroup() const { return m_subgroup; }
    BYTE GetDeviceOption1() const { return m_option1; }
    WORD GetBootProtocol() const { return m_wBootProtocol; }

private:
    BYTE m_subgroup = 1;
    BYTE m_option1 = 5;
    WORD m_wBootProtocol = 3;
    CFlashArray<CApplicationFmt2> m_apps;
};
