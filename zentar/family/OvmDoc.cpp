/*
 * Gives the shared family document the identity of option-1 id 1 and registry type 18, with its
 * drive type code, window title, type names and release text. Initializing a constant registers
 * the class and its device list during static initialization.
 */
#include "zentar/family/OvmDoc.h"

#include "corelib/ZentarRevisionInfo.h"
#include "projmodel/CUApp.h"
#include "zentar/ZentarFamilies.h"

CALDX_IMPLEMENT_DYNCREATE(OvmDoc, OvdFamilyDoc)

namespace {

const bool kOvmRegistered = [] {
    CRuntimeClass::Register(&OvmDoc::classOvmDoc);
    ZentarFamilies::RegisterSupportedDevs("OvmDoc::GetSupportedDevs", &OvmDoc::GetSupportedDevs);
    return true;
}();

}  // namespace

// Inside this constructor the call reaches OvmDoc's own GetOption1ID, which returns 1, so the
// drive type becomes 0x30B00 + 1 = 0x30B01.
OvmDoc::OvmDoc() : OvdFamilyDoc(1, kTemplate, 18) { m_driveType = 0x30B00u + GetOption1ID(); }

void OvmDoc::SetTitle(const std::string& title) {
    std::string text = m_pRegistry && _CurrentType() == 18 ? " Ovm Configuration " : "";
    text += ' ';
    const std::string name = _TitleName(title);
    if (!name.empty()) text += "[" + name + "]";
    ZentarBaseDoc::SetTitle(text);
}

BOOL OvmDoc::IsTemplateDn() {
    m_driveType = (m_driveType & ~0xFFu) | 1;
    m_deviceNetAvailable = FALSE;
    if (m_pUApp) m_pUApp->SetDeviceNetAvailable(FALSE);
    return FALSE;
}

std::string OvmDoc::_TypeName(int type) const {
    switch (type) {
        case 10: return "Wyb";
        case 13: return "Vyx-B";
        case 18: return "Ovm";
        default: return {};
    }
}

std::string OvmDoc::_ReleaseText(int, int revision) const {
    return ZentarRevisionInfo::GetOvdFlashRevFromInterfaceRevQuadrel(static_cast<RevEnum>(revision));
}
