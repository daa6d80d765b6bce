// The project document of a Kor-2 motion module on an Ovd drive (registry
// type 19, project files ".ex").
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/family/OvdFamilyDoc.h"

class Kor2Doc : public OvdFamilyDoc {
    CALDX_DECLARE_DYNCREATE(Kor2Doc)
public:
    static constexpr UINT kTemplate = 3324;
    Kor2Doc();

    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) { AddModels(list, "M59", 4); }
    static BOOL TestFileKor2(const char* path) { return TestFile(path, 4, 19); }

    void SetTitle(const std::string& title) override;
    WORD GetOption1ID() override;
    WORD GetMatchingOption1ID(WORD id) override { return id == 1 || id == 4 ? id : 0; }
    std::string GetFileNameFormat() override { return "Kor2_AXIS_%i.ex"; }
    BOOL IsTemplateDn() override;

protected:
    std::string _Prefix(const char* procedure) const override { return std::string("[Kor2Doc::") + procedure + "]"; }
    // A Kor-2 module sits on an Ovd (3) or a Nyr (1) drive.
    bool _IsFamilySubgroup(WORD subgroup) const override { return subgroup == 1 || subgroup == 3; }
    // The module is compared, not the drive model.
    bool _DriveMatches(DWORD code) const override { return _UploadDriveMatches(code); }
    WORD _QuadrelRevision(WORD, WORD option) const override { return option; }
    void _FamilySupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override { GetSupportedDevs(list); }
    const char* _SecureRefusal() const override {
        return "Secure Downloads are not supported by this module.  Please upgrade the module.";
    }
    std::string _TypeName(int type) const override;
    std::string _ReleaseText(int appType, int revision) const override;
};
