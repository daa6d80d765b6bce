// ZentarBaseDoc: the upload of a device's configuration into the document.
#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIds.h"
#include "platform/gui/AppMainWidget.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "platform/profile.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/NoAnswer.h"
#include "zentar/PollingSuspension.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/cBaseStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// An address is a list of ids closed by 0, so its length is not passed along. The closing 0 must
// stay when a list is edited.
RegistryIdType kUploadIpAddress[] = {0x506F, 0x5164, 0x2250, 0};
RegistryIdType kSubnetMask[] = {0x506F, 0x5164, 0x2251, 0};
RegistryIdType kGateway[] = {0x506F, 0x5164, 0x2252, 0};
RegistryIdType kUploadPreventUpload[] = {0x5022, 0x2192, 0};
RegistryIdType kUploadSysProgramTableSize[] = {0x5012, 0x2015, 0};
RegistryIdType kDnTableSize[] = {0x502E, 0x5030, 0x2015, 0};
RegistryIdType kPbBaudRate[] = {0x503B, 0x5150, 0x202C, 0};

constexpr const char* kUploadTrace = "[ZentarBaseDoc::Upload]";


// The numbers are registry types as kRevKeySuffix orders them: KOR3E, KOR4E, VYXP, VYXPDN and
// VYXPPB. A new Ethernet type has to be added here, or OnUpload will not offer the address stored
// in its project.
bool UploadIsEthernetType(RegTypeEnum t) {
    const int v = static_cast<int>(t);
    return v == 8 || v == 9 || v == 16 || v == 17 || v == 20;
}

// A failed read counts as 0, so the option tests in Upload take a value the registry does not have
// as an option that is absent.
int ValueOf(IRegistry* r, RegistryIdType* at) {
    TqlVariant v;
    return r->GetAttribute(at, ATTR_cvxValue, v) == S_OK ? static_cast<int>(IntOr(v, 0)) : 0;
}

}  // namespace

// Settles how the drive is reached, then leaves the transfer to Upload. The scope is taken before
// anything else, so a command that comes while another transfer runs returns without a message.
void ZentarBaseDoc::OnUpload() {
    TransferScope transfer(*this);
    if (!transfer.Acquired()) return;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnUpload] - Starting upload");
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty()) {
        WarningBox(14142, 14143);
        return;
    }
    // Declared outside the try block so that the window can be taken down after an exception too.
    // It is still null when the user gives up before the upload begins.
    std::unique_ptr<StatusWnd> progress;
    try {
        std::string ip = "none";
        if (m_batchTestRunning) {
            // A batch test takes path state 1 without going through SetPathState.
            m_scanDeviceType = 0;
            m_pathState = 1;
        } else {
            if (UploadIsEthernetType(m_regType) && m_pRegistry) {
                ip = _AddressOf(kUploadIpAddress);
            } else if (m_pathState == 2 && !m_ipPath.empty()) {
                // A kind that keeps no address of its own is looked for where
                // its TCP path last reached it.
                ip = m_ipPath.substr(0, m_ipPath.find('='));
            }
            char title[96];
            if (MbIsValidUnitId(static_cast<int>(addresses.front())))
                std::snprintf(title, sizeof title, "Upload from Device ID %d", static_cast<int>(addresses.front()));
            else
                std::snprintf(title, sizeof title, "Upload: choose the drive (the project has no Modbus address yet)");
            SetPathState(title, ip, addresses, static_cast<DWORD>(m_scanDeviceType));
        }
        progress = std::make_unique<StatusWnd>(LoadMessageString(14347), AppMainWidget(), 0, 0, 1);
        DevicePath path;
        path.deviceType = m_scanDeviceType;
        path.comPort = m_comPort;
        // The id after '=' is dropped, so "host=3" becomes "host": Upload adds the id of the drive
        // again. In any other state the ip stays empty, which _TakeUploadPath reads as the serial
        // path.
        if (m_pathState == 2) {
            const size_t eq = m_ipPath.find('=');
            path.ip = eq == std::string::npos || eq == 0 ? m_ipPath : m_ipPath.substr(0, eq);
        }
        SetUploadPath(path);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnUpload] - calling ZentarBaseDoc::Upload");
        // The transfer scope of this command covers the upload.
        m_transferring = FALSE;
        // Upload acquires a TransferScope of its own and returns FALSE if it cannot, so the flag
        // must be down during the call. It is raised again because this command has not ended yet.
        const BOOL ok = Upload(*progress, addresses, 1);
        m_transferring = TRUE;
        if (ok) {
            progress->SetMessage(LoadMessageString(14371));
            UpdateAllViews(nullptr, 0);
        }
    } catch (const UserAbort&) {
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnUpload] %s", e.what());
    }
    // Reached after a success, a FALSE result or a caught exception alike: this trace line says
    // that the command ended, not that values arrived.
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::OnUpload] - Upload complete");
    if (progress) progress->DestroyWindow();
}

// Takes what _TakeUploadPath is about to overwrite, so that _RestorePath can undo it. The stream's
// settings are kept only if there is a stream.
ZentarBaseDoc::KeptPath ZentarBaseDoc::_KeepPath() const {
    KeptPath kept;
    kept.state = m_pathState;
    kept.scanDeviceType = m_scanDeviceType;
    kept.comPort = m_comPort;
    kept.ipPath = m_ipPath;
    if (m_pStream) kept.open = m_pStream->m_open;
    return kept;
}

void ZentarBaseDoc::_RestorePath(const KeptPath& kept) {
    m_pathState = kept.state;
    m_scanDeviceType = kept.scanDeviceType;
    m_comPort = kept.comPort;
    m_ipPath = kept.ipPath;
    // Without settings kept from a stream, the present ones stay as they are.
    if (m_pStream && kept.open) m_pStream->m_open = *kept.open;
}

// Turns the requested path into the document's path state and the stream's settings. The address
// list must not be empty, as its first entry becomes the device id; Upload checks this before the
// call.
void ZentarBaseDoc::_TakeUploadPath(const CDWordArray& addresses) {
    // The path comes in memory from the caller and is used once. A caller
    // that has no document yet (Upload All creates it) still hands it over
    // through the settings, which are cleared again at once.
    DevicePath path;
    if (m_uploadPath) {
        path = *m_uploadPath;
        m_uploadPath.reset();
    } else {
        std::string ini;
        GetINIFileName(ini);
        // The text is cut below at '=' or after 20 characters, whichever comes first. Without '='
        // find gives npos, and the minimum is then 20.
        GetPrivateProfileCString("TCP", "IP", "", path.ip, ini.c_str());
        // The address alone: an id written after it is the project's own.
        path.ip = path.ip.substr(0, std::min<size_t>(path.ip.find('='), 20));
        path.deviceType = GetPrivateProfileLong("TCP", "DeviceType", 0, ini.c_str());
        // Clearing keeps a later upload from taking this path by mistake. A setting that is
        // already empty is not written again.
        if (path.deviceType != 0) WritePrivateProfileInt("TCP", "DeviceType", 0, ini.c_str());
        if (!path.ip.empty()) WritePrivateProfileString("TCP", "IP", "", ini.c_str());
    }
    // Device type 0 means that none was given: the document keeps the one it has.
    if (path.deviceType != 0) m_scanDeviceType = path.deviceType;
    if (path.ip.empty()) {
        m_pathState = 1;
        if (m_pStream) {
            // The defaults are loaded before the caller's port is applied, as the other order
            // would overwrite it. A negative port means no choice, and the default stays.
            m_pStream->m_open.deviceId = static_cast<WORD>(addresses.front());
            m_pStream->LoadDefaultPort();
            m_pStream->LoadDefaultBaudRate();
            if (path.comPort >= 0) m_pStream->m_open.comPort = static_cast<WORD>(path.comPort);
            m_pStream->m_open.method &= ~0xFFu;
            // Copied back from the stream so that the document holds the port in use, be it the
            // default or the caller's.
            m_comPort = m_pStream->m_open.comPort;
        }
    } else {
        m_pathState = 2;
        char text[128];
        // The host and the first device id are joined, as in "host=3". Code that needs the host
        // alone cuts the text at '='.
        std::snprintf(text, sizeof text, "%s=%d", path.ip.c_str(), static_cast<int>(addresses.front()));
        m_ipPath = text;
        if (m_pStream) m_pStream->SetTcpPath(m_ipPath.c_str());
    }
}

// Brings views, calculations and change marks in line with the values just read. The marks are
// cleared after the calculations, so that what those set does not count as a user's change. When
// same is false the marks stay.
void ZentarBaseDoc::_AfterDeviceValues(bool views, bool same) {
    if (views) {
        UpdateAllViews(nullptr, kHintRegistryChanged);
        UpdateDocumentResources();
    }
    m_pRegistry->InvokeAllCalcs();
    if (same) {
        m_pRegistry->SetTargetModified(0);
        if (m_pUApp) m_pUApp->ClearModified();
    }
}

// Runs the whole upload as a chain of checks inside _RunProtected. A step that fails throws, so
// result becomes TRUE only after the last step, and the closing work below runs with FALSE
// otherwise. CDisconnectException carries the ids of a message still to be shown, while
// CDisconnectException2 is thrown where the user has already been told.
BOOL ZentarBaseDoc::Upload(StatusWnd& progress, const CDWordArray& addresses, BOOL restoreViews) {
    if (!m_pRegistry || addresses.empty()) return FALSE;
    const KeptPath kept = _KeepPath();
    // Taken before the question below, so a path handed over for this upload is used up even if
    // the user answers No.
    _TakeUploadPath(addresses);
    BOOL result = FALSE;
    TransferTrace("%s - enter", kUploadTrace);
    // Answered No, nothing happens: the project keeps the path it had.
    if (IsModified() && YesNoBox(14188) != IDYES) {
        _RestorePath(kept);
        return FALSE;
    }
    TransferScope transfer(*this);
    if (!transfer.Acquired()) return FALSE;
    if (m_pStream) m_pStream->ClearLinkFailure();
    // This and the tracing flag live outside the protected block because the code after it must
    // release them when a step throws.
    std::unique_ptr<PollingSuspension> polling;
    bool tracing = false;
    const auto show = [&](const std::string& text) { progress.SetMessage(text); };

    _RunProtected(kUploadTrace, [&] {
        TransferTrace("%s - Checking connection", kUploadTrace);
        show(LoadMessageString(14392));
        // A connection that is already open is used as it is, otherwise the stream is opened
        // first. Polling is suspended on both ways, so that it does not mix with the transfer.
        if (IsConnected()) {
            polling = std::make_unique<PollingSuspension>(m_pRegistry, "Upload");
        } else if (!m_pStream || m_pStream->OpenStream() != 0) {
            TransferTrace("%s Exception thrown - could not connect to device.", kUploadTrace);
            throw CDisconnectException(14150, 14151);
        } else {
            polling = std::make_unique<PollingSuspension>(m_pRegistry, "Upload");
        }
        if (!_WaitForIdleStream(&progress)) _ThrowTransferFailure(false);

        TransferTrace("%s - Checking device interface rev", kUploadTrace);
        show(LoadMessageString(14393));
        WORD B = 0, M = 0;
        if (!GetDeviceRevision(B, M, addresses)) {
            TransferTrace("%s Exception thrown - Of %d devices, not all are the same interface revision", kUploadTrace,
                  static_cast<int>(addresses.size()));
            // One drive has no revision to differ from: it did not answer.
            if (addresses.size() == 1) throw NoAnswerAt(addresses.front(), "Upload");
            throw CDisconnectException(14054, 14055);
        }
        TransferTrace("%s - Checking device type", kUploadTrace);
        show(LoadMessageString(14394));
        // The link can drop between two steps, so it is tested again before the next question is
        // put to the drive.
        if (!IsConnected()) {
            TransferTrace("%s Exception thrown - device not connected", kUploadTrace);
            _ThrowTransferFailure(false);
        }
        DWORD code = 0;
        if (!GetDriveTypeA(code, addresses)) {
            TransferTrace("%s Exception thrown - drive type not found", kUploadTrace);
            throw CDisconnectException(14056, 14057);
        }
        TransferTrace("%s - Checking for device type match", kUploadTrace);
        const WORD subgroup = ::GetSubgroup(code), option1 = ::GetOption1ID(code);
        const bool kind = subgroup == 1 || subgroup == 3 || subgroup == 4 || subgroup == 5;
        // The device must be of a listed subgroup, and its option must equal the low byte of the
        // project's drive type or of the alternative one, or have a counterpart. With m_driveType
        // 0x10305 a device with option 5 passes. Subgroup 2 is refused here although
        // _GetRegTypeEnum knows it.
        if (!kind || !(option1 == (m_driveType & 0xFF) || option1 == (m_altDriveType & 0xFF) || GetMatchingOption1ID(option1) != 0)) {
            std::string a, d;
            GetDeviceTypeString(m_driveType, a, 0, 0);
            GetDeviceTypeString(code, d, 0, 0);
            std::string text = LoadMessageString(14091);
            // %1 is the project's device type and %2 the connected one. A text without a marker is
            // shown unchanged.
            if (size_t p = text.find("%1"); p != std::string::npos) text.replace(p, 2, a);
            if (size_t p = text.find("%2"); p != std::string::npos) text.replace(p, 2, d);
            WarningBox(text.c_str(), 14091, 14092);
            throw CDisconnectException2();
        }
        if (!IsConnected()) _ThrowTransferFailure(false);
        // The views must hear of the change before Recreate can replace what they show.
        // _AfterDeviceValues sends the closing hint under the same flag, after a failure as well.
        if (restoreViews) UpdateAllViews(nullptr, kHintRegistryChanging);

        RevEnum appM = REV_0;
        unsigned short appB = 0;
        // What the upload reads next travels with the revision reads, as
        // reads change nothing on the drive: the secure flag, which decides
        // below whether the upload goes on, and the sizes of the program
        // tables, which the registry's upload takes instead of asking again.
        // Both count only as answers on this same connection.
        std::vector<CoRegistry::DirectRead> riders(1);
        // The secure flag has to stay first: the code below reads it from riders[0] and takes
        // everything from index 1 on as table sizes.
        riders[0].address = {kUploadPreventUpload[0], kUploadPreventUpload[1], 0, 0, 0};
        // The table sizes are asked for only when the registry in use is the document's own, since
        // m_registry is the one that supplies and later consumes them.
        if (m_pRegistry == m_registry.GetRegistryInterface()) {
            const std::vector<CoRegistry::DirectRead> sizes = m_registry.UploadTableSizeReads();
            riders.insert(riders.end(), sizes.begin(), sizes.end());
        }
        // An empty text means that the revision is accepted. The call also fills appM and appB,
        // which are compared with the device's revision below, and the results of the riders.
        if (const std::string refused = _CheckDeviceRevision(kUploadTrace, M, appM, appB, &riders); !refused.empty()) {
            TransferTrace("%s%s", kUploadTrace, refused.c_str());
            plat::MessageBox(refused, {}, MB_OK | MB_ICONWARNING);
            _ThrowTransferFailure(false);
        }
        TransferTrace("%s - Attach registry to stream", kUploadTrace);
        // The registry is taken offline before it may be rebuilt, and goes online again once the
        // connection is certain.
        if (IsConnected()) m_pRegistry->SetOnlineStatus(0);
        const WORD o2 = static_cast<WORD>(GetOption2ID(addresses)), o3 = static_cast<WORD>(GetOption3ID(addresses));
        const RegTypeEnum devType = GetRegistryType(o2, o3);
        // One difference in M, B or registry type is enough to rebuild. A device with equal
        // revisions but type 8 still converts a project of type 3, because the values must land in
        // a registry of the device's own layout.
        if (M != static_cast<int>(appM) || B != appB || devType != m_regType) {
            show("Reloading Registry...");
            TransferTrace("%s - Converting the registry", kUploadTrace);
            if (FAILED(m_pRegistry->Recreate(devType, static_cast<RevEnum>(M), B, 1))) _ThrowTransferFailure(false);
        }
        if (!_SetAddress(addresses.front())) _ThrowTransferFailure(false);
        if (IsConnected() != 1) {
            // A new connection: what was read on the old one is asked again.
            riders.clear();
            if (!m_pStream || m_pStream->OpenStream() != 0) _ThrowTransferFailure(false);
        }
        m_pRegistry->SetOnlineStatus(1);
        m_pRegistry->SetOnlineStatus(1);
        // For M up to 5 the flag is not asked for. Above that, a flag that can be read neither
        // with the riders nor directly ends the upload, so an unknown state is not taken as
        // permission.
        if (M > 5) {
            TransferTrace("%s - checking for a secured file", kUploadTrace);
            TqlVariant v;
            if (!riders.empty() && riders[0].result == S_OK)
                v = riders[0].value;
            else if (m_pRegistry->ReadDirect(kUploadPreventUpload, v, static_cast<OnlineValueStorageEnum>(0), 0) != S_OK) {
                TransferTrace("%s - cannot read RID_PreventUpload for REV_5 registry", kUploadTrace);
                _ThrowTransferFailure(false);
            }
            if (IntOr(v, 0) == 1) {
                const char* text = "Caldris Pro cannot upload the current application because it is protected by the author.";
                plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
                TransferTrace("%s%s", kUploadTrace, text);
                throw CDisconnectException2();
            }
            TransferTrace("%s - file not secured", kUploadTrace);
        }
        tracing = CDefaults().GetTraceOption();
        if (tracing) m_pRegistry->SetTracing(1, "Upload.log");
        show("Uploading from drive...");
        TransferTrace("%s - Calling CoRegistry::Upload", kUploadTrace);
        // The sizes are for this upload alone, however it ends.
        struct KeptSizes {
            CoRegistry& reg;
            ~KeptSizes() { reg.KeepTableSizesRead({}); }
        } keptSizes{m_registry};
        // A size of 1 means that only the secure flag was read, and 0 that a new connection
        // emptied the list. In both cases no sizes are handed over.
        if (riders.size() > 1 && m_pRegistry == m_registry.GetRegistryInterface())
            m_registry.KeepTableSizesRead({riders.begin() + 1, riders.end()});
        const HRESULT r = m_pRegistry->Upload(&progress, ::GetProductID(code));
        // Result 1 ends the upload with its own message. The views are restored at once, before
        // the exception leaves the block.
        if (r == 1) {
            WarningBox(14446, 14447);
            if (restoreViews) {
                show("Restoring the view ...");
                UpdateAllViews(nullptr, kHintRegistryChanged);
            }
            throw CDisconnectException2();
        }
        if (r == E_FAIL) {
            // A device still on the line that holds no application had nothing to give.
            TqlVariant tables;
            // The table size tells an empty device from a broken transfer. IntOr falls back to 1
            // here, so a reply without a usable number is not mistaken for an empty table; a size
            // of 0 brings the message below.
            if (IsConnected() && m_pRegistry->IsOnline() == S_OK &&
                m_pRegistry->ReadDirect(kUploadSysProgramTableSize, tables, static_cast<OnlineValueStorageEnum>(0), 0) ==
                    S_OK &&
                IntOr(tables, 1) < 1) {
                TransferTrace("%s - the device holds no application", kUploadTrace);
                plat::MessageBox("The device holds no project to upload: it has no application (its table of system "
                                 "programs is empty).\n\nDownload a project to it first.",
                                 {}, MB_OK | MB_ICONINFORMATION);
                throw CDisconnectException2();
            }
            _ThrowTransferFailure(false);
        }
        TransferTrace("%s - returned from CoRegistry::Upload", kUploadTrace);
        if (tracing) m_pRegistry->SetTracing(0, "");
        // Lowered so that the check after the protected block does not switch tracing off a second
        // time.
        tracing = false;

        TransferTrace("%s - Check the devicenet options", kUploadTrace);
        // Must follow the upload, since the second test looks at uploaded values. With o2 0x02 and
        // o3 0x01 the option bits suffice; with o3 0 a table size other than 0 still makes
        // DeviceNet available.
        const BOOL DN = ((o2 & 0x02) && (o3 & 0x01)) || ValueOf(m_pRegistry, kDnTableSize) != 0;
        if (m_pUApp) m_pUApp->SetDeviceNetAvailable(DN);
        m_deviceNetAvailable = DN;
        TransferTrace("%s - Check the Profibus options", kUploadTrace);
        // The same scheme for Profibus: both option bits, or a baud rate other than 0.
        const BOOL PB = ((o2 & 0x04) && (o3 & 0x02)) || ValueOf(m_pRegistry, kPbBaudRate) != 0;
        if (m_pUApp) m_pUApp->SetProfibusAvailable(PB);
        m_profibusAvailable = PB;
        m_ethernetAvailable = ((o2 & 0x10) && (o3 & 0x04)) || _AddressOf(kUploadIpAddress) != "0.0.0.0";
        if (m_pUApp) m_pUApp->SetEthernetAvailable(m_ethernetAvailable);
        // On success polling may resume before the application takes over the values. After a
        // failure the pointer is still set, and the reset near the end releases it.
        polling.reset();
        if (m_pUApp) {
            m_pUApp->PostUpload(m_pRegistry);
            m_pUApp->SetOptionIDs(o2, o3);
        }
        if (m_pathState == 2) {
            // The project keeps the address it was uploaded from.
            _StoreAddress(kUploadIpAddress, m_ipPath.substr(0, m_ipPath.find('=')));
        }
        result = TRUE;
    });
    // Still set only when a step threw after tracing began: the log is closed here then.
    if (tracing) m_pRegistry->SetTracing(0, "");

    _SetFieldbusFromRegistryType();
    if (m_ethernetAvailable && IsConnected()) {
        TqlVariant v;
        // The results are not checked: a failed read of one of these three addresses does not
        // change the outcome of the upload.
        for (RegistryIdType* at : {kUploadIpAddress, kSubnetMask, kGateway})
            m_pRegistry->ReadDirect(at, v, static_cast<OnlineValueStorageEnum>(0), 0);
    }
    // A failed upload may have left part of the device's values in the
    // project: it stays a change to be saved or discarded by the user.
    _AfterDeviceValues(restoreViews, result);
    // After a failure, polling stays suspended until the views and calculations have settled.
    polling.reset();
    TransferTrace("%s - exit", kUploadTrace);
    return result;
}
