/*
 * Builds the project document for registry type 19 on top of OvdFamilyDoc, whose constructor
 * receives option-1 id 4, the template id and that type. Static initialisation registers the
 * runtime class and the device lister, and the overrides supply ids, title and display texts.
 */
#include "zentar/family/Kor2Doc.h"

#include "corelib/ZentarRevisionInfo.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "zentar/ZentarFamilies.h"

CALDX_IMPLEMENT_DYNCREATE(Kor2Doc, OvdFamilyDoc)

namespace {

const bool kRegistered = [] {
    CRuntimeClass::Register(&Kor2Doc::classKor2Doc);
    ZentarFamilies::RegisterSupportedDevs("Kor2Doc::GetSupportedDevs", &Kor2Doc::GetSupportedDevs);
    return true;
}();

}  // namespace

Kor2Doc::Kor2Doc() : OvdFamilyDoc(4, kTemplate, 19) { m_driveType = 0x30B00u + GetOption1ID(); }

// The && binds before the ?:, so id 1 needs a registry of another type; a missing registry gives
// 4.
WORD Kor2Doc::GetOption1ID() { return m_pRegistry && _CurrentType() != 19 ? 1 : 4; }

void Kor2Doc::SetTitle(const std::string& title) {
    ZentarBaseDoc::SetTitle(LoadMessageString(14360) + " " + _ModeAndName(title));
}

BOOL Kor2Doc::IsTemplateDn() {
    // Only the low byte is replaced: 0x30B01 becomes 0x30B04.
    m_driveType = (m_driveType & ~0xFFu) | 4;
    m_deviceNetAvailable = m_profibusAvailable = m_ethernetAvailable = FALSE;
    _HandFlagsToUApp();
    return FALSE;
}

std::string Kor2Doc::_TypeName(int type) const {
    switch (type) {
        case 11: return "Wyi";
        case 12: return "Wyi/DN";
        case 14: return "Vyx-I";
        case 15: return "Vyx-IDN";
        case 19: return "Kor-2";
        default: return {};
    }
}

std::string Kor2Doc::_ReleaseText(int, int revision) const {
    return ZentarRevisionInfo::GetKor2FlashRevFromInterfaceRevQuadrel(static_cast<RevEnum>(revision));
}
