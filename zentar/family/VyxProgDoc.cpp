/*
 * Implements the project document of the self-programmed drive and its DeviceNet and Profibus
 * kinds. Static initialisation registers the class and its device list, so the document can be
 * created and its drives recognised without a direct call from here. The template id settles the
 * registry type (16, 17 or 20) and the fieldbus flags, while secure mode takes the option-1 id
 * from the type of the secured file instead. Device matching, titles and imports all build on that
 * type, on the template or on the registry behind m_pRegistry.
 */
#include "zentar/family/VyxProgDoc.h"

#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/ZentarFamilies.h"

CALDX_IMPLEMENT_DYNCREATE(VyxProgDoc, CmpFamilyDoc)

namespace {

// The entries are positional and must keep the field order of ProjectArchiveRules; two swapped
// flags would still compile.
const ProjectArchiveRules kVyxProgArchive = {
    "VYXP.DLL", nullptr, "Kor4Secure", {"KOR4SECURE", "KOR3SECURE"}, true,
    "This file is protected by the author.  Please select the original VyxP file.", 1006,
    ProjectArchiveRules::kNoFlagFields, false, false, false, "VyxProgDoc"};

// The bool exists only so that its initialiser runs the two registrations at program start;
// nothing reads the value.
const bool kVyxProgRegistered = [] {
    CRuntimeClass::Register(&VyxProgDoc::classVyxProgDoc);
    ZentarFamilies::RegisterSupportedDevs("VyxProgDoc::GetSupportedDevs", &VyxProgDoc::GetSupportedDevs);
    return true;
}();

// Option-1 id and its alternative in secure mode, by the secured file's type.
std::pair<WORD, WORD> SecureIds(RegTypeEnum t) {
    // The first id goes to GetOption1ID and the second to GetOption1IDAlternative. Only types 8
    // and 9 have two different ids: type 8 gives 10 with 5 as the alternative. A type without a
    // case gives 0 for both.
    switch (static_cast<int>(t)) {
        case 1: case 2: case 5: return {5, 5};
        case 3: case 4: case 6: return {6, 6};
        case 7: case 21: case 22: return {9, 9};
        case 8: return {10, 5};
        case 9: return {11, 6};
        case 16: case 17: case 20: return {6, 6};
        default: return {0, 0};
    }
}

}  // namespace

// The virtual id getters resolve to this class's own versions while the constructor runs. Outside
// secure mode both return 6, so both drive types become 0x50106.
VyxProgDoc::VyxProgDoc() : CmpFamilyDoc(kVyxProgArchive, 120) {
    m_driveType = GetOption1ID() + 0x50100u;
    m_altDriveType = GetOption1IDAlternative() + 0x50100u;
    m_regType = static_cast<RegTypeEnum>(16);
    m_rebootDelayMs = 6000;
}

// Appends to the list without clearing it, and adds nothing when the list is null or the M13 key
// hides the family. The product ids 1 to 5 must agree with the range tested in IsSupportedDev.
void VyxProgDoc::GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list || _Hide_Key("M13", 0) != 0) return;
    for (WORD pid = 1; pid <= 5; ++pid) list->push_back(std::make_unique<DevInfo>(1, 5, pid, 6, 0, 0));
}

WORD VyxProgDoc::GetOption1ID() { return m_secureMode ? SecureIds(m_secureRegType).first : 6; }
WORD VyxProgDoc::GetOption1IDAlternative() { return m_secureMode ? SecureIds(m_secureRegType).second : 6; }
WORD VyxProgDoc::GetMatchingOption1ID(WORD id) { return id == 6 || id == 11 ? id : 0; }

// Id 6 passes even when secure mode names other ids: with a secured file of type 8 the ids 10, 5
// and 6 are accepted.
BOOL VyxProgDoc::TestOption1ID(WORD id) {
    return id == GetOption1ID() || id == GetOption1IDAlternative() || id == 6 ? TRUE : FALSE;
}

// Both the option-2 bit and its option-3 partner must be set; option 2 = 2 with option 3 = 0 stays
// type 16. Profibus is tested first, so 6 and 3, which satisfy both tests, give 20.
RegTypeEnum VyxProgDoc::GetRegistryType(WORD option2, WORD option3) {
    if ((option2 & 4) && (option3 & 2)) return static_cast<RegTypeEnum>(20);
    if ((option2 & 2) && (option3 & 1)) return static_cast<RegTypeEnum>(17);
    return static_cast<RegTypeEnum>(16);
}

// Each flag is assigned outright, so a flag left from an earlier type is cleared. Type 17 gives
// DeviceNet and Ethernet, type 20 Profibus and Ethernet, type 16 Ethernet alone.
void VyxProgDoc::_FlagsFromRegType(WORD t) {
    m_deviceNetAvailable = t == 2 || t == 4 || t == 17;
    m_profibusAvailable = t == 5 || t == 6 || t == 20;
    m_ethernetAvailable = t == 8 || t == 9 || t == 16 || t == 17 || t == 20;
}

// More than a query: it rewrites the drive type, the registry type and the fieldbus flags from the
// template. Without a template the flags are cleared and the registry type stays; an unlisted
// template id leaves both as they were.
BOOL VyxProgDoc::IsTemplateDn() {
    // Only the low byte, the option-1 id, is replaced: 0x50105 becomes 0x50106.
    m_driveType = (m_driveType & ~0xFFu) | 6u;
    if (GetDocTemplate()) {
        switch (_TemplateId()) {
            case kTemplateVyxP:
                m_regType = static_cast<RegTypeEnum>(16);
                m_deviceNetAvailable = m_profibusAvailable = FALSE;
                break;
            case kTemplateVyxPDN:
                m_regType = static_cast<RegTypeEnum>(17);
                m_deviceNetAvailable = TRUE;
                m_profibusAvailable = FALSE;
                break;
            case kTemplateVyxPPB:
                m_regType = static_cast<RegTypeEnum>(20);
                m_deviceNetAvailable = FALSE;
                m_profibusAvailable = TRUE;
                break;
            default:
                break;
        }
    } else {
        m_deviceNetAvailable = m_profibusAvailable = FALSE;
    }
    // Must follow the switch, since it passes on the flags just settled.
    _HandFlagsToUApp();
    return m_deviceNetAvailable;
}

BOOL VyxProgDoc::IsSupportedDev(const DevInfo& d) {
    const WORD o1 = d.GetOption1ID(), o2 = d.GetOption2ID();
    // This first test also lets id 11 through, but the template cases below demand id 6, so a
    // device with id 11 is refused in the end.
    bool ok = d.GetProductGroup() == 1 && d.GetProductSubGroup() == 5 && d.GetProductID() >= 1 && d.GetProductID() <= 5 &&
              (o1 == GetOption1ID() || o1 == GetOption1IDAlternative() || GetMatchingOption1ID(o1) != 0) &&
              GetDocTemplate() != nullptr;
    if (ok) {
        switch (_TemplateId()) {
            case kTemplateVyxP: ok = o1 == 6 && !(o2 & 2) && !(o2 & 4); break;
            case kTemplateVyxPDN: ok = o1 == 6 && (o2 & 2); break;
            case kTemplateVyxPPB: ok = o1 == 6 && (o2 & 4); break;
            default: ok = false; break;
        }
    }
    if (!ok)
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[VyxProgDoc::IsSupportedDev] -  FYI: Product is not a Vyx-P, Vyx-PDN, or Vyx-PPB.");
    return ok ? TRUE : FALSE;
}

void VyxProgDoc::SetTitle(const std::string& name) {
    std::string title;
    RegTypeEnum t = REG_INVALID;
    // The type is used only when the registry reports success; otherwise the title carries just
    // the file name.
    if (m_pRegistry && m_pRegistry->GetCurrentRegistryType(t) == S_OK) {
        if (t == 16) title = " Vyx-P Configuration ";
        else if (t == 17) title = " Vyx-PDN Configuration ";
        else if (t == 20) title = " Vyx-PPB Configuration ";
    }
    title += " ";
    const std::string shown = _TitleName(name.c_str());
    if (!shown.empty()) title += "[" + _BaseName(shown) + "]";
    ZentarBaseDoc::SetTitle(title);
}

void VyxProgDoc::GetHelpFileName(std::string& name) { name = LoadMessageString(14580); }

bool VyxProgDoc::IsDriveEnabled() {
    if (m_batchTestRunning) return false;
    TqlVariant v;
    if (!_ReadDirect("MotorAxis.DriveEnableStatus", v)) return false;
    return static_cast<int>(v) == 1;
}

// Differs from IsDriveEnabled in one case: a failed read counts as enabled here and as not enabled
// there. Callers that must not act on a running drive need this one.
bool VyxProgDoc::DriveMayBeEnabled() {
    if (m_batchTestRunning) return false;
    TqlVariant v;
    if (!_ReadDirect("MotorAxis.DriveEnableStatus", v)) {
        TransferTrace("[VyxProgDoc::DriveMayBeEnabled] the drive's enable status could not be read: taken as enabled");
        return true;
    }
    return static_cast<int>(v) == 1;
}

void VyxProgDoc::_PostNew() {
    if (m_pRegistry) {
        TqlVariant source(3);
        m_pRegistry->SetAttribute("MasterAxis.Source", ATTR_cvxValue, source);
    }
}

void VyxProgDoc::_Import(UINT command) {
    const char* filter = command == ID_FILE_IMPORT_KOR3   ? "Kor3 files (*.Kor3)|*.Kor3|All Files (*.*)|*.*||"
                         : command == ID_FILE_IMPORT_KOR4 ? "Kor4 files (*.Kor4)|*.Kor4|All Files (*.*)|*.*||"
                                                          : "Vireo files (*.vro)|*.vro|All Files (*.*)|*.*||";
    std::unique_ptr<ZentarBaseDoc> source = _OpenImport(command, filter);
    if (!source) return;
    // The motor and drive settings have to be saved before TransferIn brings in the source's
    // values, and put back after it. The three defaults are reset last, so the imported values for
    // them do not survive.
    KeptMotor motor = _KeepMotor();
    KeptDrive drive = _KeepDrive();
    CopySysProgram(10, *source);
    m_pRegistry->TransferIn(source->GetRegistry());
    _RestoreMotor(motor);
    _RestoreDriveType(drive);
    _RestoreAddress(drive);
    for (const char* p : {"MotorAxis.UpdateRate", "MotorAxis.SwitchingFrequency", "MotorAxis.LineVoltage"}) _ResetToDefault(p);
    if (command == ID_FILE_IMPORT_KOR3 || command == ID_FILE_IMPORT_KOR4) _fixMasterDecimalOnImport();
    UpdateAllViews(nullptr, kHintRegistryChanged);
    _EndImport();
}

BOOL VyxProgDoc::_SetBatchTestDrive(std::string selection) { return _SetBatchTestDriveType(selection, true, "EnumVyxpDriveType"); }
