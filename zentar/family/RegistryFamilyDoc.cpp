/*
 * Stores and loads a family's binary project and supplies the steps of an import from another
 * family's project. _Store and _Load are mirror images: both walk the same header fields in the
 * same order, and the module revision decides which fieldbus fields are present, so a change to
 * one needs the same change in the other. The load checks the header first, then creates the
 * registry from it, and only then lets the registry read its own part. A refusal leaves either
 * path as a CArchiveException. For an import, the target's motor, drive type and address are kept
 * before the transfer and written back after it, and _EndImport closes the sequence.
 */
#include "zentar/family/RegistryFamilyDoc.h"

#include "platform/eventloop.h"
#include "corelib/IRegistry.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "trace/DialogFolder.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include "platform/gui/qtext.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

CALDX_IMPLEMENT_DYNAMIC(RegistryFamilyDoc, ZentarBaseDoc)

namespace {

// Thousands are the major part and the rest the minor part, so 1007 appears as "1.7" in the
// message about a newer file. Every store writes this number, and a load refuses anything above
// it.
constexpr WORD kFileRevision = 1007;
// The highest module revision a load accepts: 36 passes, 37 is refused.
constexpr WORD kHighestModuleRevision = 36;
const char* const kFamilyPreventUploadAddress = "ProductRevInfo.PreventUpload";

std::mutex g_familyChooserLock;
RegistryFamilyDoc::ImportFileChooser g_familyChooser;

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 can be.
std::string RegistryFamilyUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// A shared message with its "%1" replaced.
std::string WithArgument(UINT id, const std::string& argument) {
    // Only the first "%1" is replaced; a text without one comes back unchanged.
    std::string text = LoadMessageString(id);
    const size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// Never returns, so the code after a call may rely on the condition that was checked.
[[noreturn]] void Refuse(int cause = CArchiveException::badIndex) { throw CArchiveException(cause); }

// The registry's part of the file, stored or loaded; a failure is shown and refuses the file.
void SerializeRegistry(IRegistry* registry, CArchive& ar, const char* className) {
    // Anything but S_OK counts as a failure here, including other success codes such as S_FALSE.
    if (registry->Serialize(ar) == S_OK) return;
    registry->SetTracing(0, "");
    ErrorBox(14058, 14061);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::Serialize] error, Registry serialize failed", className);
    Refuse();
}

// The text is for information: a load only traces it, and compatibility is decided by the file and
// module revisions.
std::string ProgramVersion() {
    std::string version;
    GetInfo("caldx.exe", "ProductVersion", version);
    return version;
}

// The open-file dialog of the desktop, from a filter of "name|patterns|" pairs.
std::string ChooseFile(const std::string& filter, const std::string& defaultExt) {
    // Widgets need a QApplication. Without one the empty result reads to the caller like a
    // cancelled dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    std::string qtFilter;
    size_t at = 0;
    // Each round takes one name and skips its patterns, because Qt reads the patterns from the
    // parentheses in the name. Qt separates entries by ";;", so semicolons inside the parentheses
    // become spaces: "A (*.x;*.y)|*.x;*.y|" gives "A (*.x *.y)". An empty name or a missing bar
    // ends the loop.
    while (at < filter.size()) {
        const size_t bar = filter.find('|', at);
        if (bar == std::string::npos || bar == at) break;
        std::string name = filter.substr(at, bar - at);
        const size_t open = name.find('(');
        if (open != std::string::npos) std::replace(name.begin() + static_cast<long>(open), name.end(), ';', ' ');
        qtFilter += (qtFilter.empty() ? "" : ";;") + name;
        const size_t next = filter.find('|', bar + 1);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    // Paths stay as the file system names them (the local 8-bit encoding),
    // as every file dialog of the program hands them over.
    QFileDialog dlg(nullptr, "Import", QString::fromLocal8Bit(FileDialogFolder().c_str()), plat::ToQString(qtFilter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // A leading dot is dropped, so ".abc" is handed over as "abc"; a lone "." is left as it is.
    dlg.setDefaultSuffix(plat::ToQString(defaultExt.size() > 1 && defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt));
    plat::EnteringEventLoop("a dialog");
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    const std::string chosen = dlg.selectedFiles().front().toLocal8Bit().toStdString();
    RememberFileDialogChoice(chosen);
    return chosen;
}

}  // namespace

// Only a reference to the rules is kept, so the object passed in must outlive the document.
RegistryFamilyDoc::RegistryFamilyDoc(const ProjectArchiveRules& rules) : m_rules(rules) {}

void RegistryFamilyDoc::SetImportFileChooser(ImportFileChooser chooser) {
    // An empty chooser brings the desktop dialog back, since _ChooseImportFile tests it before
    // use.
    std::lock_guard<std::mutex> g(g_familyChooserLock);
    g_familyChooser = std::move(chooser);
}

void RegistryFamilyDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) _Store(ar);
    else _Load(ar);
}

void RegistryFamilyDoc::_Store(CArchive& ar) {
    // Refused before the first field is written, because the revisions, the type and the project
    // data all come from the registry.
    if (!m_pRegistry) Refuse();
    // The later test wins: a secured save bears the secured name even during an import. Without an
    // importName an import keeps the family's name.
    std::string name = m_rules.familyName;
    if (m_importInProgress && m_rules.importName) name = m_rules.importName;
    if (m_secureMode && m_saveSecure) name = m_rules.securedName;
    // The order and width of these fields are the file format; _Load reads them back in exactly
    // this sequence.
    ar << name << kFileRevision << ProgramVersion() << m_driveType;

    RevEnum moduleRev = REV_0;
    unsigned short driveRev = 0;
    m_pRegistry->GetInterfaceRev(moduleRev, driveRev);
    // Starts from the document's own type, which stands if the registry does not fill in another.
    RegTypeEnum type = m_regType;
    m_pRegistry->GetCurrentRegistryType(type);
    ar << WORD(driveRev) << WORD(moduleRev) << WORD(type);
    // The number of flags grows with the module revision: none below 8, one from 8, two from 16,
    // three from 20. Revision 17 therefore writes two DWORDs, and _Load must use the same limits
    // or every later field shifts.
    if (m_rules.flags != ProjectArchiveRules::kNoFlagFields) {
        if (moduleRev >= 8) ar << DWORD(m_deviceNetAvailable ? 1 : 0);
        if (moduleRev >= 16) ar << DWORD(m_profibusAvailable ? 1 : 0);
        if (moduleRev >= 20) ar << DWORD(m_ethernetAvailable ? 1 : 0);
    }
    if (m_rules.slotTypes) {
        // The registry counts slots from 1, while _Load keeps the types in an array counted from
        // 0.
        for (int slot = 1; slot <= 3; ++slot) {
            EnumXol4SlotType t = static_cast<EnumXol4SlotType>(0);
            m_pRegistry->GetXol4SlotType(slot, t);
            ar << WORD(static_cast<int>(t));
        }
    }
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty()) {
        // A project without a device address cannot be written whole.
        Refuse(CArchiveException::genericException);
    }
    ar << addresses.front();
    // Set before the registry is stored, so that the value travels inside the registry's own data.
    // An ordinary save in secure mode writes 0; outside secure mode the attribute is left alone.
    if (m_secureMode) {
        TqlVariant prevent(m_saveSecure ? 1 : 0);
        m_pRegistry->SetAttribute(kFamilyPreventUploadAddress, ATTR_cvxValue, prevent);
    }
    SerializeRegistry(m_pRegistry, ar, m_rules.className);
}

void RegistryFamilyDoc::_Load(CArchive& ar) {
    std::string name;
    ar >> name;
    // Only the name from the file is raised to upper case here. The entries of securedNames are
    // compared as they stand, so with upperCaseName they must already be in upper case to match.
    const std::string compared = m_rules.upperCaseName ? RegistryFamilyUpper(name) : name;
    bool secured = false;
    for (const char* s : m_rules.securedNames)
        if (s && compared == s) secured = true;
    if (secured && !m_secureMode) {
        // A secured copy is for the secure download only.
        plat::MessageBox(m_rules.refusal, {}, MB_OK | MB_ICONEXCLAMATION);
        Refuse(CArchiveException::none);
    }
    // Secure mode takes either a secured name or the one expected name, which during an import is
    // importName if the rules give one. Here both sides are raised to upper case when the rules
    // ask for it.
    if (m_secureMode && !secured) {
        const char* expected = m_importInProgress && m_rules.importName ? m_rules.importName : m_rules.familyName;
        if (compared != (m_rules.upperCaseName ? RegistryFamilyUpper(expected) : std::string(expected))) {
            ErrorBox(14058, 14061);
            Refuse();
        }
    }

    WORD revision = 0;
    ar >> revision;
    if (revision < m_rules.oldestRevision) {
        InfoBox(14464);
        Refuse();
    }
    // A file of revision 1008 is refused with "1.8" in the text, as the layout of later revisions
    // is not known to this code.
    if (revision > kFileRevision) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d", revision / 1000, revision % 1000);
        ErrorBox(WithArgument(14059, text).c_str(), 14059, 14060);
        Refuse();
    }
    SetSerializeRev(static_cast<short>(revision));

    std::string version;
    DWORD code = 0;
    WORD driveRev = 0, moduleRev = 0, type = 0;
    ar >> version >> code >> driveRev >> moduleRev >> type;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::Serialize] - file of version %s", m_rules.className,
                                   version.c_str());
    // Families with this rule accept only these three registry types; the check comes before the
    // type is used to create a registry.
    if (m_rules.xol4Types && type != 7 && type != 21 && type != 22) {
        ErrorBox(14058, 14061);
        Refuse();
    }
    if (moduleRev > kHighestModuleRevision) {
        char text[32];
        std::snprintf(text, sizeof text, "REG=%d", moduleRev);
        ErrorBox(WithArgument(14059, text).c_str(), 14059, 14060);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[%s::Serialize] Error Application Rev (%d) greater than Caldr rev (%d)",
                                       m_rules.className, moduleRev, kHighestModuleRevision);
        Refuse();
    }
    // The type code, registry type and flags of the document change only from here on, after the
    // header checks have passed.
    m_driveType = code;
    m_regType = static_cast<RegTypeEnum>(type);
    _FlagsFromRegType(type);

    if (m_rules.flags != ProjectArchiveRules::kNoFlagFields) {
        // The fields must be read even where their values are dropped, since the archive has to
        // stand at the next field afterwards. Only the first one is ever used, and only for module
        // revision 8.
        DWORD first = 0, other = 0;
        if (moduleRev >= 8) ar >> first;
        if (moduleRev >= 16) ar >> other;
        if (moduleRev >= 20) ar >> other;
        // Projects of module revision 8 carried the DeviceNet choice in
        // their first flag only.
        if (m_rules.flags == ProjectArchiveRules::kFlagFieldsKept && moduleRev == 8) {
            // Replaces the type from the header before Create uses it: at module revision 8 the
            // registry becomes type 2 whether the flag is 1 or 0, and the flag alone decides about
            // DeviceNet.
            m_regType = static_cast<RegTypeEnum>(2);
            m_deviceNetAvailable = first ? TRUE : FALSE;
        }
    }
    _HandFlagsToUApp();

    // The slot types precede the registry data in the file but can be applied only once the
    // registry has been created, so they wait in this array.
    WORD slotTypes[3] = {0, 0, 0};
    if (m_rules.slotTypes) ar >> slotTypes[0] >> slotTypes[1] >> slotTypes[2];

    if (!m_pRegistry) Refuse();
    // The last argument is the second-lowest byte of the drive type code: 0x50104 gives 0x01.
    if (FAILED(m_pRegistry->Create(m_regType, static_cast<RevEnum>(moduleRev), driveRev, (code >> 8) & 0xFF))) {
        ErrorBox(14058, 14061);
        Refuse();
    }
    if (m_rules.slotTypes)
        for (int slot = 1; slot <= 3; ++slot)
            m_pRegistry->SetXol4SlotType(slot, static_cast<EnumXol4SlotType>(slotTypes[slot - 1]));
    // Older files have no address field unless the rules say otherwise. Reading one there would
    // consume the first bytes of the registry data; the document's address is then left as it was.
    if (revision >= kFileRevision || m_rules.addressAlways) {
        DWORD address = 0;
        ar >> address;
        _SetAddress(address);
    }
    SerializeRegistry(m_pRegistry, ar, m_rules.className);
    // A secured copy carries the author's upload lock into the device.
    if (secured) {
        // Set after the registry has loaded, because the value read from the file would otherwise
        // replace it.
        TqlVariant prevent(1);
        m_pRegistry->SetAttribute(kFamilyPreventUploadAddress, ATTR_cvxValue, prevent);
    }
}

void RegistryFamilyDoc::_HandFlagsToUApp() {
    if (!m_pUApp) return;
    m_pUApp->SetDeviceNetAvailable(m_deviceNetAvailable);
    m_pUApp->SetProfibusAvailable(m_profibusAvailable);
}

UINT RegistryFamilyDoc::_TemplateId() const { return GetDocTemplate() ? GetDocTemplate()->GetResourceIDBase() : 0; }

std::string RegistryFamilyDoc::_BaseName(const std::string& path) {
    // Both separators count, so Windows and Unix paths work alike; a path ending in a separator
    // gives an empty name.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string RegistryFamilyDoc::_TitleName(const char* name) const {
    std::string n = name ? name : "";
    // The path name comes back with its folder; _BaseName takes the folder off.
    if (n.empty()) n = GetPathName();
    return n;
}

std::string RegistryFamilyDoc::_ChooseImportFile(const char* filter) {
    std::string ext;
    if (GetDocTemplate()) GetDocTemplate()->GetDocString(ext, CMultiDocTemplate::filterExt);
    ext += "s";
    ImportFileChooser chooser;
    {
        // The chooser is copied under the lock and called after its release. A dialog may stay
        // open for long, and a chooser that itself calls SetImportFileChooser would otherwise
        // deadlock.
        std::lock_guard<std::mutex> g(g_familyChooserLock);
        chooser = g_familyChooser;
    }
    if (chooser) return chooser(filter, ext);
    return ChooseFile(filter, ext);
}

BOOL RegistryFamilyDoc::_OpenImportSource(ZentarBaseDoc& source, const std::string& path) {
    // A source that cannot be read has said why in a box of its own: the
    // import ends with that one box and changes nothing.
    return source.OpenImportFile(path.c_str());
}

BOOL RegistryFamilyDoc::_GetValue(const char* dottedName, TqlVariant& value) {
    return m_pRegistry && m_pRegistry->GetAttribute(dottedName, ATTR_cvxValue, value) == S_OK ? TRUE : FALSE;
}

BOOL RegistryFamilyDoc::_SetValue(const char* dottedName, TqlVariant value) {
    return m_pRegistry && m_pRegistry->SetAttribute(dottedName, ATTR_cvxValue, value) == S_OK ? TRUE : FALSE;
}

void RegistryFamilyDoc::_ResetToDefault(const char* dottedName) {
    if (!m_pRegistry) return;
    TqlVariant v;
    // Without a readable default the current value stays untouched.
    if (m_pRegistry->GetAttribute(dottedName, ATTR_DefaultNum, v) != S_OK) return;
    m_pRegistry->SetAttribute(dottedName, ATTR_cvxValue, v);
}

// To be called before the transfer overwrites the motor. The two flags record which reads
// succeeded, so that _RestoreMotor never writes back a value that was not obtained.
RegistryFamilyDoc::KeptMotor RegistryFamilyDoc::_KeepMotor() {
    KeptMotor kept;
    kept.haveType = _GetValue("MotorAxis.MotorType", kept.type);
    kept.haveName = _GetValue("MotorAxis.cvxMotorType", kept.name);
    return kept;
}

void RegistryFamilyDoc::_RestoreMotor(KeptMotor& kept) {
    if (kept.haveType) _SetValue("MotorAxis.MotorType", kept.type);
    // The name in the form the registry holds it, so that the calculations
    // find the same motor again.
    if (kept.haveName) _SetValue("MotorAxis.cvxMotorType", kept.name);
    else if (kept.haveType) _SetValue("MotorAxis.cvxMotorType", kept.type);
}

// Type and address are restored by separate methods, so an import can take over another drive type
// and still keep the project's own address.
RegistryFamilyDoc::KeptDrive RegistryFamilyDoc::_KeepDrive() {
    KeptDrive kept;
    kept.haveType = _GetValue("MotorAxis.DriveType", kept.type);
    CDWordArray addresses;
    if (_GetAddresses(addresses) && !addresses.empty()) {
        kept.haveAddress = TRUE;
        kept.address = addresses.front();
    }
    return kept;
}

void RegistryFamilyDoc::_RestoreDriveType(KeptDrive& kept) {
    if (kept.haveType) _SetValue("MotorAxis.DriveType", kept.type);
}

void RegistryFamilyDoc::_RestoreAddress(const KeptDrive& kept) {
    if (kept.haveAddress) _SetAddress(kept.address);
}

void RegistryFamilyDoc::_EndImport() {
    // Cleared even without a registry, since a later store or load would otherwise go by the
    // import name.
    m_importInProgress = FALSE;
    if (!m_pRegistry) return;
    // Kept values have to be restored before this call, so that the calculations work with the
    // final motor and drive.
    m_pRegistry->InvokeAllCalcs();
    m_pRegistry->SetTargetModified(1);
    SetModifiedFlag(TRUE);
}
