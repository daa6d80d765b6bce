// The project document of an Ovd drive without a motion module (the Ovm
// family, registry type 18, project files ".ex").
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/family/OvdFamilyDoc.h"

class OvmDoc : public OvdFamilyDoc {
    CALDX_DECLARE_DYNCREATE(OvmDoc)
public:
    static constexpr UINT kTemplate = 3323;
    OvmDoc();

    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) { AddModels(list, "M61", 1); }
    static BOOL TestFileOvm(const char* path) { return TestFile(path, 1, 18); }

    void SetTitle(const std::string& title) override;
    WORD GetOption1ID() override { return 1; }
    WORD GetMatchingOption1ID(WORD id) override { return id == 1 ? id : 0; }
    std::string GetFileNameFormat() override { return "Ovm_AXIS_%i.ex"; }
    // Its messages name the Kor-2 module as the family's do; its tree names the drive.
    std::string GetFamilyName() override { return "Ovm"; }
    BOOL IsTemplateDn() override;

protected:
    std::string _Prefix(const char* procedure) const override { return std::string("[OvmDoc::") + procedure + "]"; }
    bool _IsFamilySubgroup(WORD subgroup) const override { return subgroup == 3; }
    void _FamilySupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override { GetSupportedDevs(list); }
    const char* _SecureRefusal() const override { return "Secure Downloads are not supported by this target device (Ovm)."; }
    std::string _TypeName(int type) const override;
    std::string _ReleaseText(int appType, int revision) const override;
};
