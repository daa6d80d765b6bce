// The project document of the Xol4 option module fitted in a drive of the Rk
// range (".vro") and of its two Pellor variants, XB (".vrob") and XZ
// (".vroe"). Its traffic goes through the drive's CMP channel.
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/Xol4RebootDlg.h"
#include "zentar/family/CmpFamilyDoc.h"

class MbScannerDlg;

class Xol4Doc : public CmpFamilyDoc {
    CALDX_DECLARE_DYNCREATE(Xol4Doc)
public:
    Xol4Doc();

    enum : UINT { kTemplateRk = 3303, kTemplatePellorB = 3326, kTemplatePellorVrz = 3327 };

    void SetTitle(const std::string& name) override;
    BOOL IsSupportedDev(const DevInfo& device) override;
    void GetHelpFileName(std::string& name) override;
    bool IsDriveEnabled() override;
    // The batch test's "Drive:" names a drive of this family's list.
    BOOL _SetBatchTestDrive(std::string selection) override;
    WORD GetOption1ID() override;
    WORD GetOption1IDAlternative() override { return GetOption1ID(); }
    BOOL TestOption1ID(WORD option1) override { return option1 == GetOption1ID() ? TRUE : FALSE; }
    std::string GetFileNameFormat() override;
    std::string GetModuleName() override { return "Vireo"; }
    RegTypeEnum GetRegistryType(WORD option2, WORD option3) override;
    using ZentarBaseDoc::GetRegistryType;
    std::string _GetEthernetAddresFromRegistry() override;
    std::string _GetEthernetAddresFromDrive() override;
    BOOL _IsEthernetChangeAddressEnabled() override;
    void _SetEthernetAddress(std::string address) override;
    BOOL _IsEthernetAvailableInRegistry() override { return _EthernetSlot() != 0; }
    BOOL IsTemplateDn() override;
    BOOL IsTemplatePb() override;
    void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override;

    // The registry type of the template kind (another kind: the current type).
    RegTypeEnum _GetRegTypeFromTemplate();
    // The drive's continuous current from drive parameter 11.32, and its
    // peak current, 1.75 times as much (at most the largest 16-bit value).
    void _SetOstDriveCurrents(DWORD deviceId);

    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list);
    static void GetSupportedDevs_PELLOR_B(std::vector<std::unique_ptr<DevInfo>>* list);
    static void GetSupportedDevs_PELLOR_VRZ(std::vector<std::unique_ptr<DevInfo>>* list);
    static BOOL TestFile_Rk(const char* path) { return ZentarBaseDoc::TestFile(path, 9, 7); }
    static BOOL TestFile_PELLOR_B(const char* path) { return ZentarBaseDoc::TestFile(path, 9, 21); }
    static BOOL TestFile_PELLOR_VRZ(const char* path) { return ZentarBaseDoc::TestFile(path, 9, 22); }
    // One show-only filter of the scanner dialog per drive-model PID, in
    // file order: the option module (option 1 id 9) in any drive of the range.
    static void _LoadScannerFilters(MbScannerDlg* dlg);
    // The peak current of a continuous current.
    static WORD PeakCurrent(WORD continuous);
    // The waits of the reboot dialog beyond its reconnect time.
    void SetRebootTiming(const Xol4RebootDlg::Timing& timing) { m_rebootTiming = timing; }

protected:
    void _FlagsFromRegType(WORD) override {}
    void _Import(UINT command) override;
    void _AfterTransfer(DWORD deviceId) override { _SetOstDriveCurrents(deviceId); }
    const char* _ClassName() const override { return "Xol4Doc"; }
    void _PostNew() override;
    bool _IsXol4() const override { return true; }
    int _RunRebootDialog(DWORD deviceId) override;

private:
    // The first option slot (1 to 3) holding the Ethernet option; 0 when none.
    int _EthernetSlot();
    // Puts the motion module where the target variant carries it.
    void _FixSlots(UINT command);

    Xol4RebootDlg::Timing m_rebootTiming;
};
