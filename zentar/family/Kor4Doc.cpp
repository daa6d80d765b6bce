/*
 * Supplies the Kor4 record, archive rules and option-1 id rules to KorModuleDoc. Unlike its twin,
 * it also answers for Kor3 registry types, since KorModuleDoc uses it as the source document when
 * importing either module's files.
 */
#include "zentar/family/Kor4Doc.h"

#include "corelib/IRegistry.h"
#include "zentar/ZentarFamilies.h"

CALDX_IMPLEMENT_DYNCREATE(Kor4Doc, KorModuleDoc)

const ModuleFamily Kor4Doc::kFamily = {
    6, 11, static_cast<RegTypeEnum>(3), static_cast<RegTypeEnum>(4), static_cast<RegTypeEnum>(6),
    static_cast<RegTypeEnum>(9), 3296, 3297, 3299, 3306, 14494, "M47", "Kor4", "AXIS_%i.Kor4", "Kor4Doc"};

namespace {

const ProjectArchiveRules kKor4Archive = {
    "KOR4.DLL", "KOR3.DLL", "Kor4Secure", {"KOR4SECURE", "KOR3SECURE"}, true,
    "This file is protected by the author.  Please select the original Kor4 file.", 1006,
    ProjectArchiveRules::kFlagFieldsDiscarded, false, false, false, "Kor4Doc"};

const bool kKor4Registered = [] {
    CRuntimeClass::Register(&Kor4Doc::classKor4Doc);
    ZentarFamilies::RegisterSupportedDevs("Kor4Doc::GetSupportedDevs", &Kor4Doc::GetSupportedDevs);
    return true;
}();

}  // namespace

Kor4Doc::Kor4Doc() : KorModuleDoc(kFamily, kKor4Archive) {
    m_driveType = GetOption1ID() + 0x10100u;
    m_altDriveType = GetOption1IDAlternative() + 0x10100u;
}

WORD Kor4Doc::GetOption1ID() {
    RegTypeEnum t = REG_INVALID;
    if (m_secureMode) {
        // Both families are mapped, each Ethernet type to its own id: 8 gives 10 and 9 gives 11.
        t = m_secureRegType;
        if (t == 1 || t == 2 || t == 5) return 5;
        if (t == 3 || t == 4 || t == 6) return 6;
        if (t == 8) return 10;
        return t == 9 ? 11 : 0;
    }
    if (m_pRegistry && m_pRegistry->GetCurrentRegistryType(t) == S_OK) {
        if (t == 1 || t == 2 || t == 5) return 5;
        if (t == 8) return 10;
        if (t == 9) return 11;
    }
    // Reached for types 3, 4 and 6, and also with no registry or a failed read.
    return 6;
}

// Gives the plain module id even for an Ethernet type: secure type 9 gives 6 here but 11 from
// GetOption1ID, so TestOption1ID accepts both.
WORD Kor4Doc::GetOption1IDAlternative() {
    if (!m_secureMode) return 6;
    const RegTypeEnum t = m_secureRegType;
    if (t == 1 || t == 2 || t == 5 || t == 8) return 5;
    if (t == 3 || t == 4 || t == 6 || t == 9) return 6;
    return 0;
}
