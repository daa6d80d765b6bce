/*
 * Moves a project between its registry and a drive over Modbus, for the documents derived from
 * RegisterMappedDoc. Download and Upload run as ordered steps inside _RunProtected, and a step
 * that cannot go on ends the transfer by throwing. Both first learn the drive's revisions, type
 * code and identity, bring the registry to the matching revision and type, and transfer values
 * after that. Derived documents decide through virtual hooks which drives fit and how types and
 * releases are named. The fieldbus flags live in the document and are copied to m_pUApp.
 */
#include "zentar/family/RegisterMappedDoc.h"

#include "altmodel/CUAppQd.h"
#include "corelib/CCmdUI.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbModbus.h"
#include "platform/gui/AppMainWidget.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "registry/CoRegistry.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/NoAnswer.h"
#include "zentar/PollingSuspension.h"
#include "zentar/ScanRangeDlg.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/cBaseStream.h"
#include "zentar/family/CmpFamilyDoc.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

CALDX_IMPLEMENT_DYNAMIC(RegisterMappedDoc, ZentarBaseDoc)

namespace {

// The id paths end in 0 and are handed to the registry without a count, so the closing 0 has to
// stay when a path is changed.
RegistryIdType kMappedOnlineStatus[] = {0x5023, 0x2150, 0};
RegistryIdType kMappedDnTableSize[] = {0x502E, 0x5030, 0x2015, 0};
RegistryIdType kMappedIpAddress[] = {0x506F, 0x5164, 0x2250, 0};
// The drive's Modbus address as the project keeps it.
RegistryIdType kSetupModbusId[] = {0x50A9, 0x20DF, 0};

// Guards g_mappedChooser, which SetDeviceChooser replaces and _ChooseDevicePath copies.
std::mutex g_mappedChooserLock;
RegisterMappedDoc::DeviceChooser g_mappedChooser;

// The registry revision that a drive of an unknown Quadrel revision is taken for.
constexpr WORD kNewestRegistryRevision = 36;

// Null when the main widget is missing or is not a MainFrame; the caller has to test it.
MainFrame* MappedFrame() { return dynamic_cast<MainFrame*>(AppMainWidget()); }

// Keeps the registry from turning the drive's restart into a go-offline
// request for as long as the scope lasts.
struct QuietRestart {
    // Borrowed, and used without a null test in both the constructor and the destructor, so the
    // registry has to exist for the whole scope.
    IRegistry* r;
    explicit QuietRestart(IRegistry* reg) : r(reg) {
        r->SetSuppressGoOffline(1);
        tqlTraceDlg::PostTqlTraceOn(FALSE);
    }
    // Runs on a throw as well. It sets fixed values and not the ones found at the start, so with
    // nested scopes the inner one would already end the quiet for the outer.
    ~QuietRestart() {
        r->SetSuppressGoOffline(0);
        tqlTraceDlg::PostTqlTraceOn(TRUE);
    }
};

// Replaces the first %1 and the first %2 of the message; a placeholder that is absent is skipped.
// "%1 is not %2" with "Wyb" and "Ovm" gives "Wyb is not Ovm". The search for %2 runs after the
// first text is in place, so that text must not contain "%2" itself.
std::string Filled(UINT id, const std::string& first, const std::string& second) {
    std::string text = LoadMessageString(id);
    if (size_t p = text.find("%1"); p != std::string::npos) text.replace(p, 2, first);
    if (size_t p = text.find("%2"); p != std::string::npos) text.replace(p, 2, second);
    return text;
}

// The question about a drive revision this program does not know: FALSE
// when the user does not want to go on.
BOOL AcceptUnknownRevision(int quadrel) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "Warning, This revision of Caldris Pro does not support the attached drive revision(quadrel %d). Newer "
                  "Drive functions will not be supported. Do you want to continue?",
                  quadrel);
    return plat::MessageBox(text, {}, MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace

void RegisterMappedDoc::Serialize(CArchive&) {
    int category = 0;
    if (m_pRegistry) m_pRegistry->GetRegistryCategory(category);
}

// Serves two kinds of call for the import commands: with a ui object it only enables the menu
// entry, and with null it runs the import. The ui test must come first, or updating a menu would
// open the import.
BOOL RegisterMappedDoc::OnCmdMsg(UINT id, CCmdUI* ui) {
    if (id != ID_FILE_IMPORT_EX && id != ID_FILE_IMPORT_VYX) return ZentarBaseDoc::OnCmdMsg(id, ui);
    if (ui) ui->Enable(TRUE);
    else if (id == ID_FILE_IMPORT_EX) OnImportXMLfile("Vyxel Ex files (*.ex)|*.ex|All Files (*.*)|*.*||");
    else OnImportXMLfile("Vyxel Vyx files (*.vyx)|*.vyx|All Files (*.*)|*.*||");
    return TRUE;
}

// The nothrow form leaves m_pUApp null when memory runs out, which is one reason the code below
// tests the pointer before using it.
void RegisterMappedDoc::_CreateUApp() { m_pUApp = new (std::nothrow) CUAppQd(); }

BOOL RegisterMappedDoc::_GetAddresses(CDWordArray& addresses) { return _ReadAddress(kSetupModbusId, addresses); }

BOOL RegisterMappedDoc::_SetAddress(DWORD id) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s - Set Modbus ID in registry,  Setup.Id = %d",
                                   _Prefix("_SetAddress").c_str(), static_cast<int>(id));
    return _WriteAddress(kSetupModbusId, id);
}

// Gives REG_INVALID without a registry and for any result other than S_OK, so callers can compare
// the type without an error path of their own.
int RegisterMappedDoc::_CurrentType() {
    RegTypeEnum t = REG_INVALID;
    if (!m_pRegistry || m_pRegistry->GetCurrentRegistryType(t) != S_OK) return REG_INVALID;
    return t;
}

// Takes the part after the last slash or backslash, from the document's path when the title is
// empty: "C:\proj\a.ex" gives "a.ex". A text that ends in a separator gives an empty name, and
// _ModeAndName then leaves the brackets out.
std::string RegisterMappedDoc::_TitleName(const std::string& title) {
    std::string name = title.empty() ? GetPathName() : title;
    const size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Passing an empty chooser brings back the base class's way of choosing a path.
void RegisterMappedDoc::SetDeviceChooser(DeviceChooser chooser) {
    std::lock_guard<std::mutex> g(g_mappedChooserLock);
    g_mappedChooser = std::move(chooser);
}

std::string RegisterMappedDoc::_ChooseDevicePath(const char* title, const std::string& ip, DWORD& deviceId,
                                                 DWORD& deviceType) {
    DeviceChooser chooser;
    {
        // The chooser is copied under the lock and called after it is released. Called under the
        // lock, a chooser that itself used SetDeviceChooser would block on this non-recursive
        // mutex.
        std::lock_guard<std::mutex> g(g_mappedChooserLock);
        chooser = g_mappedChooser;
    }
    // A chooser receives only the title and the device id, so deviceType keeps the value the
    // caller passed in.
    if (chooser) return chooser(title, deviceId);
    return ZentarBaseDoc::_ChooseDevicePath(title, ip, deviceId, deviceType);
}

// Asks the registry first and falls back on the document's own rule from the option-2 and option-3
// ids when there is no registry or it does not answer S_OK. The registry gets a copy, since the
// device passed in is const.
RegTypeEnum RegisterMappedDoc::_DeviceRegistryType(const DevInfo& device) {
    RegTypeEnum type = REG_INVALID;
    DevInfo copy = device;
    if (m_pRegistry && m_pRegistry->GetRegistryType(type, copy) == S_OK) return type;
    return GetRegistryType(device.GetOption2ID(), device.GetOption3ID());
}

// Applies the same two tests as Upload, so a reconnect accepts no drive whose code Upload would
// reject.
bool RegisterMappedDoc::_ReconnectDriveMatches(DWORD code) const {
    return _IsFamilySubgroup(::GetSubgroup(code)) && _UploadDriveMatches(code);
}

// A _DeviceNetType of 0 means that no registry type stands for DeviceNet; without the first test a
// type of 0 would switch the flag on. The other two fieldbuses are cleared whatever the type is.
void RegisterMappedDoc::_FlagsFromType(int type) {
    m_deviceNetAvailable = _DeviceNetType() != 0 && type == _DeviceNetType();
    m_profibusAvailable = FALSE;
    m_ethernetAvailable = FALSE;
    _HandFlagsToUApp();
}

void RegisterMappedDoc::_HandFlagsToUApp() {
    if (!m_pUApp) return;
    m_pUApp->SetDeviceNetAvailable(m_deviceNetAvailable);
    m_pUApp->SetProfibusAvailable(m_profibusAvailable);
    m_pUApp->SetEthernetAvailable(m_ethernetAvailable);
}

BOOL RegisterMappedDoc::OnOpenDocument(const char* path) {
    // Called for its effects, and its result is dropped: in OvmDoc it sets the low byte of the
    // drive type to 1 and clears DeviceNet. It runs before the base class opens the file, so that
    // the open starts from these values.
    IsTemplateDn();
    return ZentarBaseDoc::OnOpenDocument(path);
}

// Takes registry type, option-1 id and DeviceNet flag from the entry whose template id matches the
// document's template. The flags are cleared first, so with no match the result is FALSE while the
// types stay as they were. The loop does not stop at a match, so among duplicate ids the last one
// wins.
BOOL RegisterMappedDoc::_TakeTemplateModel(std::initializer_list<TemplateModel> models) {
    m_deviceNetAvailable = m_profibusAvailable = m_ethernetAvailable = FALSE;
    const UINT id = GetDocTemplate() ? GetDocTemplate()->GetResourceIDBase() : 0;
    for (const TemplateModel& m : models)
        if (m.templateId == id) {
            m_regType = static_cast<RegTypeEnum>(m.regType);
            // Only the low byte changes: 0x30B01 with an option-1 id of 4 becomes 0x30B04.
            m_driveType = (m_driveType & ~0xFFu) | m.option1;
            m_deviceNetAvailable = m.deviceNet;
        }
    _HandFlagsToUApp();
    return m_deviceNetAvailable;
}

std::string RegisterMappedDoc::_ModeAndName(const std::string& title) {
    std::string text, mode;
    GetCurrentMode(mode);
    if (!mode.empty()) text += "   [" + mode + "]";
    const std::string name = _TitleName(title);
    if (!name.empty()) text += "   [" + name + "]";
    return text;
}

// Reads one input status of the drive. Whatever prevents the reading, be it a missing stream, a
// missing transport or a failed request, counts as enabled, so that Download stops when the state
// is unknown. A running batch test skips the question and answers false.
bool RegisterMappedDoc::IsDriveEnabled() {
    if (m_batchTestRunning) return false;
    if (!m_pStream || !m_pStream->m_pTransport) return true;
    std::vector<BYTE> bits(2, 0);
    // Starts as an error, so that a transport without a Modbus master falls into the failure
    // branch below and is not taken for a read of 0.
    WORD result = MB_RESULT_PORT_NOT_OPENED;
    {
        CTransportLayer::ModbusUse use(*m_pStream->m_pTransport);
        if (MbModbus* master = m_pStream->m_pTransport->GetModbus())
            result = master->ReadInputStatus(m_pStream->m_open.deviceId, 0, 1, bits);
    }
    if (result != 0) {
        tqlTraceDlg::PostMsg("%s the drive's enable input could not be read (%u): taken as enabled",
                             _Prefix("IsDriveEnabled").c_str(), static_cast<unsigned>(result));
        return true;
    }
    return !bits.empty() && bits[0] != 0;
}

void RegisterMappedDoc::OnDownload() { Download(); }

// Rebuilds the registry for the drive's revisions and type. TRUE means converted, and FALSE means
// that the save offered beforehand did not go through; a refused type or a failed rebuild throws.
// The refusal and the save both come before Recreate, while the registry still holds the old
// configuration.
BOOL RegisterMappedDoc::_Convert(RegTypeEnum appType, RegTypeEnum devType, int appRev, int devRev, int appQuadrel,
                                 int quadrel, const std::string& P) {
    CloseWatchWindows();
    std::string a, b, c, d;
    char buf[600];
    // A release difference hides a base difference: with both changed, only the release line is
    // shown. The base text appears only when the releases are equal, for instance quadrel 40
    // against 41.
    if (appRev != devRev) {
        a = _ModuleConversionNotice();
        std::snprintf(buf, sizeof buf, "Converting from Release Revision (%s) to (%s).\n",
                      _ReleaseText(appType, appRev).c_str(), _ReleaseText(appType, devRev).c_str());
        b = buf;
    } else if (appQuadrel != quadrel) {
        c = "Warning:  Your configuration is being converted to match the Base firmware revision.\n";
        std::snprintf(buf, sizeof buf, "Converting from Base (IRev %d) to (IRev %d).\n", appQuadrel, quadrel);
        d = buf;
    }
    if (appType != devType) {
        const std::string from = _TypeName(appType), to = _TypeName(devType);
        // A value of 0 means that the family refuses no type. Otherwise the refusal holds in both
        // directions, whether the project or the drive has that type.
        const int refused = _UnconvertibleType();
        if (refused != 0 && (appType == refused || devType == refused)) {
            const std::string text = Filled(14091, from, to);
            TransferTrace("%s Exception Thrown - %s", P.c_str(), text.c_str());
            WarningBox(text.c_str(), 14091, 14092);
            throw CDisconnectException2();
        }
        // Overwrites the base revision text that may stand in c and d, while the release text in a
        // and b stays. A change of release and type therefore shows both, and a change of base and
        // type shows the type alone.
        c = "Your application type is being converted to match the module type.\nThe connectivity features will be "
            "different.\n";
        d = "Converting from Type " + from + " to " + to + "\n";
    }
    // Any value but 0 under this INI key skips the question and the save with it; a missing key
    // counts as 0 and asks.
    if (GetPrivateProfileLong("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", 0, GetINIFileName().c_str()) == 0) {
        // The question saves this document; a cancelled or failed save stops the conversion.
        const std::string question = a + b + c + d + "\nDo you want to save the current configuration before it is converted?";
        if (!_SaveFirst(question.c_str())) return FALSE;
    }
    // The two hints enclose the rebuild. The second goes out before the result is judged, so the
    // views get their closing hint after a failed rebuild too.
    UpdateAllViews(nullptr, kHintRegistryChanging);
    const HRESULT rebuilt = m_pRegistry->Recreate(devType, static_cast<RevEnum>(devRev), static_cast<unsigned short>(quadrel), 1);
    UpdateAllViews(nullptr, kHintRegistryChanged);
    if (FAILED(rebuilt)) {
        TransferTrace("%s Exception Thrown - the registry could not be converted", P.c_str());
        throw CDisconnectException(14182, 14183);
    }
    // The converted project differs from its file, and from the drive until
    // a download completes.
    m_pRegistry->SetTargetModified(1);
    SetModifiedFlag(TRUE);
    return TRUE;
}

// Carries out steps D2 to D14. The result turns TRUE only in the last statement of the protected
// block, so a throw at any step hands FALSE to _EndDownload. The progress window and the polling
// suspension are declared outside the block because _EndDownload still needs them.
BOOL RegisterMappedDoc::Download() {
    const std::string P = _Prefix("_Download");
    TransferTrace("%s - Enter", P.c_str());
    // The scope lasts until the method returns. If it is not acquired, the method leaves before it
    // has changed anything in the project.
    TransferScope transfer(*this);
    if (!transfer.Acquired() || !m_pRegistry) return FALSE;
    if (!_RangesAllowDownload()) return FALSE;
    // Noted now because a conversion further down marks the project as modified, after which this
    // could no longer be told.
    m_downloadFromSaved = !IsProjectModified();
    m_pRegistry->SetSuppressGoOffline(0);
    if (m_pStream) m_pStream->ClearLinkFailure();
    BOOL result = FALSE;
    CDWordArray addresses;
    std::unique_ptr<StatusWnd> progress;
    std::unique_ptr<PollingSuspension> polling;
    // Tests the window on each call, because progress starts out null and is first handed over in
    // _OpenQuietLine.
    const auto show = [&](const std::string& text) {
        if (progress) progress->SetMessage(text);
    };

    _RunProtected(P.c_str(), [&] {
        // D2: the drive's address kept in the project.
        if (!_GetAddresses(addresses) || addresses.empty()) {
            WarningBox(14142, 14143);
            throw UserAbort{};
        }
        TransferTrace("%s Application ModbusId=%d", P.c_str(), static_cast<int>(addresses.front()));
        // D3: the path.
        MainFrame* frame = m_batchTestRunning ? MappedFrame() : nullptr;
        // A batch test brings its own port and mode, so no dialog is needed. Outside a batch test
        // frame is null and the branch for the user's choice runs.
        if (frame && frame->IsBatchTestRunning()) {
            if (m_pStream) m_pStream->m_open.deviceId = static_cast<WORD>(addresses.front());
            _TakeBatchPath(frame->GetBatchCOMPort(), frame->GetBatchCommMode());
        } else {
            char title[64];
            std::snprintf(title, sizeof title, "Download to Device ID %d", static_cast<int>(addresses.front()));
            // A path the project already uses serves again without the scanner.
            const std::string remembered = m_pathState == 2 ? m_ipPath.substr(0, m_ipPath.find('=')) : std::string("none");
            SetPathState(title, remembered, addresses, static_cast<DWORD>(m_scanDeviceType));
        }
        // The list was open to change while the path was set; an empty one has to end here, since
        // front() is used from the next line on.
        if (addresses.empty()) throw UserAbort{};
        TransferTrace("%s Scanner Selected Device ModbusId=%d", P.c_str(), static_cast<int>(addresses.front()));

        // D4, D5: connected, polling held off, the line quiet.
        _OpenQuietLine(progress, polling, P.c_str());

        // D6: interface revisions.
        show(LoadMessageString(14393));
        WORD base = 0, option = 0;
        if (!GetDeviceRevision(base, option, addresses)) {
            // One drive has no revision to differ from: it did not answer.
            if (addresses.size() == 1) throw NoAnswerAt(addresses.front(), P.c_str());
            throw CDisconnectException(14054, 14055);
        }
        const WORD quadrel = _QuadrelRevision(base, option);

        // D7: drive type.
        show(LoadMessageString(14394));
        if (!IsConnected()) _ThrowTransferFailure(true);
        DWORD code = 0;
        if (!GetDriveTypeA(code, addresses)) throw CDisconnectException(14056, 14057);
        // The family is tested before the model. A drive of another subgroup ends with the general
        // message, while a wrong model within the family goes on to the box that names both types.
        if (!_IsFamilySubgroup(::GetSubgroup(code))) {
            TransferTrace("%s Exception Thrown - the device is not of this family", P.c_str());
            throw CDisconnectException(14056, 14057);
        }
        RegTypeEnum appType = REG_INVALID;
        if (m_pRegistry->GetCurrentRegistryType(appType) != S_OK) throw CDisconnectException(14056, 14057);
        _SetBaseDocDriveType();
        if (!_DriveMatches(code)) {
            std::string ours, theirs;
            GetDeviceTypeString(m_driveType, ours, static_cast<BYTE>(GetRegistryOption3ID()));
            GetDeviceTypeString(code, theirs, static_cast<BYTE>(GetOption3ID(addresses)));
            WarningBox(Filled(14091, ours, theirs).c_str(), 14091, 14092);
            TransferTrace("%s Exception Thrown - Drive Mismatch.", P.c_str());
            throw CDisconnectException2();
        }

        // D8: the project's revisions; a secured project is refused.
        show("Verifying Registry...");
        RevEnum appRev = REV_0;
        unsigned short appQuadrel = 0;
        m_pRegistry->GetInterfaceRev(appRev, appQuadrel);
        // The refusal is shown here because the exception that follows is built without a message.
        if (m_secureMode) {
            plat::MessageBox(_SecureRefusal(), {}, MB_OK | MB_ICONWARNING);
            throw CDisconnectException2();
        }

        // D9: the drive's identity and registry type.
        DevInfo info;
        if (!GetDeviceInfo(addresses.front(), info)) throw NoAnswerAt(addresses.front(), P.c_str());
        // Needs bit 1 of the option-2 id and bit 0 of the option-3 id together: ids 3 and 1 give
        // TRUE, ids 1 and 1 give FALSE.
        const BOOL deviceNet = (info.GetOption2ID() & 0x02) && (info.GetOption3ID() & 0x01);
        const RegTypeEnum devType = _DeviceRegistryType(info);
        // Keeps the online status from before the checks so that it can be put back after them; a
        // value that does not yield a number is put back as 0.
        TqlVariant saved;
        m_pRegistry->GetAttribute(kMappedOnlineStatus, ATTR_cvxValue, saved);
        if (IsConnected()) m_pRegistry->SetOnlineStatus(1);
        TransferTrace("%sFYI: (Quadrel IRev)Revision from Modbus address(39992) = %d", P.c_str(), quadrel);

        // D10: revisions this program handles; the drive disabled.
        if (_IsLessThanIRev26(quadrel)) {
            // When the hook returns false the download ends as a user abort; otherwise the
            // exception carries the text with the drive's revision.
            if (!_ShowsOldRevision()) throw UserAbort{};
            char problem[160];
            std::snprintf(problem, sizeof problem, "The device revision is not supported by this software (IRev(%d) < REV26.)",
                          quadrel);
            throw CDisconnectException3(problem, P.c_str(), "Call your vendor");
        }
        WORD devRev = GetRegRev(quadrel);
        // 0xFFFF marks a quadrel that has no registry revision. With the user's consent the
        // registry is treated as revision 36, while the quadrel itself is passed on unchanged to
        // the comparison and the conversion below.
        if (devRev == 0xFFFF) {
            TransferTrace("%s the drive's revision (quadrel %d) is newer than this program knows", P.c_str(), quadrel);
            if (!AcceptUnknownRevision(quadrel)) throw UserAbort{};
            devRev = kNewestRegistryRevision;
        }
        if (IsConnected()) m_pRegistry->SetOnlineStatus(static_cast<int>(IntOr(saved, 0)));
        // Comes before the conversion, so an enabled drive stops the download while the project is
        // still as the user left it. Families whose hook returns false skip the reading
        // altogether.
        if (_ChecksEnableOnDownload() && IsDriveEnabled()) {
            TransferTrace("%s Drive is enabled - stop", P.c_str());
            throw CDisconnectException(14652, 14653);
        }

        // D11: conversion to the drive's revisions and type.
        if (devRev == static_cast<WORD>(appRev) && appQuadrel == quadrel && appType == devType) {
            TransferTrace("%sFYI Registry conversion not required.", P.c_str());
        } else {
            TransferTrace("%s - Registry is converting: revisions %d/%d to %d/%d, type %d to %d", P.c_str(),
                          static_cast<int>(appRev), appQuadrel, devRev, quadrel, static_cast<int>(appType),
                          static_cast<int>(devType));
            if (!_Convert(appType, devType, static_cast<int>(appRev), devRev, appQuadrel, quadrel, P)) throw UserAbort{};
        }

        // D12: the pages' settings into the registry.
        UpdateAllViews(nullptr, kHintRegistryChanging);
        // Only m_pUApp learns the drive's DeviceNet state here; the document's own flags follow
        // after the restart, from the registry type.
        if (m_pUApp) {
            m_pUApp->SetDeviceNetAvailable(deviceNet);
            m_pUApp->SetProfibusAvailable(FALSE);
            m_pUApp->SetEthernetAvailable(FALSE);
        }
        UpdateAllViews(nullptr, kHintRegistryChanged);
        // Has to follow the conversion and precede the transfer, since the registry is what gets
        // sent: settings written earlier would go into the registry before its rebuild, and later
        // ones would miss the drive.
        _SendPagesToRegistry(false);

        // D13: the registry to the drive.
        if (!IsConnected() && (!m_pStream || m_pStream->OpenStream() != 0)) _ThrowTransferFailure(true);
        m_pRegistry->SetOnlineStatus(1);
        if (m_pUApp) m_pUApp->PreDownload();
        // Read once, so that switching the trace on and off follows the same answer.
        const BOOL tracing = CDefaults().GetTraceOption();
        if (tracing) m_pRegistry->SetTracing(1, "Download.log");
        show("Downloading...");
        const HRESULT sent = m_pRegistry->Download(progress.get());
        if (tracing) m_pRegistry->SetTracing(0, "");
        // A download refused for want of registers, or cancelled, has said
        // so itself: the line was not lost.
        if (sent == CoRegistry::E_REG_UNMAPPED || sent == E_ABORT) throw CDisconnectException2();
        // E_ABORT is a failing code too, so the test above has to come first, or a cancelled
        // download would be reported as a transfer failure.
        if (FAILED(sent)) {
            TransferTrace("%sException Thrown - Download failed", P.c_str());
            _ThrowTransferFailure(true);
        }
        show(LoadMessageString(14371));
        UpdateAllViews(nullptr, 0);

        // D14: the drive restarts with the project and is reached again.
        if (!IsConnected()) _ThrowTransferFailure(true);
        BOOL rebooted = FALSE;
        {
            // The inner braces end the quiet scope before the outcome is judged, so a failed
            // restart is handled with go-offline requests allowed again.
            QuietRestart quiet(m_pRegistry);
            rebooted = Reboot();
        }
        if (!rebooted || !IsConnected()) {
            m_pRegistry->SetOnlineStatus(0);
            tqlTraceDlg::PostMsg("%s Error, Reboot did not reconnect", P.c_str());
            throw CDisconnectException2();
        }
        show(LoadMessageString(14343));
        RegTypeEnum now = REG_INVALID;
        m_pRegistry->GetCurrentRegistryType(now);
        m_regType = now;
        // Replaces the DeviceNet flag that m_pUApp got from the option ids in D12: from here on
        // the registry type decides.
        _FlagsFromType(static_cast<int>(now));
        m_pRegistry->SetOnlineStatus(1);
        if (m_pUApp) {
            m_pUApp->DeviceRestarted();
            m_pUApp->SetOptionIDs(info.GetOption2ID(), info.GetOption3ID());
        }
        show(LoadMessageString(14344));
        UpdateAllViews(nullptr, 0);
        UpdateDocumentResources();
        result = TRUE;
    });

    return _EndDownload(result, progress, polling, P.c_str());
}

// Opens the given project in this document and writes it into the drives the user picks from the
// family's list. If the file does not open or nothing is picked, no drive is written. The document
// is closed at the end in each of these cases.
void RegisterMappedDoc::SecureDownload(std::string path) {
    const std::string source = _Prefix("SecureDownload");
    // The secure mode holds from the first step to the last, on every way out.
    struct SecureScope {
        BOOL& mode;
        explicit SecureScope(BOOL& m) : mode(m) { mode = TRUE; }
        ~SecureScope() { mode = FALSE; }
    };
    {
        SecureScope secure(m_secureMode);
        if (m_pUApp) m_pUApp->SetModeSecure(1);
        SetTitle("Secure Download");
        ProxyDisconnect();
        DestroyProxy();
        // A file that does not open is reported by the open; nothing of the
        // new document's own project reaches a drive.
        if (m_pRegistry && _OpenFile(path.c_str())) {
            // Set a second time because opening the file can give the document a title of its own.
            SetTitle("Secure Download");
            std::vector<std::unique_ptr<DevInfo>> supported;
            _FamilySupportedDevs(&supported);
            ChosenDevices chosen;
            if (CmpFamilyDoc::SelectSecureDevices(supported, chosen)) {
                // The test passed along below holds for drives whose option-1 id equals the
                // document's, which is 1 for OvmDoc.
                StatusWnd window(LoadMessageString(14334), GetSafeOwner(nullptr), 0);
                // Each drive is addressed by the project's own address item.
                _DownloadIntoChosen(
                    chosen, [this](const DevInfo& d) { return d.GetOption1ID() == GetOption1ID(); }, source.c_str());
                window.DestroyWindow();
            }
        }
    }
    // Closing stays last and outside the block: SecureScope writes to m_secureMode through a
    // reference, and a document of the MFC kind may delete itself on closing.
    OnCloseDocument();
}

// Reads the drive at the first address into the registry. The caller owns the progress window and
// must supply at least one address; an empty list returns FALSE before the path is touched. With
// refreshViews FALSE no view hint is sent from here, and the flag is passed on to
// _AfterDeviceValues.
BOOL RegisterMappedDoc::Upload(StatusWnd& progress, const CDWordArray& addresses, BOOL refreshViews) {
    const std::string P = _Prefix("Upload");
    if (!m_pRegistry || addresses.empty()) return FALSE;
    // U1: the path, handed over by the caller.
    const KeptPath kept = _KeepPath();
    _TakeUploadPath(addresses);

    // U2: unsaved changes are lost only with the user's consent; answered
    // No, the project keeps the path it had.
    if (IsModified() && YesNoBox(14188) != IDYES) {
        _RestorePath(kept);
        return FALSE;
    }
    TransferScope transfer(*this);
    if (!transfer.Acquired()) return FALSE;
    // Forgets the fault of an earlier transfer. U8 judges the upload by the last recorded fault,
    // so an old one left here could fail a good upload.
    if (m_pStream) m_pStream->ClearLinkFailure();
    BOOL result = FALSE;
    std::unique_ptr<PollingSuspension> polling;
    const auto show = [&](const std::string& text) { progress.SetMessage(text); };

    _RunProtected(P.c_str(), [&] {
        // U3: connected, polling held off, the line quiet.
        show(LoadMessageString(14392));
        if (!IsConnected() && (!m_pStream || m_pStream->OpenStream() != 0)) throw CDisconnectException(14150, 14151);
        // Polling is held off before the wait for an idle stream; the other way round, new polls
        // could keep the line busy.
        polling = std::make_unique<PollingSuspension>(m_pRegistry, "Upload");
        if (!_WaitForIdleStream(&progress)) _ThrowTransferFailure(false);

        // U4: revisions and type of the drive.
        show(LoadMessageString(14393));
        WORD base = 0, option = 0;
        if (!GetDeviceRevision(base, option, addresses)) {
            // One drive has no revision to differ from: it did not answer.
            if (addresses.size() == 1) throw NoAnswerAt(addresses.front(), P.c_str());
            throw CDisconnectException(14054, 14055);
        }
        const WORD quadrel = _QuadrelRevision(base, option);
        show(LoadMessageString(14394));
        if (!IsConnected()) _ThrowTransferFailure(false);
        DWORD code = 0;
        if (!GetDriveTypeA(code, addresses)) throw CDisconnectException(14056, 14057);
        if (!_IsFamilySubgroup(::GetSubgroup(code)) || !_UploadDriveMatches(code)) {
            std::string ours, theirs;
            GetDeviceTypeString(m_driveType, ours, 0);
            GetDeviceTypeString(code, theirs, 0);
            WarningBox(Filled(14091, ours, theirs).c_str(), 14091, 14092);
            throw CDisconnectException2();
        }

        // U5: revisions this program handles.
        if (!IsConnected()) _ThrowTransferFailure(false);
        if (refreshViews) UpdateAllViews(nullptr, kHintRegistryChanging);
        RevEnum appRev = REV_0;
        unsigned short appQuadrel = 0;
        m_pRegistry->GetInterfaceRev(appRev, appQuadrel);
        // Unlike Download, this leaves no more than a trace entry before it aborts.
        if (_IsLessThanIRev26(quadrel)) {
            TransferTrace("%s Failed to upload because IRev(%d) < REV26.", P.c_str(), quadrel);
            throw UserAbort{};
        }
        WORD devRev = GetRegRev(quadrel);
        if (devRev == 0xFFFF) {
            if (!AcceptUnknownRevision(quadrel)) throw UserAbort{};
            devRev = kNewestRegistryRevision;
        }
        RegTypeEnum appType = REG_INVALID;
        m_pRegistry->GetCurrentRegistryType(appType);

        // U6: the registry at the drive's revision and type.
        DevInfo info;
        if (!GetDeviceInfo(addresses.front(), info)) throw NoAnswerAt(addresses.front(), P.c_str());
        const RegTypeEnum devType = _DeviceRegistryType(info);
        // The quadrel is not compared here, unlike in Download: revision 36 and type 18 on both
        // sides with quadrel 40 against 41 keep the registry as it is.
        if (devRev != static_cast<WORD>(appRev) || devType != appType) {
            show("Reloading Registry...");
            const HRESULT rebuilt = m_pRegistry->Recreate(devType, static_cast<RevEnum>(devRev), quadrel, 1);
            if (refreshViews) UpdateAllViews(nullptr, kHintRegistryChanged);
            if (FAILED(rebuilt)) throw CDisconnectException(14184, 14185);
        }

        // U7: the project takes the drive's address.
        if (!_SetAddress(addresses.front())) throw CDisconnectException(14184, 14185);
        if (!IsConnected() && (!m_pStream || m_pStream->OpenStream() != 0)) _ThrowTransferFailure(false);
        m_pRegistry->SetOnlineStatus(1);
        const BOOL tracing = CDefaults().GetTraceOption();
        if (tracing) m_pRegistry->SetTracing(1, "Upload.log");

        // U8: the drive's configuration into the registry.
        show("Uploading from drive...");
        const HRESULT read = m_pRegistry->Upload(&progress, ::GetProductID(code));
        if (tracing) m_pRegistry->SetTracing(0, "");
        // 1 is not a failing HRESULT, so the FAILED test below would let it pass as a success.
        if (read == 1) {
            WarningBox(14446, 14447);
            if (refreshViews) {
                show("Restoring the view ...");
                UpdateAllViews(nullptr, kHintRegistryChanged);
            }
            throw CDisconnectException2();
        }
        // An upload refused for want of registers has named them.
        if (read == CoRegistry::E_REG_UNMAPPED || read == E_ABORT) throw CDisconnectException2();
        if (FAILED(read)) _ThrowTransferFailure(false);
        // A value the drive refused or answered wrongly was not read: the
        // project does not hold what the drive holds.
        const CTransportLayer::StreamFault fault =
            m_pStream ? m_pStream->LastLinkFailure().fault : CTransportLayer::StreamFault::None;
        // The read can return success although single values were refused, so the recorded fault
        // is examined as well.
        if (fault == CTransportLayer::StreamFault::Refused || fault == CTransportLayer::StreamFault::WrongAnswer)
            _ThrowTransferFailure(false);

        // U9: the fieldbus the drive uses.
        TqlVariant tableSize;
        const bool tableUsed = m_pRegistry->GetAttribute(kMappedDnTableSize, ATTR_cvxValue, tableSize) == S_OK &&
                               IntOr(tableSize, 0) != 0;
        // Either sign is enough: option ids 2 and 0 fail the bit test, but a table size of 4 still
        // gives TRUE.
        const BOOL deviceNet = ((GetOption2ID(addresses) & 0x02) && (GetOption3ID(addresses) & 0x01)) || tableUsed;
        m_deviceNetAvailable = deviceNet;
        m_profibusAvailable = FALSE;
        if (m_pUApp) {
            m_pUApp->SetDeviceNetAvailable(deviceNet);
            m_pUApp->SetProfibusAvailable(FALSE);
        }
        // Polling resumes before PostUpload runs, since the reading from the drive is complete.
        polling.reset();
        if (m_pUApp) {
            m_pUApp->PostUpload(m_pRegistry);
            m_pUApp->SetOptionIDs(static_cast<WORD>(GetOption2ID(addresses)), static_cast<WORD>(GetOption3ID(addresses)));
        }

        // U10: over TCP the project keeps the drive's IP address.
        if (m_pathState == 2) {
            const std::string ip = m_ipPath.substr(0, m_ipPath.find('='));
            BYTE a = 0, b = 0, c = 0, d = 0;
            ScanRangeDlg::StringAddressToByte(ip.c_str(), a, b, c, d);
            // Packs the four bytes with the first one highest: 1, 2, 3, 4 become 0x01020304 =
            // 16909060. The casts to DWORD keep a first byte of 128 or more from shifting into the
            // sign bit of an int.
            TqlVariant value(static_cast<long>(static_cast<DWORD>(a) << 24 | static_cast<DWORD>(b) << 16 |
                                               static_cast<DWORD>(c) << 8 | d));
            m_pRegistry->SetAttribute(kMappedIpAddress, ATTR_cvxValue, value);
        }
        result = TRUE;
    });

    // Reached after a failure too, because the registry may already have been rebuilt. If the type
    // cannot be read, m_regType keeps its old value. The flags are then set from the type and
    // replace those of U9.
    RegTypeEnum now = REG_INVALID;
    if (m_pRegistry->GetCurrentRegistryType(now) == S_OK) m_regType = now;
    _FlagsFromType(static_cast<int>(m_regType));
    // A failed or partial upload leaves the project marked: it no longer
    // holds what was there, nor what the drive holds.
    _AfterDeviceValues(refreshViews, result);
    // Releases polling when a throw skipped the reset in U9; after a successful upload the pointer
    // is already empty and this does nothing.
    polling.reset();
    return result;
}
