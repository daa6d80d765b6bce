// ZentarBaseDoc: going online with the device (reconnect), going offline,
// and the reboot of the device or devices of the document.
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIds.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/Kor3RebootDlg.h"
#include "zentar/PollingSuspension.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/cBaseStream.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Takes the document online and offline and restarts its drives. ReconnectAction sets the path,
// opens the stream and then checks interface revision, drive type, registry type, application
// revision, protection flag and sequence id in that order; a failed check ends it by an exception.
// OnDisconnect settles unsent changes before DisconnectFromDevice closes the line. OnDeviceReboot
// runs Reboot and uploads afterwards if the drives came back. These paths share the stream, the
// registry's online status and m_pathState, which chooses between serial and TCP, and they suspend
// polling while they use the line.
RegistryIdType kPreventUpload[] = {0x5022, 0x2192, 0};
RegistryIdType kDisconnectSequenceId[] = {0x5022, 0x22E2, 0};  // ProductRevInfo.SequenceID

constexpr const char* kReconnectTrace = "[ZentarBaseDoc::ReconnectAction]";



// Shows a refusal of the reconnect, traces it and ends the reconnect.
[[noreturn]] void Refuse(const std::string& text) {
    // The trace is written before the box opens, so the log has the reason while the user is still
    // reading. The exception that follows carries no text of its own.
    tqlTraceDlg::PostMsg("%s %s", kReconnectTrace, text.c_str());
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
    throw CDisconnectException2();
}

}  // namespace


// m_connecting is TRUE just while the stream opens and is reset after a caught exception as well.
// OpenStream reports success as 0; a caught exception ends as FALSE.
BOOL ZentarBaseDoc::ConnectToDevice(const CDWordArray&) {
    if (!m_pStream) return FALSE;
    m_connecting = TRUE;
    BOOL ok = FALSE;
    try {
        ok = m_pStream->OpenStream() == 0;
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::ConnectToDevice] %s", e.what());
    }
    m_connecting = FALSE;
    return ok;
}

// The order matters: hold back new polls, let a running one finish, set the registry offline, then
// close the stream. Closing first would take the line away from a read still under way. Without a
// registry there is nothing to poll and only the stream is closed.
void ZentarBaseDoc::DisconnectFromDevice(BOOL) {
    if (!m_pRegistry) {
        if (m_pStream) m_pStream->CloseStream();
        return;
    }
    PollingSuspension polling(m_pRegistry, "ZentarBaseDoc::DisconnectFromDevice");
    // A poll in flight ends before the line goes.
    if (m_pRegistry->HasPollFinished() != S_OK) m_pRegistry->WaitForPollToFinish(1000);
    m_pRegistry->SetOnlineStatus(0);
    if (m_pStream) {
        m_pStream->CloseStream();
        // A transport that still counts as connected after the stream has closed is disconnected
        // on its own.
        if (IsConnected() && m_pStream->m_pTransport) m_pStream->m_pTransport->Disconnect();
    }
    CloseWatchWindows();
}

// True lets the disconnect go on, false keeps the project online. The user is asked when an update
// is pending and the sequence ids differ or the drive's cannot be read.
bool ZentarBaseDoc::_SettleUnsentChanges() {
    if (!m_pRegistry || !IsConnected() || m_pRegistry->IsUpdateToRamPending() != S_OK) return true;
    {
        // Only changes that leave the drive holding another application than
        // the project (the project's sequence id stamped anew, the drive's
        // not) are asked about: Reconnect would refuse the drive. Values
        // worked out online keep the stamps equal.
        RevEnum rev = REV_0;
        unsigned short base = 0;
        m_pRegistry->GetInterfaceRev(rev, base);
        int category = 0;
        // Below revision 24 the reconnect does not compare sequence ids either, so no question is
        // needed. Registry categories 3 and 4 leave without one too.
        if (static_cast<int>(rev) < 24 || (m_pRegistry->GetRegistryCategory(category) == S_OK && (category == 3 || category == 4)))
            return true;
        PollingSuspension polling(m_pRegistry, "Disconnect: the drive's sequence id");
        TqlVariant mine, drives;
        m_pRegistry->GetAttribute(kDisconnectSequenceId, ATTR_cvxValue, mine);
        // Ids 41 and 41 leave silently, 42 and 41 lead to the question. A failed read leads there
        // as well, since nothing then shows that the drive matches.
        if (m_pRegistry->ReadDirect(kDisconnectSequenceId, drives, static_cast<OnlineValueStorageEnum>(1), 0) == S_OK &&
            static_cast<uint32_t>(IntOr(mine, 0)) == static_cast<uint32_t>(IntOr(drives, -1)))
            return true;
    }
    // The suspension above ended with its block, so polling is not held back while the box waits
    // or while OnUpdateKor3 runs.
    const int answer = plat::MessageBox(
        "Changes made while online have not been sent to the drive.\n\nYes sends them now (Update Drive).\nNo drops "
        "them: the project takes back the drive's values.\nCancel stays online.",
        {}, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        OnUpdateKor3();
        // What the update could not send keeps the project online, with
        // Update Drive offered again.
        return IsConnected() && m_pRegistry->IsUpdateToRamPending() != S_OK;
    }
    PollingSuspension polling(m_pRegistry, "Dropping the unsent changes");
    if (FAILED(m_registry.DropUnsentChanges())) {
        plat::MessageBox("The drive did not give back its values: the changes are kept and the project stays online.", {},
                         MB_OK | MB_ICONWARNING);
        return false;
    }
    // The registry has just taken back the drive's values, so the views have to be drawn again.
    UpdateAllViews(nullptr, 0);
    return true;
}

// Does nothing during a transfer or when _SettleUnsentChanges returns false.
void ZentarBaseDoc::OnDisconnect() {
    if (m_transferring) return;
    if (!_SettleUnsentChanges()) return;
    _CanCloseOnMotionStop();
    // Held through a pointer because it needs a registry, yet it has to last to the end of the
    // method. It spans DisconnectFromDevice, which takes a suspension of its own inside this one.
    std::unique_ptr<PollingSuspension> polling;
    if (m_pRegistry) {
        polling = std::make_unique<PollingSuspension>(m_pRegistry, "OnDisconnect");
        m_pRegistry->SetOnlineStatus(0);
    }
    DisconnectFromDevice(0);
}

// Needs at least one address and a registry, and returns silently without them or when the
// transfer scope cannot be acquired. Later steps rely on this: they use addresses.front() and
// m_pRegistry without testing again.
void ZentarBaseDoc::ReconnectAction() {
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty() || !m_pRegistry) return;
    TransferTrace("%s - enter", kReconnectTrace);
    TransferScope transfer(*this);
    if (!transfer.Acquired()) return;
    // What going online again derives anew (the calculations run at its end)
    // is no edit of the user's: a project with nothing to save or send
    // before still has nothing after.
    const bool targetModified = m_pRegistry->IsTargetModified() != S_FALSE;
    const bool projectChanged = m_registry.IsProjectChanged();
    // A change made online and never sent: the drive holds the project
    // without it, and a refusal names it as the cause.
    const bool unsent = m_registry.HasUnsentChanges();
    // Declared outside the protected block, so the suspension can outlast it and still cover the
    // steps at the end when the block was left early.
    std::unique_ptr<PollingSuspension> polling;
    // A refusal lets the device go before it is shown: while the user reads
    // why, the project is offline, and the status bar says so.
    const auto Refuse = [this](const std::string& text) {
        // This local Refuse hides the function of the same name, so the refusals in the block
        // below that go through it drop the connection first. It does not return either, as
        // ::Refuse throws.
        DisconnectFromDevice(0);
        ::Refuse(text);
    };
    _RunProtected(kReconnectTrace, [&] {
        // The registry type is put back after the drive type has been worked out, because the
        // comparison with the device's type further down must use the project's own.
        const RegTypeEnum keep = m_regType;
        _SetBaseDocDriveType();
        m_regType = keep;
        const int rt = static_cast<int>(m_regType);
        if (rt >= 1 && rt <= 6) {
            // A value of -1 means no port is noted as active. With 3 noted and m_comPort at 1 the
            // user is told and the attempt ends; equal ports pass. This applies to registry types
            // 1 to 6.
            const int active = GetPrivateProfileLong("Commhub", "ActivePort", -1, GetINIFileName().c_str());
            if (active != -1 && active != m_comPort) {
                char text[128];
                std::snprintf(text, sizeof text, "The communications package for this device is active for COM%d", active);
                plat::MessageBox(text, {}, MB_OK);
                throw UserAbort{};
            }
        }
        // The path has to be in place before the stream is opened, since this call fills in the
        // port or address to open.
        _UseReconnectPath(addresses, ReconnectTitle(addresses.front()).c_str());
        TransferTrace("%s - Checking connection", kReconnectTrace);
        // A connection that is already there is used as it is, without opening the stream again.
        if (!IsConnected()) {
            WritePrivateProfileInt("Serial", "Port", m_comPort, GetINIFileName().c_str());
            if (!m_pStream || m_pStream->OpenStream() != 0) {
                char text[400];
                std::snprintf(text, sizeof text, "Communications Channel reports - %s",
                              m_pStream ? m_pStream->GetLastStatusText().c_str() : "no stream");
                tqlTraceDlg::PostMsg("%s%s", kReconnectTrace, text);
                plat::MessageBox(std::string(text) +
                                     "\n\nPossible Solution:\nPerform download or upload to define the communication configuration.",
                                 {}, MB_OK | MB_ICONWARNING);
                TransferTrace("[ZentarBaseDoc::ReconnectAction] Exception thrown - could not connect to device.");
                throw CDisconnectException2();
            }
        }
        polling = std::make_unique<PollingSuspension>(m_pRegistry, "Reconnect");
        // The checks below send their own reads, so whatever is still running on the line has to
        // finish first.
        if (!_WaitForIdleStream(nullptr)) Refuse("Communications failure, the line did not become idle");

        TransferTrace("%s - Checking device interface rev", kReconnectTrace);
        // B keeps the base revision to the end. M starts as the device's option revision, and
        // _CheckDeviceRevision later replaces it with the revision of the stored application.
        WORD B = 0, M = 0;
        if (!GetDeviceRevision(B, M, addresses)) Refuse("Communications failure, Failed to get the Drive's Interface Revision");
        TransferTrace("%s - Checking device type", kReconnectTrace);
        if (!IsConnected()) Refuse("Communications failure, Lost Connection");
        DWORD code = 0;
        if (!GetDriveTypeA(code, addresses)) Refuse("Communications failure, Failed to get the Drive's Type");
        TransferTrace("%s - Checking for device type match", kReconnectTrace);
        const WORD subgroup = ::GetSubgroup(code);
        const bool kind = subgroup == 1 || subgroup == 3 || subgroup == 4 || subgroup == 5;
        // The mask leaves the product byte out, so subgroup and option 1 id decide: 0x00051203 and
        // 0x00051403 both reduce to 0x00050003 and match. Either project code will do. Subgroup 2
        // is refused even when the codes agree.
        if (!kind || ((code & 0x00FF00FF) != (m_driveType & 0x00FF00FF) && (code & 0x00FF00FF) != (m_altDriveType & 0x00FF00FF))) {
            std::string a, d;
            GetDeviceTypeString(m_driveType, a, 0, GetRegistryOption3ID());
            GetDeviceTypeString(code, d, 0, GetOption3ID(addresses));
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::ReconnectAction] Exception thrown - device not an Kor3/4\n");
            std::string text = LoadMessageString(14091);
            if (size_t p = text.find("%1"); p != std::string::npos) text.replace(p, 2, a);
            if (size_t p = text.find("%2"); p != std::string::npos) text.replace(p, 2, d);
            // This refusal shows a numbered warning instead of going through Refuse, so it has to
            // drop the connection itself before the box opens.
            DisconnectFromDevice(0);
            WarningBox(text.c_str(), 14091, 14092);
            throw CDisconnectException2();
        }
        // The device's type is derived from its option 2 and option 3 ids and must equal the
        // project's exactly; the drive type match above does not cover this.
        const RegTypeEnum devType =
            GetRegistryType(static_cast<WORD>(GetOption2ID(addresses)), static_cast<WORD>(GetOption3ID(addresses)));
        if (devType != m_regType) {
            std::string mine, theirs;
            RegTypeEnum a = m_regType, b = devType;
            m_pRegistry->GetRegistryTypeString(a, mine);
            m_pRegistry->GetRegistryTypeString(b, theirs);
            Refuse("Caldris Pro cannot reconnect the current application\nbecause Caldris's user application Registry type (" + mine +
                   ") does not match the device (" + theirs + ").\n\nPossible Solution:\nPerform download or upload.");
        }
        if (!IsConnected()) Refuse("Lost Connection during reconnect");
        UpdateAllViews(nullptr, kHintRegistryChanging);
        RevEnum appM = REV_0;
        unsigned short appB = 0;
        if (const std::string refused = _CheckDeviceRevision(kReconnectTrace, M, appM, appB); !refused.empty()) Refuse(refused);
        TransferTrace("%s - Attach registry to stream", kReconnectTrace);
        // The revision reads needed the registry online. It goes back to offline so that it is not
        // online with an application whose revision has not been compared yet.
        if (IsConnected()) m_pRegistry->SetOnlineStatus(0);
        // Both parts have to agree: application revision 30 on both sides is still refused when
        // the bases are 1 and 0.
        if (M != static_cast<int>(appM) || B != appB) {
            char text[600];
            std::snprintf(text, sizeof text,
                          "Caldris Pro cannot reconnect the current user application\nbecause Interface Revisions do not match.\nCaldris's "
                          "user application IRev = %d(Base = %d) , Drives user application IRev = %d (Base = %d).\n\nPossible "
                          "Solution:\nPerform download or upload to convert the user application to match the Drive.",
                          static_cast<int>(appM), appB, M, B);
            Refuse(text);
        }
        if (IsConnected() != 1) Refuse("Lost Connection during reconnect.");
        m_pRegistry->SetOnlineStatus(1);
        m_pRegistry->SetOnlineStatus(1);
        // An application of revision 5 or lower is not asked for the flag. From 6 on a failed read
        // is a refusal, so an unknown flag never counts as unprotected.
        if (M > 5) {
            TransferTrace("%s - checking for a secured file", kReconnectTrace);
            TqlVariant v;
            if (m_pRegistry->ReadDirect(kPreventUpload, v, static_cast<OnlineValueStorageEnum>(0), 0) != S_OK)
                Refuse("Cannot read the sercure Mode flag ProductRevInfo.PreventUpload");
            if (IntOr(v, 0) == 1) {
                DisconnectFromDevice(0);
                plat::MessageBox("Caldris Pro cannot reconnect to the current application because it is protected by the author.", {},
                                 MB_OK | MB_ICONWARNING);
                TransferTrace("[ZentarBaseDoc::ReconnectAction] Exception thrown -  PreventUpload set.");
                throw CDisconnectException2();
            }
            TransferTrace("%s - file not secured", kReconnectTrace);
        }
        if (!_ReconnectActionAdditionalTests()) {
            DisconnectFromDevice(0);
            std::string text =
                "Caldris Pro cannot reconnect the current application because it does not match the application "
                "previously downloaded to the drive.\n\nPossible Solution:\nPerform download or upload to resysnchronize "
                "the parameter data.";
            // unsent was noted before anything went online, so it still describes the state the
            // project was left in.
            if (unsent)
                text += "\n\nCause: a change made while online was not sent to the drive (Device > Update Drive) before "
                        "the project went offline.";
            plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
            throw CDisconnectException2();
        }
        // Polling resumes before the user application is handed the registry and the device's
        // option ids.
        polling.reset();
        if (m_pUApp) {
            m_pUApp->PostUpload(m_pRegistry);
            m_pUApp->SetOptionIDs(static_cast<WORD>(GetOption2ID(addresses)), static_cast<WORD>(GetOption3ID(addresses)));
        }
    });
    UpdateAllViews(nullptr, kHintRegistryChanged);
    m_pRegistry->InvokeAllCalcs();
    // This has to follow InvokeAllCalcs, which could set the marks again. A result of
    // IsTargetModified other than S_FALSE, an error included, counted as modified, so the mark
    // then stays.
    if (!targetModified) m_pRegistry->SetTargetModified(0);
    if (!projectChanged) m_registry.ClearProjectChanged();
    // After a complete run the pointer is already empty and this does nothing; otherwise it ends
    // the suspension the block left behind.
    polling.reset();
    TransferTrace("%s - exit", kReconnectTrace);
}

// ---------------------------------------------------------------------------
// Reboot

BOOL ZentarBaseDoc::Reboot() {
    // Works through the addresses one at a time. A drive that does not come back turns the result
    // to FALSE but the next one is still tried, whereas a lost connection throws and leaves the
    // remaining drives untouched.
    CDWordArray addresses;
    if (!_GetAddresses(addresses)) return FALSE;
    TransferTrace("[ZentarBaseDoc::Reboot] Will attempt to reboot %d targets", static_cast<int>(addresses.size()));
    BOOL all = TRUE;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const DWORD a = addresses[i];
        // Written before the stream is opened, because a later drive's connection is opened from
        // this record.
        if (m_pStream) m_pStream->m_open.deviceId = static_cast<WORD>(a);
        // Every device after the first is reached on a connection of its own.
        if (!IsConnected() && i > 0 && m_pStream && m_pStream->OpenStream() == 0) {
            _WaitForIdleStream(nullptr);
            m_pRegistry->SetOnlineStatus(1);
        }
        // The first drive needs a connection that already exists, since the step above opens one
        // only for those after it. For later drives this catches an open that failed.
        if (!IsConnected()) {
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::Reboot] Error: We lost connection");
            throw CDisconnectException3("We lost connection", "[ZentarBaseDoc::Reboot]", "Check your Connections. Try again");
        }
        if (m_pStream && m_pStream->m_pTransport) m_pStream->m_pTransport->SetDeviceId(a);
        TransferTrace("[ZentarBaseDoc::Reboot] Will attempt to reboot Device %d", static_cast<int>(a));
        if (!RebootSingle()) {
            all = FALSE;
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::Reboot] Device %d did not come back", static_cast<int>(a));
        }
        // With three addresses the line is dropped after the first and the second, so the next
        // round opens a new one. The last drive's connection stays for the steps below.
        if (i + 1 < addresses.size()) DisconnectFromDevice(0);
    }
    // With a single address the connection is kept, so that OnDeviceReboot can upload over it.
    // Otherwise the user gets a closing message, worded differently for a broadcast, and the
    // document goes offline.
    if (!IsSingleAddress(addresses)) {
        OkBox(IsBroadcasting(addresses) ? 14135 : 14136);
        DisconnectFromDevice(0);
    }
    return all;
}

BOOL ZentarBaseDoc::RebootSingle() {
    SetQuiet(1);
    if (m_pathState == 2 && m_pStream) {
        const int t = static_cast<int>(m_regType);
        // When the drive is on the line at the address it reports itself, the open record and
        // m_ipPath change to the address held in the registry before the dialog runs. At a
        // different address the path is left alone. This concerns TCP paths and the listed
        // registry types.
        if ((t == 8 || t == 9 || t == 16 || t == 17 || t == 20) && _GetEthernetAddresFromDrive() == m_pStream->m_open.ipAddress) {
            m_pStream->m_open.ipAddress = _GetEthernetAddresFromRegistry();
            m_pStream->m_open.method = StreamOpenRecord::METHOD_TCP;
            m_ipPath = m_pStream->GetPath();
        }
    }
    CWinApp* app = CWinApp::Get();
    Kor3RebootDlg dlg(this, app ? app->GetMainWidget() : nullptr, m_pStream ? m_pStream->m_open.deviceId : 0, m_rebootSeconds,
                      m_rebootDelayMs);
    const int result = dlg.DoModal();
    SetQuiet(0);
    // IDOK alone counts as a completed restart; a cancelled dialog is reported like a drive that
    // did not come back.
    return result == IDOK;
}

BOOL ZentarBaseDoc::_RebootStayingOnline() {
    // The device drops off the line while it restarts: that is no reason to go offline.
    m_pRegistry->SetSuppressGoOffline(1);
    // Reboot can throw, so the suppression is lifted in a destructor. It runs after Reboot has
    // finished, on return and on exception alike; left set, the registry would go on ignoring a
    // line that is really lost.
    struct Release {
        IRegistry* r;
        ~Release() { r->SetSuppressGoOffline(0); }
    } release{m_pRegistry};
    return Reboot();
}

// The inner block limits the polling suspension to the reboot, so it has ended when OnUpload
// starts. A lost connection is shown with its problem and solution and ends the command without an
// upload.
void ZentarBaseDoc::OnDeviceReboot() {
    if (!m_pRegistry) return;
    BOOL rebooted = FALSE;
    {
        PollingSuspension polling(m_pRegistry, "OnDeviceReboot");
        _WaitForIdleStream(nullptr);
        try {
            rebooted = _RebootStayingOnline();
        } catch (const CDisconnectException3& e) {
            char text[800];
            std::snprintf(text, sizeof text, "Communications Error\n\nProblem: %s \n\nSolution: %s", e.m_strProblem.c_str(),
                          e.m_strSolution.c_str());
            plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnDeviceReboot] DisconnectException3 caught- %s.", e.m_strProblem.c_str());
            return;
        }
    }
    // A device that did not come back has nothing to read: the user was told.
    if (!rebooted) {
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::OnDeviceReboot] the reboot did not complete, nothing is uploaded");
        return;
    }
    OnUpload();
}

// A valid id of 5 gives "Reconnect to Device ID 5"; an id outside the Modbus range gives a title
// that asks the user to choose.
std::string ZentarBaseDoc::ReconnectTitle(DWORD first) {
    if (!MbIsValidUnitId(static_cast<int>(first))) return "Reconnect: choose the drive (the project has no Modbus address yet)";
    return "Reconnect to Device ID " + std::to_string(static_cast<int>(first));
}

// Points the stream at the project's communication path for a reconnect;
// a project without one is refused.
void ZentarBaseDoc::_UseReconnectPath(CDWordArray& addresses, const char* title) {
    // State 0 is a project without a path, told to the user; 1 is serial, 2 is TCP, and another
    // value ends the reconnect without a box. The caller must pass at least one address, as the
    // TCP case takes the first.
    switch (m_pathState) {
        case 0:
            plat::MessageBox("The communication configuration has not been defined.\n\nPossible Solution:\nPerform download or upload.",
                             {}, MB_OK | MB_ICONWARNING);
            throw CDisconnectException2();
        case 1:
            WritePrivateProfileInt("Serial", "Port", m_comPort, GetINIFileName().c_str());
            // The stored TCP address is blanked in both cases, so an earlier one does not stay in
            // the settings beside the project's own path.
            WritePrivateProfileString("TCP", "IP", "", GetINIFileName().c_str());
            SetPathState(title, "none", addresses, static_cast<DWORD>(m_scanDeviceType));
            break;
        case 2:
            WritePrivateProfileString("TCP", "IP", "", GetINIFileName().c_str());
            if (m_pStream) {
                m_pStream->SetTcpPath(m_ipPath.c_str());
                m_pStream->m_open.method = StreamOpenRecord::METHOD_TCP;
                m_pStream->m_open.deviceId = static_cast<WORD>(addresses.front());
            }
            break;
        default:
            throw CDisconnectException2();
    }
}
