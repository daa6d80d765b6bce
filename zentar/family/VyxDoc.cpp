/*
 * Gives the shared register-mapped document the values of the Vyx family. Almost everything
 * follows from the registry type: 13 is Vyx-B, 14 Vyx-I and 15 Vyx-IDN, and this number selects
 * the option-1 id, file name, title, device list and release text. Types 14 and 15 share option-1
 * id 4, so only the DeviceNet bits in the option-2 and option-3 ids tell their drives apart. A new
 * model has to be added to each of the switches as well as to the template list and the device
 * check.
 */
#include "zentar/family/VyxDoc.h"

#include "altmodel/CUAppQd.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/IRegistry.h"
#include "corelib/ZentarRevisionInfo.h"
#include "drivelink/DevInfo.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <new>
#include "zentar/ZentarFamilies.h"
#include "zentar/cQdStream.h"

CALDX_IMPLEMENT_DYNCREATE(VyxDoc, RegisterMappedDoc)

namespace {

constexpr WORD kVyxSubgroup = 5;
constexpr WORD kOptionB = 1, kOptionI = 4;
// The DeviceNet interface of a Vyx-IDN drive in its option-2 and option-3 ids.
constexpr WORD kDnOption2 = 2, kDnOption3 = 1;

// Both bits are needed and other bits are ignored: ids 3 and 1 pass, ids 1 and 1 do not.
bool HasDeviceNet(WORD option2, WORD option3) { return (option2 & kDnOption2) && (option3 & kDnOption3); }

// Start-up lists the family's devices without linking this library by name.
const bool kVyxRegistered = [] {
    CRuntimeClass::Register(&VyxDoc::classVyxDoc);
    ZentarFamilies::RegisterSupportedDevs("VyxDoc::GetSupportedDevs", &VyxDoc::GetSupportedDevs);
    return true;
}();

void AddModels(std::vector<std::unique_ptr<DevInfo>>* list, WORD option1, bool deviceNet = false) {
    // Adds five devices, one per product id. IsSupportedDev accepts the same range 1 to 5, so the
    // two must change together.
    for (WORD pid = 1; pid <= 5; ++pid)
        list->push_back(std::make_unique<DevInfo>(1, kVyxSubgroup, pid, option1, deviceNet ? kDnOption2 : 0,
                                                  deviceNet ? kDnOption3 : 0));
}

}  // namespace

VyxDoc::VyxDoc() {
    // The lowest byte carries the option-1 id: id 4 gives 0x50104 and id 1 gives 0x50101. The
    // alternative code leaves that byte 0.
    m_driveType = 0x50100u + GetOption1ID();
    m_altDriveType = 0x50100u;
    m_regType = static_cast<RegTypeEnum>(14);
    // release() gives up the smart pointer's ownership, so the stream lives on through m_pStream
    // after the constructor ends.
    m_pStream = cBaseStream::BeginThread<cQdStream>().release();
}

void VyxDoc::GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list) return;
    // Each group is listed only while its key answers 0, independently of the others.
    if (_Hide_Key("M5", 0) == 0) AddModels(list, kOptionB);
    if (_Hide_Key("M7", 0) == 0) AddModels(list, kOptionI);
    if (_Hide_Key("M11", 0) == 0) AddModels(list, kOptionI, true);
}



WORD VyxDoc::GetOption1ID() {
    switch (_CurrentType()) {
        case 14:
        case 15: return kOptionI;
        // Covers type 13 and also a document without a registry, whose current type is
        // REG_INVALID.
        default: return kOptionB;
    }
}

RegTypeEnum VyxDoc::GetRegistryType(WORD option2, WORD option3) {
    // Only the DeviceNet pair decides here; every other combination returns the document's own
    // type, so this method does not tell Vyx-B from Vyx-I.
    if ((option2 & 2) && (option3 & 1)) return static_cast<RegTypeEnum>(15);
    return m_regType;
}

std::string VyxDoc::GetFileNameFormat() {
    switch (_CurrentType()) {
        case 13: return "Vyx-B_AXIS_%i.Vyx";
        case 14: return "Vyx-I_AXIS_%i.Vyx";
        case 15: return "Vyx-IDN_AXIS_%i.Vyx";
        default: return "AXIS_%i.Vyx";
    }
}

void VyxDoc::SetTitle(const std::string& title) {
    std::string text;
    switch (_CurrentType()) {
        case 13: text = " Vyx-B Configuration "; break;
        case 14: text = " Vyx-I Configuration "; break;
        case 15: text = " Vyx-IDN Configuration "; break;
        default: break;
    }
    // The type texts already end in a space, so type 14 with "a.Vyx" gives " Vyx-I Configuration
    // [a.Vyx]"; an unnamed type leaves just the space and the bracketed name.
    text += ' ';
    const std::string name = _TitleName(title);
    if (!name.empty()) text += "[" + name + "]";
    ZentarBaseDoc::SetTitle(text);
}

BOOL VyxDoc::IsTemplateDn() {
    return _TakeTemplateModel({{kTemplateVyxB, 13, kOptionB, FALSE},
                               {kTemplateVyxI, 14, kOptionI, FALSE},
                               {kTemplateVyxIDN, 15, kOptionI, TRUE}});
}

// Unlike the static list, this one covers only the current type and does not ask the hide keys.
void VyxDoc::_GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list) return;
    switch (_CurrentType()) {
        case 13: AddModels(list, kOptionB); break;
        case 14: AddModels(list, kOptionI); break;
        case 15: AddModels(list, kOptionI, true); break;
        default: break;
    }
}

BOOL VyxDoc::IsSupportedDev(const DevInfo& d) {
    const WORD opt = d.GetOption1ID();
    // A first filter only: option-1 id 4 fits both Vyx-I and Vyx-IDN, so the document's template
    // makes the final choice below. A drive with ids 4, 2 and 1 is taken by the Vyx-IDN template
    // alone, and without a template no drive is supported.
    const bool idMatches = opt == GetOption1ID() || opt == GetOption1IDAlternative() || GetMatchingOption1ID(opt) != 0;
    if (d.GetProductGroup() == 1 && d.GetProductSubGroup() == kVyxSubgroup && d.GetProductID() >= 1 &&
        d.GetProductID() <= 5 && idMatches && GetDocTemplate()) {
        const UINT id = GetDocTemplate()->GetResourceIDBase();
        const bool dn = HasDeviceNet(d.GetOption2ID(), d.GetOption3ID());
        if ((id == kTemplateVyxB && opt == kOptionB) || (id == kTemplateVyxI && opt == kOptionI && !dn) ||
            (id == kTemplateVyxIDN && opt == kOptionI && dn))
            return TRUE;
    }
    tqlTraceDlg::PostMsg("[VyxDoc::IsSupportedDev] -  FYI: Product is not a Vyx-B, Vyx-I, or Vyx-IDN.");
    return FALSE;
}


std::string VyxDoc::_TypeName(int type) const {
    switch (type) {
        case 13: return "Vyx-B";
        case 14: return "Vyx-I";
        case 15: return "Vyx-IDN";
        default: return {};
    }
}

std::string VyxDoc::_ReleaseText(int appType, int revision) const {
    const auto rev = static_cast<RevEnum>(revision);
    switch (appType) {
        case 13: return ZentarRevisionInfo::GetVyxbFlashRevFromInterfaceRevZentar(rev);
        case 14: return ZentarRevisionInfo::GetVyxiFlashRevFromInterfaceRevZentar(rev);
        case 15: return ZentarRevisionInfo::GetVyxidnFlashRevFromInterfaceRevZentar(rev);
        default: return {};
    }
}
