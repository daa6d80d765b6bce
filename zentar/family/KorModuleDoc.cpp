/*
 * Carries the behaviour that Kor3 and Kor4 documents share: device lists and matching, template
 * kinds, secure download and imports. The ModuleFamily record supplies ids, types, templates and
 * texts, while the virtual option-1 id methods let each family answer by its current or secure
 * registry type. The template kind sets m_regType and the three network flags, which are then
 * handed to the application object. Secure download and import both replace registry content, so
 * they tell the views before and after, except where an import into Kor4 from a module file sends
 * only the closing hint.
 */
#include "zentar/family/KorModuleDoc.h"

#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/StatusWnd.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/cKor3Stream.h"
#include "zentar/family/CmpFamilyDoc.h"
#include "zentar/family/Kor4Doc.h"
#include "zentar/family/VyxProgDoc.h"
#include "zentar/family/Xol4Doc.h"

CALDX_IMPLEMENT_DYNAMIC(KorModuleDoc, RegistryFamilyDoc)

namespace {

// The carrier drives: (subgroup, product id).
constexpr std::pair<WORD, WORD> kCarriers[] = {{1, 1}, {1, 2}, {1, 3}, {3, 11}, {3, 12}, {3, 13}, {3, 14}, {3, 15}};

// Subgroup and product id must match as a pair: (3, 11) is a carrier, (1, 11) is not.
bool IsCarrier(const DevInfo& d) {
    if (d.GetProductGroup() != 1) return false;
    for (auto [sub, pid] : kCarriers)
        if (d.GetProductSubGroup() == sub && d.GetProductID() == pid) return true;
    return false;
}

}  // namespace

// The family record is kept by reference, so it must outlive the document; Kor3Doc and Kor4Doc
// pass static records.
KorModuleDoc::KorModuleDoc(const ModuleFamily& family, const ProjectArchiveRules& rules)
    : RegistryFamilyDoc(rules), m_family(family) {
    m_regType = family.baseType;
    m_pStream = cBaseStream::BeginThread<cKor3Stream>().release();
}

KorModuleDoc::~KorModuleDoc() = default;

// Appends to the list without clearing it: eight entries with the module id, and eight more with
// the Ethernet id when the hide key reads 0.
void KorModuleDoc::GetSupportedDevs(const ModuleFamily& family, std::vector<std::unique_ptr<DevInfo>>* list) {
    if (!list) return;
    for (auto [sub, pid] : kCarriers) list->push_back(std::make_unique<DevInfo>(1, sub, pid, family.moduleId, 0, 0));
    if (_Hide_Key(family.ethernetHideKey, 0) != 0) return;
    for (auto [sub, pid] : kCarriers) list->push_back(std::make_unique<DevInfo>(1, sub, pid, family.ethernetId, 0, 0));
}

// An Ethernet project may be stored under either id: for Kor3, type 8 passes with option-1 id 5 or
// 10. The other kinds are tried with the module id alone.
BOOL KorModuleDoc::TestFile(const ModuleFamily& family, const char* path, RegTypeEnum type, bool ethernet) {
    if (ZentarBaseDoc::TestFile(path, family.moduleId, static_cast<WORD>(type))) return TRUE;
    return ethernet && ZentarBaseDoc::TestFile(path, family.ethernetId, static_cast<WORD>(type)) ? TRUE : FALSE;
}

void KorModuleDoc::_GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) { GetSupportedDevs(m_family, list); }

void KorModuleDoc::_CreateUApp() { m_pUApp = new CUAppKor3(); }

WORD KorModuleDoc::GetMatchingOption1ID(WORD option1) {
    return option1 == m_family.moduleId || option1 == m_family.ethernetId ? option1 : 0;
}

// The Ethernet id is accepted whatever the current type is, so a Kor3 document whose own ids are
// both 5 still takes 10.
BOOL KorModuleDoc::TestOption1ID(WORD option1) {
    return option1 == GetOption1ID() || option1 == GetOption1IDAlternative() || option1 == m_family.ethernetId ? TRUE
                                                                                                               : FALSE;
}

// A network kind needs its bit in both words, and a later match overrides an earlier one. With
// option2 0x12 and option3 5, both the DeviceNet and Ethernet tests hold and eipType is returned.
RegTypeEnum KorModuleDoc::GetRegistryType(WORD option2, WORD option3) {
    RegTypeEnum t = m_family.baseType;
    if ((option2 & 2) && (option3 & 1)) t = m_family.dnType;
    if ((option2 & 4) && (option3 & 2)) t = m_family.pbType;
    if ((option2 & 0x10) && (option3 & 4)) t = m_family.eipType;
    return t;
}

// Tests the type numbers of both families instead of the record, so a Kor4 document holding a Kor3
// registry still gets the right flags. Types 1 and 3 clear all three.
void KorModuleDoc::_FlagsFromRegType(WORD type) {
    m_deviceNetAvailable = type == 2 || type == 4;
    m_profibusAvailable = type == 5 || type == 6;
    m_ethernetAvailable = type == 8 || type == 9;
}

// Without a template the flags are cleared, but m_regType keeps its value and nothing is handed to
// the application object.
bool KorModuleDoc::_ApplyTemplateKind() {
    if (!GetDocTemplate()) {
        m_deviceNetAvailable = m_profibusAvailable = m_ethernetAvailable = FALSE;
        return false;
    }
    const UINT id = _TemplateId();
    m_deviceNetAvailable = id == m_family.dnTemplate;
    m_profibusAvailable = id == m_family.pbTemplate;
    m_ethernetAvailable = id == m_family.eipTemplate;
    if (m_deviceNetAvailable) m_regType = m_family.dnType;
    else if (m_profibusAvailable) m_regType = m_family.pbType;
    else if (m_ethernetAvailable) m_regType = m_family.eipType;
    else m_regType = m_family.baseType;
    _HandFlagsToUApp();
    return m_ethernetAvailable != FALSE;
}

BOOL KorModuleDoc::IsTemplateDn() {
    // The module id goes in first and is replaced for the Ethernet kind, so a Kor3 drive type ends
    // as 0x10105 or 0x1010A. IsTemplatePb and IsTemplateEip leave m_driveType alone.
    m_driveType = (m_driveType & ~0xFFu) | m_family.moduleId;
    if (_ApplyTemplateKind()) m_driveType = (m_driveType & ~0xFFu) | m_family.ethernetId;
    return m_deviceNetAvailable;
}

BOOL KorModuleDoc::IsTemplatePb() {
    _ApplyTemplateKind();
    return m_profibusAvailable;
}

// Not a plain query: it also resets m_regType and the flags from the template, and so does
// _IsEthernetAvailableInRegistry, which calls it.
BOOL KorModuleDoc::IsTemplateEip() {
    _ApplyTemplateKind();
    return m_ethernetAvailable;
}

BOOL KorModuleDoc::IsSupportedDev(const DevInfo& d) {
    const WORD option1 = d.GetOption1ID();
    const WORD option2 = d.GetOption2ID();
    const WORD m = m_family.moduleId, e = m_family.ethernetId;
    bool ok = IsCarrier(d) &&
              (option1 == GetOption1ID() || option1 == GetOption1IDAlternative() || GetMatchingOption1ID(option1) != 0) &&
              GetDocTemplate() != nullptr;
    if (ok) {
        // The template narrows the match. DeviceNet and Profibus need the module id plus their
        // option-2 bit; Ethernet takes its own id alone, or the module id with bit 0x10. A Kor3
        // device with id 5 and option2 2 therefore passes under the DeviceNet template and fails
        // under the base one.
        const UINT id = _TemplateId();
        if (id == m_family.dnTemplate) ok = option1 == m && (option2 & 2);
        else if (id == m_family.pbTemplate) ok = option1 == m && (option2 & 4);
        else if (id == m_family.eipTemplate) ok = option1 == e || (option1 == m && (option2 & 0x10));
        else ok = option1 == m && !(option2 & 2) && !(option2 & 4);
    }
    if (!ok)
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[%s::IsSupportedDev] -  FYI: Product is not a %s, %sDn, %sPB,or %sE.",
                                       m_family.className, m_family.moduleName, m_family.moduleName,
                                       m_family.moduleName, m_family.moduleName);
    return ok ? TRUE : FALSE;
}

void KorModuleDoc::SetTitle(const std::string& name) {
    std::string title = LoadMessageString(m_family.titleId) + " ";
    const std::string shown = _TitleName(name.c_str());
    if (!shown.empty()) title += "   [" + _BaseName(shown) + "]";
    ZentarBaseDoc::SetTitle(title);
}

void KorModuleDoc::OnSecureDownload() { SecureDownload(GetPathName()); }

void KorModuleDoc::SecureDownload(std::string path) {
    // The secure mode holds from the first step to the last, on every way out.
    struct SecureScope {
        KorModuleDoc& doc;
        // Until the file is open the family's own type answers for the
        // option-1 ids, so that the secured file of the family is taken.
        explicit SecureScope(KorModuleDoc& d) : doc(d) { doc.SetSecureMode(TRUE, doc.m_regType); }
        // Leaves secure mode but passes the current secure type back, so m_secureRegType is not
        // reset to the family's type.
        ~SecureScope() { doc.SetSecureMode(FALSE, doc.m_secureRegType); }
    };
    const std::string source = std::string("[") + m_family.className + "::SecureDownload]";
    {
        SecureScope secure(*this);
        if (m_pUApp) m_pUApp->SetModeSecure(1);
        SetTitle("Secure Download");
        // The device link is dropped before the file is opened, so the old connection does not
        // meet the new registry content.
        ProxyDisconnect();
        DestroyProxy();
        UpdateAllViews(nullptr, kHintRegistryChanging);
        // A file that does not open is reported by the open; nothing of the
        // new document's own project reaches a device.
        if (m_pRegistry && _OpenFile(path.c_str()) && _FileAllowsSecureDownload(path)) {
            SetTitle("Secure Download");
            m_pRegistry->InvokeAllCalcs();
            UpdateAllViews(nullptr, kHintRegistryChanged);
            // Starts from the document's own type, which remains if the call writes nothing. The
            // type found then drives GetOption1ID: a secured Kor3 file of type 8 changes the
            // answer from 5 to 10.
            RegTypeEnum current = m_regType;
            m_pRegistry->GetCurrentRegistryType(current);
            m_secureRegType = current;
            std::vector<std::unique_ptr<DevInfo>> supported;
            GetSupportedDevs(m_family, &supported);
            ChosenDevices chosen;
            if (CmpFamilyDoc::SelectSecureDevices(supported, chosen)) {
                StatusWnd window(LoadMessageString(14334), GetSafeOwner(nullptr), 0);
                // The test passed along is true for devices with the plain module id and false for
                // those with the Ethernet id.
                _DownloadIntoChosen(
                    chosen, [this](const DevInfo& d) { return d.GetOption1ID() == m_family.moduleId; }, source.c_str());
                window.DestroyWindow();
            }
        }
    }
    // The inner block has ended, so secure mode is already off when the document closes. Nothing
    // of the document is used after this call.
    OnCloseDocument();
}

BOOL KorModuleDoc::OnCmdMsg(UINT id, CCmdUI* ui) {
    // Module id 6 marks the Kor4 family. Kor4 handles command 16858 and Kor3 handles 16859; the
    // Xol4 and VyxP imports are open to both.
    const bool isKor4 = m_family.moduleId == 6;
    const bool handled = id == ID_FILE_IMPORT_XOL4 || id == ID_FILE_IMPORT_VYXP ||
                         (isKor4 ? id == ID_FILE_IMPORT_KOR3_KOR4 : id == ID_FILE_IMPORT_KOR4);
    if (!handled) return ZentarBaseDoc::OnCmdMsg(id, ui);
    // A non-null ui asks only for the command's state, so the command is enabled without running;
    // a null ui runs the import.
    if (ui) ui->Enable(TRUE);
    else _Import(id);
    return TRUE;
}

void KorModuleDoc::_Import(UINT command) {
    if (!m_pRegistry) return;
    const bool kor4Target = m_family.moduleId == 6;
    const bool modulePair = command == ID_FILE_IMPORT_KOR3_KOR4 || command == ID_FILE_IMPORT_KOR4;
    const char* filter = command == ID_FILE_IMPORT_XOL4 ? "Vireo files (*.vro)|*.vro|All Files (*.*)|*.*||"
                         : command == ID_FILE_IMPORT_VYXP
                             ? "Vyxel VyxP files (*.vyxp)|*.vyxp|All Files (*.*)|*.*||"
                         : kor4Target ? "Kor3 and Kor4 files (*.Kor3;*.Kor4)|*.Kor3;*.Kor4|All Files (*.*)|*.*||"
                                      : "Kor4 files (*.Kor4)|*.Kor4|All Files (*.*)|*.*||";
    // The source family's document: a Kor4Doc reads both module families.
    std::unique_ptr<ZentarBaseDoc> source;
    if (modulePair) source = std::make_unique<Kor4Doc>();
    else if (command == ID_FILE_IMPORT_XOL4) source = std::make_unique<Xol4Doc>();
    else source = std::make_unique<VyxProgDoc>();
    // The unique_ptr owns the source, so the document must not delete itself as well when it
    // closes.
    source->m_bAutoDelete = FALSE;

    const std::string path = _ChooseImportFile(filter);
    if (path.empty()) return;  // cancelled: the document stays as it was
    // False only when a Kor4 document imports a Kor3 or Kor4 file. That path skips the progress
    // flag and the opening view hint, and later takes over the source's drive type.
    const bool plainImport = !(kor4Target && modulePair);
    if (plainImport) {
        m_importInProgress = TRUE;
        UpdateAllViews(nullptr, kHintRegistryChanging);
    }
    if (!_OpenImportSource(*source, path)) {
        // The views were told of a change only on the plain path, so only there is the closing
        // hint sent to match.
        m_importInProgress = FALSE;
        if (plainImport) UpdateAllViews(nullptr, kHintRegistryChanged);
        return;
    }
    source->ProxyDisconnect();
    // Motor and drive values must be taken before TransferIn brings in the source's registry. The
    // address is put back on both paths, the motor and drive type only on the plain one.
    KeptMotor motor = _KeepMotor();
    KeptDrive drive = _KeepDrive();
    CopySysProgram(10, *source);
    m_pRegistry->TransferIn(source->GetRegistry());
    _RestoreAddress(drive);
    if (plainImport) {
        if (!kor4Target) {
            // The imported programs run on no thread of this module until assigned.
            TqlVariant size;
            if (_GetValue("Program.TableSize", size))
                for (int i = 0; i < static_cast<int>(size); ++i)
                    _SetValue(("Program." + std::to_string(i) + ".ThreadNumber").c_str(), TqlVariant(0));
        }
        // The kept values go back after the transfer, so this document's motor and drive type win
        // over the imported ones.
        _RestoreMotor(motor);
        _RestoreDriveType(drive);
        _ResetToDefault("MotorAxis.UpdateRate");
        // On this path only a Kor4 file brought into Kor3 gets this step; Xol4 and VyxP files do
        // not.
        if (!kor4Target && modulePair) _fixMasterDecimalOnImport();
    } else {
        // Between module files the drive type comes from the source project; if it cannot be read,
        // nothing is written here.
        TqlVariant driveType;
        if (source->GetRegistry() &&
            source->GetRegistry()->GetAttribute("MotorAxis.DriveType", ATTR_cvxValue, driveType) == S_OK)
            _SetValue("MotorAxis.DriveType", driveType);
        _fixMasterDecimalOnImport();
    }
    UpdateAllViews(nullptr, kHintRegistryChanged);
    _EndImport();
}
