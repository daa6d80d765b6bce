// The project document of the Vyx-P drive, which runs the user application
// itself, and of its DeviceNet and Profibus kinds (project files ".vyxp").
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/family/CmpFamilyDoc.h"

class VyxProgDoc : public CmpFamilyDoc {
    CALDX_DECLARE_DYNCREATE(VyxProgDoc)
public:
    VyxProgDoc();

    enum : UINT { kTemplateVyxP = 3321, kTemplateVyxPDN = 3322, kTemplateVyxPPB = 3325 };

    void SetTitle(const std::string& name) override;
    BOOL IsSupportedDev(const DevInfo& device) override;
    void GetHelpFileName(std::string& name) override;
    bool IsDriveEnabled() override;
    bool DriveMayBeEnabled() override;
    // The family reads the enable status its own way.
    bool _EnableStatusTravelsWithChecks() override { return false; }
    // The batch test's "Drive:" names a drive of this family's list.
    BOOL _SetBatchTestDrive(std::string selection) override;
    WORD GetOption1ID() override;
    WORD GetOption1IDAlternative() override;
    WORD GetMatchingOption1ID(WORD option1) override;
    BOOL TestOption1ID(WORD option1) override;
    std::string GetFileNameFormat() override { return "AXIS_%i.VyxP"; }
    std::string GetModuleName() override { return "Vyx-Programming"; }
    RegTypeEnum GetRegistryType(WORD option2, WORD option3) override;
    using ZentarBaseDoc::GetRegistryType;
    BOOL _IsEthernetAvailableInRegistry() override { return TRUE; }
    BOOL IsTemplateDn() override;
    void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override { GetSupportedDevs(list); }
    void _PostNew() override;

    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list);
    static BOOL TestFileVyxP(const char* path) { return ZentarBaseDoc::TestFile(path, 6, 16); }
    static BOOL TestFileVyxPDN(const char* path) { return ZentarBaseDoc::TestFile(path, 6, 17); }
    static BOOL TestFileVyxPPB(const char* path) { return ZentarBaseDoc::TestFile(path, 6, 20); }

protected:
    void _FlagsFromRegType(WORD type) override;
    void _Import(UINT command) override;
    const char* _ClassName() const override { return "VyxProgDoc"; }
};
