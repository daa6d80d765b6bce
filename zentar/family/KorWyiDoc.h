// The project document of the older register-mapped drives Wyb, Wyi and
// Wyi-DN (project files ".ex"). Their templates and devices are hidden
// unless the INI file shows them.
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/family/RegisterMappedDoc.h"

#include <memory>
#include <string>
#include <vector>

// Each model is known by three numbers that must stay in step: template 3314 with type 10 and
// option-1 id 1, 3315 with 11 and 4, 3316 with 12 and 8. They recur in the file tests, the id
// methods, IsTemplateDn and IsSupportedDev, so a changed number has to be changed in all of them.
class KorWyiDoc : public RegisterMappedDoc {
    CALDX_DECLARE_DYNCREATE(KorWyiDoc)
public:
    static constexpr UINT kTemplateWyb = 3314;
    static constexpr UINT kTemplateWyi = 3315;
    static constexpr UINT kTemplateWyiDn = 3316;

    KorWyiDoc();

    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list);
    // The file tests pass the option-1 id first and the registry type second.
    static BOOL TestFileWYB(const char* path) { return TestFile(path, 1, 10); }
    static BOOL TestFileWYI(const char* path) { return TestFile(path, 4, 11); }
    static BOOL TestFileWYIDN(const char* path) { return TestFile(path, 8, 12); }

    void SetTitle(const std::string& title) override;
    BOOL IsSupportedDev(const DevInfo& device) override;
    WORD GetOption1ID() override;
    // Returns the id itself when it is one of the three, else 0, which IsSupportedDev reads as no
    // match.
    WORD GetMatchingOption1ID(WORD id) override { return id == 1 || id == 4 || id == 8 ? id : 0; }
    std::string GetFileNameFormat() override;
    std::string GetModuleName() override { return "Vyxel"; }
    using ZentarBaseDoc::GetRegistryType;
    // The using line keeps the base overloads of this name visible, which the override would
    // otherwise hide.
    RegTypeEnum GetRegistryType(WORD option2, WORD option3) override;
    WORD GetProductSubGroupFromRegistry() override { return 2; }
    BOOL IsTemplateDn() override;
    BOOL IsTemplateEip() override {
        // Called for its effect of taking the model from the template; its result is dropped
        // because no template here is an Ethernet kind.
        IsTemplateDn();
        return FALSE;
    }
    void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override;
    // These drives report no enable input.
    bool IsDriveEnabled() override { return ZentarBaseDoc::IsDriveEnabled(); }
    bool DriveMayBeEnabled() override { return ZentarBaseDoc::DriveMayBeEnabled(); }
    // The drive's address, 1 when the project holds none.
    DWORD _GetAddress();

protected:
    std::string _Prefix(const char* procedure) const override { return std::string("[KorWyiDoc::") + procedure + "]"; }
    bool _IsFamilySubgroup(WORD subgroup) const override { return subgroup == 2; }
    void _FamilySupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override { GetSupportedDevs(list); }
    const char* _SecureRefusal() const override { return "Secure Downloads are not supported by Wyb, Wyi or WyiDn."; }
    // Matches the type that GetRegistryType returns for a DeviceNet device.
    int _DeviceNetType() const override { return 12; }
    std::string _TypeName(int type) const override;
    int _UnconvertibleType() const override { return 10; }
    std::string _ReleaseText(int appType, int revision) const override;
};
