/*
 * Implements the project document of an option module that is reached through its host drive, in
 * three variants told apart by registry types 7, 21 and 22. The template selects the variant,
 * which then decides the accepted product ids, the file name format and the device list, while a
 * loaded registry can override the stored type. The Ethernet address is looked up by finding the
 * slot that holds the Ethernet option, either in the registry or on the connected drive. Imports
 * carry over slots and values from another project, restore this project's own motor and drive
 * settings, and finally move the modules to where the target variant expects them.
 */
#include "zentar/family/Xol4Doc.h"

#include "corelib/COleException.h"
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/cKor3Transport.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "projmodel/diag/vmGraphXol4.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "xmlwrap/cOstModelLookup.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/ZentarFamilies.h"
#include "zentar/cBaseStream.h"

#include <cstdio>
#include <cstdlib>

CALDX_IMPLEMENT_DYNCREATE(Xol4Doc, CmpFamilyDoc)

namespace {

const ProjectArchiveRules kXol4Archive = {
    "XOL3.DLL", nullptr, "Xol4Secure", {"XOL4SECURE", nullptr}, true,
    "This file is protected by the author.  Please select the original (non-secure) Xol-Vireo file.", 1007,
    ProjectArchiveRules::kNoFlagFields, true, true, true, "Xol4Doc"};

// Runs at program start for its side effects. Each variant registers its own device list, because
// the three are filtered and hidden separately.
const bool kXol4Registered = [] {
    CRuntimeClass::Register(&Xol4Doc::classXol4Doc);
    ZentarFamilies::RegisterSupportedDevs("Xol4Doc::GetSupportedDevs", &Xol4Doc::GetSupportedDevs);
    ZentarFamilies::RegisterSupportedDevs("Xol4Doc::GetSupportedDevs_PELLOR_B", &Xol4Doc::GetSupportedDevs_PELLOR_B);
    ZentarFamilies::RegisterSupportedDevs("Xol4Doc::GetSupportedDevs_PELLOR_VRZ", &Xol4Doc::GetSupportedDevs_PELLOR_VRZ);
    return true;
}();

constexpr int kSlotEthernet = 9;
constexpr int kSlotEmpty = 1;
constexpr int kSlotMotion = 2;

// Every drive-model PID that the filter keeps, in file order, as option-module devices.
template <class Keep>
void ModelDevices(const char* hideKey, Keep keep, std::vector<std::unique_ptr<DevInfo>>* list) {
    // A null list, a set hide key or a model file that does not load leaves the list as it was.
    if (!list || ZentarBaseDoc::_Hide_Key(hideKey, 0) != 0) return;
    cOstModelLookup models;
    if (models.LoadDocument("ostrel.xml") != S_OK) return;
    // GetNextPID also advances the position, so it must be called exactly once per turn; the loop
    // ends when the position becomes null.
    for (POSITION pos = models.GetFirstDevice(); pos;) {
        const unsigned pid = models.GetNextPID(pos);
        if (keep(pid)) list->push_back(std::make_unique<DevInfo>(1, 4, static_cast<WORD>(pid), 9, 0, 0));
    }
}

// Masks each argument to a byte, so callers can pass plain right shifts of a 32-bit value: for
// 0x01020304 the second argument arrives as 0x0102 and is cut to 2. The longest result has 15
// characters and fits the buffer.
std::string Dotted(unsigned a, unsigned b, unsigned c, unsigned d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a & 0xFF, b & 0xFF, c & 0xFF, d & 0xFF);
    return buf;
}

// Turns dotted text into a 32-bit value with the first field in the top byte. Missing fields stay
// 0, so "1.2" gives 0x01020000, and text after the fourth field is ignored. A field that is not a
// number counts as 0, and a larger one keeps its low byte: 300 becomes 44.
DWORD Xol4ParseDotted(const std::string& text) {
    DWORD fields[4] = {0, 0, 0, 0};
    int n = 0;
    std::string part;
    // Runs one step past the end, where a made-up dot closes the last field; without it the final
    // number would be lost.
    for (size_t i = 0; i <= text.size() && n < 4; ++i) {
        const char ch = i < text.size() ? text[i] : '.';
        if (ch == '.' || ch == '\r' || ch == '\n') {
            fields[n++] = static_cast<DWORD>(std::atoi(part.c_str())) & 0xFF;
            part.clear();
        } else {
            part += ch;
        }
    }
    return fields[0] << 24 | fields[1] << 16 | fields[2] << 8 | fields[3];
}

// Builds the registry name of a slot's item: slot 2 with "IpAddress" gives "Xol4Slot2.IpAddress".
std::string SlotName(int slot, const char* item) { return "Xol4Slot" + std::to_string(slot) + "." + item; }

}  // namespace

// Outside secure mode the id is 9, and the alternative is the same id, so both drive types start
// as 0x41509.
Xol4Doc::Xol4Doc() : CmpFamilyDoc(kXol4Archive, 90) {
    m_driveType = GetOption1ID() + 0x41500u;
    m_altDriveType = GetOption1IDAlternative() + 0x41500u;
    m_regType = static_cast<RegTypeEnum>(7);
    if (m_pStream) {
        // The option module is reached through the drive's CMP channel.
        m_pStream->m_open.useCmp = TRUE;
        m_pStream->LoadDefaultBaudRate();
        m_pStream->LoadDefaultPort();
    }
}

void Xol4Doc::GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    ModelDevices("M53", [](unsigned pid) { return !cOstModelLookup::IsPellor(pid); }, list);
}
void Xol4Doc::GetSupportedDevs_PELLOR_B(std::vector<std::unique_ptr<DevInfo>>* list) {
    ModelDevices("M67", [](unsigned pid) { return cOstModelLookup::IsPellorB(pid) != 0; }, list);
}
void Xol4Doc::GetSupportedDevs_PELLOR_VRZ(std::vector<std::unique_ptr<DevInfo>>* list) {
    ModelDevices("M71", [](unsigned pid) { return cOstModelLookup::IsPellorVRZ(pid) != 0; }, list);
}

// Unlike the device lists, the filters take in the models of all variants and do not consult the
// hide keys.
void Xol4Doc::_LoadScannerFilters(MbScannerDlg* dlg) {
    if (!dlg) return;
    cOstModelLookup models;
    if (models.LoadDocument("ostrel.xml") != S_OK) return;
    for (POSITION pos = models.GetFirstDevice(); pos;) dlg->AddFilter(1, 4, static_cast<int>(models.GetNextPID(pos)), 9, 0, 0);
}

void Xol4Doc::_GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) {
    // The stored type is the fallback, used when there is no registry or the registry leaves the
    // variable untouched.
    RegTypeEnum t = m_regType;
    if (m_pRegistry) m_pRegistry->GetCurrentRegistryType(t);
    if (t == 21) GetSupportedDevs_PELLOR_B(list);
    else if (t == 22) GetSupportedDevs_PELLOR_VRZ(list);
    else GetSupportedDevs(list);
}

// In secure mode the id follows the type of the secured file, so type 8 gives 10; a type without a
// case gives 0. IsSupportedDev and TestOption1ID compare against this result.
WORD Xol4Doc::GetOption1ID() {
    if (!m_secureMode) return 9;
    switch (static_cast<int>(m_secureRegType)) {
        case 1: case 2: case 5: return 5;
        case 3: case 4: case 6: return 6;
        case 7: case 21: case 22: return 9;
        case 8: return 10;
        case 9: return 11;
        default: return 0;
    }
}

// The option ids are ignored: the variants differ by drive model, so the registry's current type
// decides, with the stored type as fallback.
RegTypeEnum Xol4Doc::GetRegistryType(WORD, WORD) {
    RegTypeEnum t = m_regType;
    if (m_pRegistry) m_pRegistry->GetCurrentRegistryType(t);
    return t;
}

// Also stores its answer in m_regType. With a template present, an id other than the two named
// ones counts as type 7; only without a template does the stored type stand.
RegTypeEnum Xol4Doc::_GetRegTypeFromTemplate() {
    if (GetDocTemplate()) {
        const UINT id = _TemplateId();
        m_regType = static_cast<RegTypeEnum>(id == kTemplatePellorB ? 21 : id == kTemplatePellorVrz ? 22 : 7);
    }
    return m_regType;
}

BOOL Xol4Doc::IsTemplateDn() {
    // The product byte goes into bits 8 to 15 of the drive type: 0x15 gives 0x41509 as in the
    // constructor, 1 gives 0x40109 and 10 gives 0x40A09.
    WORD product = 0x15;
    if (GetDocTemplate()) {
        const UINT id = _TemplateId();
        product = id == kTemplatePellorB ? 1 : id == kTemplatePellorVrz ? 10 : 0x15;
        _GetRegTypeFromTemplate();
    }
    // The option module's id in the low byte, so that the project's own file
    // test (module id 9) recognises what this document writes.
    m_driveType = 0x40000u | static_cast<DWORD>(product) << 8 | 9u;
    m_deviceNetAvailable = m_profibusAvailable = FALSE;
    _HandFlagsToUApp();
    return FALSE;
}

// Refreshes the registry type and clears the fieldbus flags like IsTemplateDn, but leaves the
// drive type alone.
BOOL Xol4Doc::IsTemplatePb() {
    _GetRegTypeFromTemplate();
    m_deviceNetAvailable = m_profibusAvailable = FALSE;
    _HandFlagsToUApp();
    return FALSE;
}

BOOL Xol4Doc::IsSupportedDev(const DevInfo& d) {
    if (d.GetProductGroup() != 1 || d.GetProductSubGroup() != 4 || d.GetOption1ID() != GetOption1ID()) return FALSE;
    // The id is read as signed, so 0xFFFF becomes -1 and falls under type 7. The three ranges do
    // not overlap: 1 to 9 belong to type 21, 10 to 18 to type 22, and the rest, 0 included, to
    // type 7.
    const int pid = static_cast<int16_t>(d.GetProductID());
    switch (static_cast<int>(_GetRegTypeFromTemplate())) {
        case 7: return pid <= 0 || pid > 18 ? TRUE : FALSE;
        case 21: return pid >= 1 && pid <= 9 ? TRUE : FALSE;
        case 22: return pid >= 10 && pid <= 18 ? TRUE : FALSE;
        default: return FALSE;
    }
}

std::string Xol4Doc::GetFileNameFormat() {
    RegTypeEnum t = REG_INVALID;
    // The type counts only when the registry reports success; otherwise the general format at the
    // end applies.
    if (m_pRegistry && m_pRegistry->GetCurrentRegistryType(t) == S_OK) {
        if (t == 21) return "AXIS_%i.VroB";
        if (t == 22) return "AXIS_%i.VroE";
    }
    return "AXIS_%i.Vro";
}

void Xol4Doc::SetTitle(const std::string& name) {
    std::string title;
    switch (_TemplateId()) {
        case kTemplateRk: title = LoadMessageString(14519); break;
        case kTemplatePellorB: title = LoadMessageString(14643); break;
        case kTemplatePellorVrz: title = LoadMessageString(14644); break;
        default: break;
    }
    title += " ";
    std::string mode;
    // The mode is shown only when there is one, ahead of the file name.
    GetCurrentMode(mode);
    if (!mode.empty()) title += "   [" + mode + "]";
    const std::string shown = _TitleName(name.c_str());
    if (!shown.empty()) title += "   [" + _BaseName(shown) + "]";
    ZentarBaseDoc::SetTitle(title);
}

int Xol4Doc::_RunRebootDialog(DWORD deviceId) {
    CWinApp* app = CWinApp::Get();
    // The parent widget may be null when no application object exists. The reconnect time and the
    // further waits are passed separately, the latter as set through SetRebootTiming.
    Xol4RebootDlg dlg(this, app ? app->GetMainWidget() : nullptr, deviceId, m_rebootSeconds, m_rebootTiming);
    return dlg.DoModal();
}

void Xol4Doc::GetHelpFileName(std::string& name) { name = LoadMessageString(14537); }

bool Xol4Doc::IsDriveEnabled() {
    if (m_batchTestRunning || !m_pStream) return false;
    // The parameter can be read only over this kind of transport. With another transport, without
    // a stream or during a batch test the drive is reported as not enabled.
    auto* transport = dynamic_cast<cKor3Transport*>(m_pStream->m_pTransport.get());
    if (!transport) return false;
    return transport->ReadParameterMB(m_pStream->m_open.deviceId, 8, 9) != 0;
}

WORD Xol4Doc::PeakCurrent(WORD continuous) {
    // The product is formed in unsigned, since seven times a 16-bit value can exceed 16 bits. A
    // current of 11 gives 77 / 4 = 19, and from 37450 upwards the result is held at 65535.
    const unsigned peak = static_cast<unsigned>(continuous) * 7u / 4u;  // 1.75 times, fraction cut off
    return static_cast<WORD>(peak > 0xFFFFu ? 0xFFFFu : peak);
}

// Called through _AfterTransfer, so the project takes its current ratings from the connected
// drive. Without a stream, a registry or the right transport the stored values stay.
void Xol4Doc::_SetOstDriveCurrents(DWORD deviceId) {
    if (!m_pStream || !m_pRegistry) return;
    auto* transport = dynamic_cast<cKor3Transport*>(m_pStream->m_pTransport.get());
    if (!transport) return;
    UINT type = 0;
    // Cut to 16 bits once, before both uses, so the peak value is derived from the very number
    // stored as continuous current.
    const WORD v = static_cast<WORD>(transport->ReadParameter(deviceId, 11, 32, type));
    _SetValue("MotorAxis.cvxDriveContinuousCurrent", TqlVariant(static_cast<unsigned short>(v)));
    _SetValue("MotorAxis.cvxDrivePeakCurrent", TqlVariant(static_cast<unsigned short>(PeakCurrent(v))));
}

// ---------------------------------------------------------------------------
// The Ethernet option's address

int Xol4Doc::_EthernetSlot() {
    if (!m_pRegistry) return 0;
    for (int slot = 1; slot <= 3; ++slot) {
        // Reset for each slot, so that a type found in one slot cannot be mistaken for the next
        // one's.
        EnumXol4SlotType t = static_cast<EnumXol4SlotType>(0);
        if (m_pRegistry->GetXol4SlotType(slot, t) == S_OK && static_cast<int>(t) == kSlotEthernet) return slot;
    }
    return 0;
}

// Without an Ethernet slot the address comes from the slot template's entry. The value may be text
// or a number, and what cannot be read or converted falls back to the default address.
std::string Xol4Doc::_GetEthernetAddresFromRegistry() {
    const int slot = _EthernetSlot();
    TqlVariant v;
    const std::string name = slot ? SlotName(slot, "IpAddress") : "SlotTmplEthernet.IpAddress";
    if (!_GetValue(name.c_str(), v)) return CTransportLayer::kDefaultIpAddress;
    if (v.vt == VT_BSTR) {
        // Text: the dotted form itself, or the 32-bit value in decimal.
        const std::string text = v.bstrVal.substr(0, v.bstrVal.find_last_not_of(' ') + 1);
        // For text of blanks only, find_last_not_of returns npos and adding 1 wraps it to 0, so
        // the text is empty here.
        if (text.empty()) return CTransportLayer::kDefaultIpAddress;
        if (text.find('.') != std::string::npos) return text;
        // Text without a dot is taken as one decimal number: "16909060" is 0x01020304, whose four
        // bytes become the four fields.
        const DWORD a = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
        return Dotted(a >> 24, a >> 16, a >> 8, a);
    }
    // A variant that does not convert to a number throws; the exception must not leave this
    // getter.
    try {
        const DWORD a = static_cast<DWORD>(static_cast<unsigned long>(v));
        return Dotted(a >> 24, a >> 16, a >> 8, a);
    } catch (const COleException&) {
        return CTransportLayer::kDefaultIpAddress;
    }
}

std::string Xol4Doc::_GetEthernetAddresFromDrive() {
    auto* transport = m_pStream ? dynamic_cast<cKor3Transport*>(m_pStream->m_pTransport.get()) : nullptr;
    const UINT e = transport ? transport->GetEthernetSlot() : 0;
    // Also guards the lines below: without a transport the slot is 0, so beyond this test both the
    // stream and the transport are known to exist.
    if (e < 1 || e > 3) return CTransportLayer::kDefaultIpAddress;
    const UINT id = m_pStream->m_open.deviceId;
    // Slots 1 to 3 have their parameters in menus 15 to 17. Parameter 10 holds the first field of
    // the address and parameter 13 the last.
    const BYTE menu = static_cast<BYTE>(14 + e);
    const UINT p13 = transport->ReadParameterMB(id, menu, 13);
    const UINT p12 = transport->ReadParameterMB(id, menu, 12);
    const UINT p11 = transport->ReadParameterMB(id, menu, 11);
    const UINT p10 = transport->ReadParameterMB(id, menu, 10);
    return Dotted(p10, p11, p12, p13);
}

// Changing the address is allowed unless the slot's entry can be read and is 0; a missing slot or
// an unreadable entry gives TRUE.
BOOL Xol4Doc::_IsEthernetChangeAddressEnabled() {
    const int slot = _EthernetSlot();
    if (!slot) return TRUE;
    TqlVariant v;
    if (!_GetValue(SlotName(slot, "ChangeAddressEnable").c_str(), v)) return TRUE;
    return static_cast<int>(v) != 0 ? TRUE : FALSE;
}

// Empty text or a missing Ethernet slot changes nothing. The address is stored as a 32-bit number,
// first field in the top byte, which is the form _GetEthernetAddresFromRegistry takes apart.
void Xol4Doc::_SetEthernetAddress(std::string text) {
    if (text.empty()) return;
    const int slot = _EthernetSlot();
    if (!slot) return;
    DWORD value = Xol4ParseDotted(text);
    // Text without a usable number parses to 0 and is replaced by the default address, so a zero
    // address is not stored.
    if (value == 0) value = Xol4ParseDotted(CTransportLayer::kDefaultIpAddress);
    _SetValue(SlotName(slot, "IpAddress").c_str(), TqlVariant(static_cast<unsigned long>(value)));
}

// ---------------------------------------------------------------------------
// Imports

void Xol4Doc::_Import(UINT command) {
    const char* filter = "";
    switch (command) {
        case ID_FILE_IMPORT_KOR3: filter = "Kor3 files (*.Kor3)|*.Kor3|All Files (*.*)|*.*||"; break;
        case ID_FILE_IMPORT_KOR4: filter = "Kor4 files (*.Kor4)|*.Kor4|All Files (*.*)|*.*||"; break;
        case ID_FILE_IMPORT_VYXP: filter = "Vyxel VyxP files (*.vyxp)|*.vyxp|All Files (*.*)|*.*||"; break;
        case ID_FILE_IMPORT_XOL4: filter = "Ostrel Rk-Vireo files (*.vro)|*.vro|All Files (*.*)|*.*||"; break;
        case ID_FILE_IMPORT_PELLOR_B: filter = "Pellor XB files (*.vrob)|*.vrob|All Files (*.*)|*.*||"; break;
        case ID_FILE_IMPORT_PELLOR_VRZ: filter = "Pellor XZ files (*.vroe)|*.vroe|All Files (*.*)|*.*||"; break;
        default: return;
    }
    std::unique_ptr<ZentarBaseDoc> source = _OpenImport(command, filter);
    if (!source) return;
    // True for the three sources that are projects of this same document class and so have option
    // slots to take over.
    const bool slotImport =
        command == ID_FILE_IMPORT_XOL4 || command == ID_FILE_IMPORT_PELLOR_B || command == ID_FILE_IMPORT_PELLOR_VRZ;
    // Works in two passes: the slot types are all set before the first swap. A slot whose type the
    // source cannot give keeps its present one.
    auto copySlots = [&] {
        IRegistry* from = source->GetRegistry();
        for (int slot = 1; slot <= 3; ++slot) {
            EnumXol4SlotType t = static_cast<EnumXol4SlotType>(0);
            if (from && from->GetXol4SlotType(slot, t) == S_OK) m_pRegistry->SetXol4SlotType(slot, t);
        }
        for (int slot = 1; slot <= 3; ++slot) m_pRegistry->SwapXol4SlotType(slot);
    };
    // The order differs by source: here the slots change before the motor and drive settings are
    // kept, for the two other variants only afterwards. In both cases the slots are in place
    // before TransferIn brings in the values.
    if (command == ID_FILE_IMPORT_XOL4) copySlots();
    KeptMotor motor = _KeepMotor();
    KeptDrive drive = _KeepDrive();
    if (slotImport && command != ID_FILE_IMPORT_XOL4) copySlots();
    CopySysProgram(10, *source);
    m_pRegistry->TransferIn(source->GetRegistry());
    // The kept settings go back only after the transfer, which would otherwise replace them with
    // the source's.
    _RestoreMotor(motor);
    _RestoreDriveType(drive);
    _RestoreAddress(drive);
    _ResetToDefault("MotorAxis.UpdateRate");
    // Must come after TransferIn, because _FixSlots works from the module types that the import
    // has just brought in.
    if (slotImport) {
        _ResetToDefault("MotorAxis.SwitchingFrequency");
        _ResetToDefault("MotorAxis.LineVoltage");
        _FixSlots(command);
    }
    UpdateAllViews(nullptr, kHintRegistryChanged);
    _EndImport();
}

void Xol4Doc::_FixSlots(UINT command) {
    TqlVariant v1, v2, v3;
    _GetValue("Hardware.Slot1ModuleType", v1);
    _GetValue("Hardware.Slot2ModuleType", v2);
    _GetValue("Hardware.Slot3ModuleType", v3);
    // Read once before any change, so the tests below see the imported layout and not the result
    // of an earlier put.
    const int s1 = static_cast<int>(v1), s2 = static_cast<int>(v2), s3 = static_cast<int>(v3);
    RegTypeEnum t = m_regType;
    m_pRegistry->GetCurrentRegistryType(t);
    // Writes the module type both as a hardware value and as the registry's slot type, so that the
    // two agree; the swap is done only where asked for.
    auto put = [this](int slot, int type, bool swap) {
        _SetValue(("Hardware.Slot" + std::to_string(slot) + "ModuleType").c_str(), TqlVariant(type));
        m_pRegistry->SetXol4SlotType(slot, static_cast<EnumXol4SlotType>(type));
        if (swap) m_pRegistry->SwapXol4SlotType(slot);
    };
    if (command == ID_FILE_IMPORT_XOL4) {
        // Target type 21 leaves slot 3 empty and needs the motion module in slot 1 or 2. With the
        // imported types 9, 1 and 2, slot 3 is emptied and slot 1 becomes 2, replacing the 9; had
        // slot 2 held the motion module, slot 1 would stay.
        if (t == 21) {
            put(3, kSlotEmpty, true);
            if (s1 != kSlotMotion && s2 != kSlotMotion) put(1, kSlotMotion, false);
        } else if (t == 22) {
            // Target type 22 carries the motion module in slot 3, so one found in slot 1 or 2 is
            // cleared to avoid having it twice.
            if (s3 != kSlotMotion) put(3, kSlotMotion, true);
            if (s1 == kSlotMotion) put(1, kSlotEmpty, false);
            if (s2 == kSlotMotion) put(2, kSlotEmpty, false);
        }
        // Set for each target type on this import, also for type 7, whose slots are left as
        // imported.
        _SetValue("RkDrive.DriveMode", TqlVariant(3));
    } else if (command == ID_FILE_IMPORT_PELLOR_B && t == 22) {
        // From type 21 to 22 the motion module moves to slot 3, and its old place is emptied. An
        // import between projects of the same variant reaches no branch and keeps its slots.
        put(3, kSlotMotion, true);
        if (s1 == kSlotMotion) put(1, kSlotEmpty, false);
        if (s2 == kSlotMotion) put(2, kSlotEmpty, false);
    } else if (command == ID_FILE_IMPORT_PELLOR_VRZ && t == 21) {
        // The opposite move, from type 22 to 21: slot 1 receives the motion module whatever it
        // held, and slot 3 is emptied.
        put(1, kSlotMotion, true);
        put(3, kSlotEmpty, true);
    }
}

BOOL Xol4Doc::_SetBatchTestDrive(std::string selection) { return _SetBatchTestDriveType(selection, true, "EnumXol4DriveType"); }

// A new project's capture channels sample what their sources name, as the
// Graph page gives them: showing the page changes nothing the project keeps.
void Xol4Doc::_PostNew() {
    // The family's own steps run first, so that they cannot overwrite the channel presets made
    // afterwards.
    CmpFamilyDoc::_PostNew();
    vmGraphXol4::PresetNewProjectChannels(m_pRegistry);
}
