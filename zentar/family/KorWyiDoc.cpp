/*
 * Handles the register-mapped Wyb, Wyi and Wyi-DN drives, whose registry types 10, 11 and 12 go
 * with option-1 ids 1, 4 and 8. The current type selects the option id, file name, title and the
 * device list of an open document, while the template decides which device that document accepts.
 * The static device list is separate: it is registered at start-up and obeys the hide keys.
 */
#include "zentar/family/KorWyiDoc.h"

#include "appframe/QdMultiDocTemplate.h"
#include "corelib/IRegistry.h"
#include "corelib/ZentarRevisionInfo.h"
#include "drivelink/DevInfo.h"
#include "projmodel/CUApp.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarFamilies.h"
#include "zentar/cQdStream.h"

CALDX_IMPLEMENT_DYNCREATE(KorWyiDoc, RegisterMappedDoc)

namespace {

constexpr WORD kSubgroup = 2;

const bool kKorWyiRegistered = [] {
    CRuntimeClass::Register(&KorWyiDoc::classKorWyiDoc);
    ZentarFamilies::RegisterSupportedDevs("KorWyiDoc::GetSupportedDevs", &KorWyiDoc::GetSupportedDevs);
    return true;
}();

void Add(std::vector<std::unique_ptr<DevInfo>>* list, WORD product, WORD option1) {
    list->push_back(std::make_unique<DevInfo>(1, kSubgroup, product, option1, 0, 0));
}

}  // namespace

// The option-1 id is added to the base 0x20100, so id 4 gives 0x20104; the alternative type is the
// base alone.
KorWyiDoc::KorWyiDoc() {
    m_driveType = 0x20100u + GetOption1ID();
    m_altDriveType = 0x20100u;
    m_regType = static_cast<RegTypeEnum>(11);
    m_pStream = cBaseStream::BeginThread<cQdStream>().release();
}

void KorWyiDoc::GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list) return;
    const std::pair<const char*, WORD> models[] = {{"M1", 1}, {"M2", 4}, {"M3", 8}};
    // The second argument is 1 here, where the Ovd and Kor module families pass 0. Each model
    // whose key reads 0 adds product ids 1 to 3, at most nine entries in all.
    for (const auto& [key, option1] : models)
        if (_Hide_Key(key, 1) == 0)
            for (WORD pid = 1; pid <= 3; ++pid) Add(list, pid, option1);
}

WORD KorWyiDoc::GetOption1ID() {
    switch (_CurrentType()) {
        case 11: return 4;
        case 12: return 8;
        // Type 10 lands here, and so does every other type apart from 11 and 12.
        default: return 1;
    }
}

RegTypeEnum KorWyiDoc::GetRegistryType(WORD option2, WORD option3) {
    // DeviceNet needs its bit in both option words; otherwise the document's present type is
    // returned, whatever it is.
    if ((option2 & 2) && (option3 & 1)) return static_cast<RegTypeEnum>(12);
    return m_regType;
}

// Also names types that have no template in this class; one without a case, such as 17, gets the
// plain "AXIS_%i.Ex".
std::string KorWyiDoc::GetFileNameFormat() {
    switch (_CurrentType()) {
        case 10: return "Wyb_AXIS_%i.Ex";
        case 11: return "Wyi_AXIS_%i.Ex";
        case 12: return "WyiDN_AXIS_%i.Ex";
        case 13: return "Vyx-B_AXIS_%i.Ex";
        case 14: return "Vyx-I_AXIS_%i.Ex";
        case 15: return "Vyx-IDN_AXIS_%i.Ex";
        case 18: return "Ovm_AXIS_%i.Ex";
        case 19: return "Kor2_AXIS_%i.Ex";
        default: return "AXIS_%i.Ex";
    }
}

void KorWyiDoc::SetTitle(const std::string& title) {
    // The type is looked up only when a registry exists; otherwise the title starts with "Ex ".
    const std::string family = m_pRegistry ? GetStringRegTypeEnum(_CurrentType()) : std::string("Ex ");
    ZentarBaseDoc::SetTitle(family + _ModeAndName(title));
}

BOOL KorWyiDoc::IsTemplateDn() {
    // Each row ties a template to its registry type, option-1 id and DeviceNet flag. The rows must
    // agree with GetOption1ID and IsSupportedDev.
    return _TakeTemplateModel({{kTemplateWyb, 10, 1, FALSE}, {kTemplateWyi, 11, 4, FALSE}, {kTemplateWyiDn, 12, 8, TRUE}});
}

// Goes by the current type and ignores the hide keys. Types 11 and 12 share one list of six, so an
// open Wyi project also lists Wyi-DN devices; types other than 10 to 12 add nothing.
void KorWyiDoc::_GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list) return;
    switch (_CurrentType()) {
        case 10:
            for (WORD pid = 1; pid <= 3; ++pid) Add(list, pid, 1);
            break;
        case 11:
        case 12: {
            const std::pair<WORD, WORD> models[] = {{1, 4}, {2, 4}, {2, 8}, {1, 8}, {3, 4}, {3, 8}};
            for (const auto& [pid, option1] : models) Add(list, pid, option1);
            break;
        }
        default: break;
    }
}

BOOL KorWyiDoc::IsSupportedDev(const DevInfo& d) {
    const WORD opt = d.GetOption1ID();
    const bool idMatches = opt == GetOption1ID() || opt == GetOption1IDAlternative() || GetMatchingOption1ID(opt) != 0;
    if (d.GetProductGroup() == 1 && d.GetProductSubGroup() == kSubgroup && d.GetProductID() >= 1 &&
        d.GetProductID() <= 3 && idMatches && GetDocTemplate()) {
        const UINT id = GetDocTemplate()->GetResourceIDBase();
        // The id check above accepts 1, 4 and 8 alike, so the template has the last word: option-1
        // id 8 passes under 3316 but fails under 3315.
        if ((id == kTemplateWyi && opt == 4) || (id == kTemplateWyiDn && opt == 8) || (id == kTemplateWyb && opt == 1))
            return TRUE;
    }
    tqlTraceDlg::PostMsg("[KorWyiDoc::IsSupportedDev] -  FYI: Product is not a Wyb, Wyi, or WyiDn.");
    return FALSE;
}

DWORD KorWyiDoc::_GetAddress() {
    CDWordArray addresses;
    // The emptiness test comes before front(), which must not be called on an empty array.
    return _GetAddresses(addresses) && !addresses.empty() ? addresses.front() : 1;
}

std::string KorWyiDoc::_TypeName(int type) const {
    switch (type) {
        case 10: return "Wyb";
        case 11: return "Wyi";
        case 12: return "Wyi/DN";
        default: return {};
    }
}

// The same revision number is looked up in a different table for each type. Type 13 has a text
// here although _TypeName returns an empty name for it.
std::string KorWyiDoc::_ReleaseText(int appType, int revision) const {
    const auto rev = static_cast<RevEnum>(revision);
    switch (appType) {
        case 10: return ZentarRevisionInfo::GetWybFlashRevFromInterfaceRevQuadrel(rev);
        case 11: return ZentarRevisionInfo::GetWyiFlashRevFromInterfaceRevQuadrel(rev);
        case 12: return ZentarRevisionInfo::GetWyiDnFlashRevFromInterfaceRevQuadrel(rev);
        case 13: return ZentarRevisionInfo::GetVyxbFlashRevFromInterfaceRevZentar(rev);
        default: return {};
    }
}
