// What the two documents of the Ovd drives share (Kor2Doc: with the Kor-2
// motion module; OvmDoc: without one): product subgroup 3, the models 11 to
// 15, the option-1 id that tells the module, the registry type kept from
// construction on.
#pragma once
#include "zentar/family/RegisterMappedDoc.h"

#include <memory>
#include <string>
#include <vector>

class OvdFamilyDoc : public RegisterMappedDoc {
    CALDX_DECLARE_DYNAMIC(OvdFamilyDoc)
public:
    std::string GetModuleName() override { return "Kor-2"; }
    using ZentarBaseDoc::GetRegistryType;
    // The document's own type: the fieldbus ids do not change it.
    RegTypeEnum GetRegistryType(WORD, WORD) override { return m_regType; }
    WORD GetProductSubGroupFromRegistry() override { return 3; }
    BOOL IsTemplateEip() override {
        m_ethernetAvailable = FALSE;
        return FALSE;
    }
    BOOL IsSupportedDev(const DevInfo& device) override;
    void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) override;

protected:
    // option1: the family's option-1 id; templateId: its template.
    OvdFamilyDoc(WORD option1, UINT templateId, int regType);
    // Five models (11 to 15) with the option-1 id, unless the INI key hides them.
    static void AddModels(std::vector<std::unique_ptr<DevInfo>>* list, const char* hideKey, WORD option1);
    RegTypeEnum _DeviceRegistryType(const DevInfo& device) override;
    bool _ChecksEnableOnDownload() const override { return true; }

    const WORD m_option1;
    const UINT m_templateId;
};
