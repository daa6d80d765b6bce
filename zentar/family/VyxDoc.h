// The project document of the Vyx drives in their three models Vyx-B, Vyx-I
// and Vyx-IDN (project files ".vyx"). The drive maps its registry onto Modbus
// registers: the document runs a register stream, its pages are those of the
// register-mapped user application, and its projects are XML files.
//
// A Vyx-IDN drive is a Vyx-I drive (option-1 id 4) fitted with the DeviceNet
// interface (bit 1 of its option-2 id and bit 0 of its option-3 id), as the
// registry knows it: the templates, Upload All, the download and the file
// test all take it so.
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/family/RegisterMappedDoc.h"

#include <memory>
#include <string>
#include <vector>

class VyxDoc : public RegisterMappedDoc {
    CALDX_DECLARE_DYNCREATE(VyxDoc)
public:
    static constexpr UINT kTemplateVyxB = 3318;
    static constexpr UINT kTemplateVyxI = 3319;
    static constexpr UINT kTemplateVyxIDN = 3320;

    VyxDoc();

    // The devices of the shown models, for the template registration.
    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list);
    static BOOL TestFileVyxB(const char* path) { return TestFile(path, 1, 13); }
    static BOOL TestFileVyxI(const char* path) { return TestFile(path, 4, 14); }
    static BOOL TestFileVyxIDN(const char* path) { return TestFile(path, 4, 15); }

    void SetTitle(const std::string& title) override;
    BOOL IsSupportedDev(const DevInfo& device) override;
    WORD GetOption1ID() override;
    WORD GetMatchingOption1ID(WORD id) override { return id == 1 || id == 4 ? id : 0; }
    std::string GetFileNameFormat() override;
    std::string GetModuleName() override { return "Vyxel Vyx"; }
    using ZentarBaseDoc::GetRegistryType;
    RegTypeEnum GetRegistryType(WORD option2, WORD option3) override;
    WORD GetProductSubGroupFromRegistry() override { return 5; }
    BOOL IsTemplateDn() override;
    BOOL IsTemplateEip() override {
        IsTemplateDn();
        return FALSE;
    }
    void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override;

protected:
    std::string _Prefix(const char* procedure) const override { return std::string("[VyxDoc::") + procedure + "]"; }
    bool _IsFamilySubgroup(WORD subgroup) const override { return subgroup == 5; }
    void _FamilySupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override { GetSupportedDevs(list); }
    const char* _SecureRefusal() const override { return "Secure Downloads are not supported by Vyxb, Vyxi or VyxiDn."; }
    bool _ShowsOldRevision() const override { return true; }
    bool _ChecksEnableOnDownload() const override { return true; }
    int _DeviceNetType() const override { return 15; }
    std::string _TypeName(int type) const override;
    int _UnconvertibleType() const override { return 13; }
    std::string _ReleaseText(int appType, int revision) const override;
};
