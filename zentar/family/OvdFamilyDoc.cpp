/*
 * Gives documents on Ovd drives their common device handling: group 1, subgroup 3, product ids 11
 * to 15. The derived class passes its option-1 id, template and registry type to the constructor,
 * and IsSupportedDev checks devices against the first two.
 */
#include "zentar/family/OvdFamilyDoc.h"

#include "appframe/QdMultiDocTemplate.h"
#include "drivelink/DevInfo.h"
#include "zentar/cQdStream.h"

CALDX_IMPLEMENT_DYNAMIC(OvdFamilyDoc, RegisterMappedDoc)

OvdFamilyDoc::OvdFamilyDoc(WORD option1, UINT templateId, int regType) : m_option1(option1), m_templateId(templateId) {
    m_altDriveType = 0x30B00u;
    m_regType = static_cast<RegTypeEnum>(regType);
    m_pStream = cBaseStream::BeginThread<cQdStream>().release();
}

void OvdFamilyDoc::AddModels(std::vector<std::unique_ptr<DevInfo>>* list, const char* hideKey, WORD option1) {
    // A null list or a non-zero hide key adds nothing; otherwise five entries are appended.
    if (!list || _Hide_Key(hideKey, 0) != 0) return;
    for (WORD pid = 11; pid <= 15; ++pid) list->push_back(std::make_unique<DevInfo>(1, 3, pid, option1, 0, 0));
}

// Lists the same five products for this document's own option-1 id, without asking the hide key.
void OvdFamilyDoc::_GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list) return;
    for (WORD pid = 11; pid <= 15; ++pid) list->push_back(std::make_unique<DevInfo>(1, 3, pid, m_option1, 0, 0));
}

BOOL OvdFamilyDoc::IsSupportedDev(const DevInfo& d) {
    const WORD opt = d.GetOption1ID();
    const bool idMatches = opt == GetOption1ID() || opt == GetOption1IDAlternative() || GetMatchingOption1ID(opt) != 0;
    // The last test is the strict one: a Kor2Doc matches ids 1 and 4, yet only 4 equals m_option1
    // and passes.
    return d.GetProductGroup() == 1 && d.GetProductSubGroup() == 3 && d.GetProductID() >= 11 && d.GetProductID() <= 15 &&
                   idMatches && GetDocTemplate() && GetDocTemplate()->GetResourceIDBase() == m_templateId &&
                   opt == m_option1
               ? TRUE
               : FALSE;
}

RegTypeEnum OvdFamilyDoc::_DeviceRegistryType(const DevInfo& device) {
    return GetRegistryType(device.GetOption2ID(), device.GetOption3ID());
}
