/*
 * Supplies what KorModuleDoc needs to act for Kor3: the family record, the archive rules and the
 * option-1 id rule. Static initialisation registers the class and its device lister.
 */
#include "zentar/family/Kor3Doc.h"

#include "corelib/IRegistry.h"
#include "zentar/ZentarFamilies.h"

CALDX_IMPLEMENT_DYNCREATE(Kor3Doc, KorModuleDoc)

const ModuleFamily Kor3Doc::kFamily = {
    5, 10, static_cast<RegTypeEnum>(1), static_cast<RegTypeEnum>(2), static_cast<RegTypeEnum>(5),
    static_cast<RegTypeEnum>(8), 3290, 3301, 3298, 3305, 14437, "M31", "Kor3", "AXIS_%i.Kor3", "Kor3Doc"};

namespace {

const ProjectArchiveRules kArchive = {
    "KOR3.DLL", "KOR4.DLL", "Kor3Secure", {"Kor3Secure", nullptr}, false,
    "This file is protected by the author.  Please select the original Kor3 file.", 1006,
    ProjectArchiveRules::kFlagFieldsKept, false, false, false, "Kor3Doc"};

// Start-up lists the family's devices without linking this library by name.
const bool kKor3Registered = [] {
    CRuntimeClass::Register(&Kor3Doc::classKor3Doc);
    ZentarFamilies::RegisterSupportedDevs("Kor3Doc::GetSupportedDevs", &Kor3Doc::GetSupportedDevs);
    return true;
}();

}  // namespace

Kor3Doc::Kor3Doc() : KorModuleDoc(kFamily, kArchive) {
    m_driveType = GetOption1ID() + 0x10100u;
    m_altDriveType = GetOption1IDAlternative() + 0x10100u;
}

WORD Kor3Doc::GetOption1ID() {
    RegTypeEnum t = REG_INVALID;
    if (m_secureMode) {
        // The secure type answers instead of the registry: 1, 2 and 5 give 5, 8 gives 10, and a
        // type outside the family gives 0.
        t = m_secureRegType;
        if (t == 1 || t == 2 || t == 5) return 5;
        return t == 8 ? 10 : 0;
    }
    // Only a successful read of type 8 gives the Ethernet id 10; other types, a failed read or no
    // registry give 5.
    if (m_pRegistry && m_pRegistry->GetCurrentRegistryType(t) == S_OK) return t == 8 ? 10 : 5;
    return 5;
}
