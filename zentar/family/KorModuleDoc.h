// The document of a Kor3 or Kor4 motion module fitted on a drive of the Nyr
// or Ovd range. The two families are twins: what differs is the ModuleFamily
// record of each, and the option-1 id rules that Kor3Doc and Kor4Doc answer.
#pragma once
#include "zentar/family/RegistryFamilyDoc.h"

#include <vector>

struct ModuleFamily {
    WORD moduleId;      // option-1 id of the module
    WORD ethernetId;    // option-1 id of its Ethernet variant
    RegTypeEnum baseType, dnType, pbType, eipType;
    UINT baseTemplate, dnTemplate, pbTemplate, eipTemplate;
    UINT titleId;               // shared string of the title word
    const char* ethernetHideKey;  // [General] key that also hides the Ethernet kind
    const char* moduleName;
    const char* fileNameFormat;
    const char* className;
};

class KorModuleDoc : public RegistryFamilyDoc {
    CALDX_DECLARE_DYNAMIC(KorModuleDoc)
public:
    ~KorModuleDoc() override;

    // Import commands of the module family's menus.
    enum : UINT {
        ID_FILE_IMPORT_KOR3_KOR4 = 16858,
        ID_FILE_IMPORT_KOR4 = 16859,
        ID_FILE_IMPORT_XOL4 = 16860,
        ID_FILE_IMPORT_VYXP = 16861,
    };

    void SetTitle(const std::string& name) override;
    BOOL IsSupportedDev(const DevInfo& device) override;
    void OnSecureDownload() override;
    // Downloads a secured project into the devices the user selects, each
    // by the ordinary download, then closes the document.
    void SecureDownload(std::string path) override;
    WORD GetMatchingOption1ID(WORD option1) override;
    BOOL TestOption1ID(WORD option1) override;
    std::string GetFileNameFormat() override { return m_family.fileNameFormat; }
    std::string GetModuleName() override { return m_family.moduleName; }
    RegTypeEnum GetRegistryType(WORD option2, WORD option3) override;
    BOOL _IsEthernetAvailableInRegistry() override { return IsTemplateEip(); }
    BOOL IsTemplateDn() override;
    BOOL IsTemplatePb() override;
    BOOL IsTemplateEip() override;
    void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override;
    void _CreateUApp() override;
    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;

    // The supported devices of a family: the carrier drives with the module,
    // then (unless the Ethernet kind is hidden) with its Ethernet variant.
    static void GetSupportedDevs(const ModuleFamily& family, std::vector<std::unique_ptr<DevInfo>>* list);
    // The file test of a template kind: the family's module id and the kind's type.
    static BOOL TestFile(const ModuleFamily& family, const char* path, RegTypeEnum type, bool ethernet);

    const ModuleFamily& Family() const { return m_family; }

protected:
    KorModuleDoc(const ModuleFamily& family, const ProjectArchiveRules& rules);
    void _FlagsFromRegType(WORD type) override;
    // Sets the registry type and flags from the template kind; TRUE for the
    // Ethernet kind.
    bool _ApplyTemplateKind();
    // Imports another family's project (Kor3Doc: Kor4, Xol4, Vyx-P; Kor4Doc:
    // Kor3 or Kor4, Xol4, Vyx-P).
    void _Import(UINT command);

private:
    const ModuleFamily& m_family;
};
