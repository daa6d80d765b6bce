// ZentarBaseDoc: the download of the project to its device, and the
// protected frame that every device operation of the document runs in.
#include "appframe/MainFrame.h"
#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "corelib/ZentarRevisionInfo.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/AppMainWidget.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/StatusWnd.h"
#include "platform/eventloop.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "netbus/MbDeviceIds.h"
#include "zentar/NoAnswer.h"
#include "zentar/PollingSuspension.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/cBaseStream.h"
#include "zentar/cKor3Stream.h"

#include <chrono>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

RegistryIdType kOnlineStatus[] = {0x5023, 0x2150, 0};
RegistryIdType kModuleInterfaceRev[] = {0x5022, 0x2145, 0};
RegistryIdType kRegistryDatabaseRev[] = {0x5022, 0x2208, 0};
RegistryIdType kDownloadEnableStatus[] = {0x5006, 0x20A8, 0};

constexpr const char* kDownloadTrace = "[ZentarBaseDoc::Download]";

MainFrame* Frame() {
    CWinApp* app = CWinApp::Get();
    return app ? dynamic_cast<MainFrame*>(app->GetMainWidget()) : nullptr;
}

std::string Text(UINT id) { return LoadMessageString(id); }

}  // namespace

BOOL ZentarBaseDoc::_RunProtected(const char* who, const std::function<void()>& steps) {
    try {
        steps();
        return TRUE;
    } catch (const CDisconnectException& e) {
        WarningBox(e.m_nProblemId, e.m_nSolutionId);
    } catch (const CDisconnectException2&) {
    } catch (const CDisconnectException3& e) {
        char text[1200];
        std::snprintf(text, sizeof text, "Disconnecting\n\nProblem: %s \n\nSolution: %s", e.m_strProblem.c_str(),
                      e.m_strSolution.c_str());
        plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
        tqlTraceDlg::PostMsg("%s DisconnectException3 caught - %s", who, e.m_strProblem.c_str());
    } catch (const UserAbort&) {
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsg("%s Exception caught - %s", who, e.what());
    } catch (...) {
        // Any other failure of the framework ends the operation the same way.
        tqlTraceDlg::PostMsg("%s Exception caught", who);
    }
    DisconnectFromDevice(0);
    return FALSE;
}

BOOL ZentarBaseDoc::_WaitForIdleStream(StatusWnd* progress) {
    if (progress) progress->SetMessage("Waiting for comms to be idle.");
    if (!m_pStream) return FALSE;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A poll that runs still sends: wait for its end.
    if (m_pRegistry && m_pRegistry->HasPollFinished() != S_OK) m_pRegistry->WaitForPollToFinish(5000);
    // The stream thread marks itself idle once its queue is empty; a send
    // on another thread leaves the mark clear until the thread wakes, so
    // wake it. A fresh connection purges the line first: its end is the
    // purge event.
    // The answer is what the wait saw: the mark may clear again at once (a
    // purge or a poll's send that was queued), and the caller's own sends
    // queue behind it.
    // A purge asked for and not yet ended (that of a fresh connection) keeps
    // the line busy although the thread may not have taken it yet.
    const auto isIdle = [this] { return m_pStream->m_idle.load() && !m_pStream->IsPurgePending(); };
    m_pStream->NotifyIdle();
    bool idle = isIdle();
    while (!idle && std::chrono::steady_clock::now() < until) {
        m_pStream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 20);
        idle = isIdle();
    }
    if (!idle) tqlTraceDlg::PostMsg("[ZentarBaseDoc::_WaitForIdleStream] the stream is still busy after 5 s");
    return idle ? TRUE : FALSE;
}

int ZentarBaseDoc::_TakeBatchPath(int port, int mode) {
    // Path states: 1 serial, 2 TCP.
    m_comPort = port;
    if (mode >= 0 && mode <= 2) {
        m_pathState = 1;
        if (m_pStream) m_pStream->m_open.comPort = static_cast<WORD>(port);
        WritePrivateProfileInt("Serial", "Port", m_comPort, GetINIFileName().c_str());
        WritePrivateProfileString("TCP", "IP", "", GetINIFileName().c_str());
    } else if (mode == 3) {
        m_pathState = 2;
        std::string batchIp;
        GetPrivateProfileCString("TCP", "BatchIP", "192.168.1.10=1", batchIp, GetINIFileName().c_str());
        batchIp = batchIp.substr(0, 20);
        m_ipPath = batchIp;
        if (m_pStream) m_pStream->SetTcpPath(m_ipPath.c_str());
        const size_t eq = batchIp.find('=');
        WritePrivateProfileString("TCP", "IP", eq == std::string::npos ? "192.168.1.10" : batchIp.substr(0, eq).c_str(),
                                  GetINIFileName().c_str());
    } else {
        m_pathState = 1;
        if (m_pStream) m_pStream->m_open.comPort = static_cast<WORD>(port);
    }
    return mode;
}

void ZentarBaseDoc::OnDownload() { Download(); }

BOOL ZentarBaseDoc::_FileAllowsSecureDownload(const std::string& path) {
    const std::vector<std::string> lines = m_registry.TakeBackValuesOutOfRange();
    if (lines.empty()) return TRUE;
    std::string text = "The secure download was not started: the file " + plat::PathText(path) + " holds " +
                       (lines.size() == 1 ? "a value" : "values") + " outside the parameter's range:";
    for (const std::string& line : lines) text += "\n" + line;
    text += "\n\nNothing was sent to a drive. Open the project, correct it and save it again.";
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
    return FALSE;
}

BOOL ZentarBaseDoc::_RangesAllowDownload() {
    // The pages' values are the registry's: what a page holds was set there
    // through the parameters' limits, or refused.
    return m_registry.RefuseValuesOutOfRange("download", false) == S_OK ? TRUE : FALSE;
}

BOOL ZentarBaseDoc::Download() {
    TransferTrace("%s - Enter", kDownloadTrace);
    TransferScope transfer(*this);
    if (!transfer.Acquired() || !m_pRegistry) return FALSE;
    if (!_RangesAllowDownload()) return FALSE;
    m_downloadFromSaved = !IsProjectModified();
    m_pRegistry->SetSuppressGoOffline(0);
    if (m_pStream) m_pStream->ClearLinkFailure();
    BOOL result = FALSE;
    CDWordArray addresses;
    std::unique_ptr<StatusWnd> progress;
    std::unique_ptr<PollingSuspension> polling;
    const auto show = [&](const std::string& text) {
        if (progress) progress->SetMessage(text);
    };
    // The drive's answers for the registry download's motion and program
    // check, read with the checks, and how many nested event loops this
    // thread had run by then.
    std::vector<CoRegistry::DirectRead> motionCheck;
    unsigned long loopsAtTheChecks = 0;

    _RunProtected(kDownloadTrace, [&] {
        if (!_GetAddresses(addresses) || addresses.empty()) {
            WarningBox(14142, 14143);
            throw UserAbort{};
        }
        // Path.
        MainFrame* frame = m_batchTestRunning ? Frame() : nullptr;
        if (frame && frame->IsBatchTestRunning()) {
            if (m_pStream) m_pStream->m_open.deviceId = static_cast<WORD>(addresses.front());
            _TakeBatchPath(frame->GetBatchCOMPort(), frame->GetBatchCommMode());
        } else {
            char title[96];
            if (MbIsValidUnitId(static_cast<int>(addresses.front())))
                std::snprintf(title, sizeof title, "Download to Device ID %d", static_cast<int>(addresses.front()));
            else
                std::snprintf(title, sizeof title, "Download: choose the drive (the project has no Modbus address yet)");
            // A kind that keeps no address of its own is looked for where its
            // TCP path last reached it, not around the default address.
            std::string ip = _GetEthernetAddresFromRegistry();
            if (ip == CTransportLayer::kDefaultIpAddress && m_pathState == 2 && !m_ipPath.empty())
                ip = m_ipPath.substr(0, m_ipPath.find('='));
            SetPathState(title, ip, addresses, static_cast<DWORD>(m_scanDeviceType));
        }
        _OpenQuietLine(progress, polling, kDownloadTrace);

        // Device checks.
        TransferTrace("%s - Verify drive interface", kDownloadTrace);
        show(Text(14393));
        WORD B = 0, M = 0;
        if (!GetDeviceRevision(B, M, addresses)) {
            TransferTrace("%s Exception thrown - Of %d devices, not all are the same interface revision", kDownloadTrace,
                  static_cast<int>(addresses.size()));
            // One drive has no revision to differ from: it did not answer.
            if (addresses.size() == 1) throw NoAnswerAt(addresses.front(), "Download");
            throw CDisconnectException(14054, 14055);
        }
        TransferTrace("%s - verify device type", kDownloadTrace);
        show(Text(14394));
        if (!IsConnected()) {
            TransferTrace("%s Exception thrown - not connected", kDownloadTrace);
            _ThrowTransferFailure(true);
        }
        TransferTrace("%s - get drive type", kDownloadTrace);
        DWORD code = 0;
        if (!GetDriveTypeA(code, addresses)) {
            TransferTrace("%s Exception thrown - Of %d devices, not all are the same Drive Type", kDownloadTrace, static_cast<int>(addresses.size()));
            throw CDisconnectException(14056, 14057);
        }
        TransferTrace("%s - get registry type", kDownloadTrace);
        RegTypeEnum appType = REG_INVALID;
        if (m_pRegistry->GetCurrentRegistryType(appType) != S_OK || static_cast<int>(appType) < 0) {
            TransferTrace("%sUnable to get Registry Type from registry.", kDownloadTrace);
            throw CDisconnectException(14056, 14057);
        }
        const WORD subgroup = ::GetSubgroup(code);
        if (!(subgroup == 1 || subgroup == 3 || subgroup == 4 || subgroup == 5) || !TestOption1ID(::GetOption1ID(code))) {
            TransferTrace("%s - device not Kor3/4 or Xol4", kDownloadTrace);
            throw CDisconnectException(14056, 14057);
        }
        TransferTrace("%s - validate ProductID", kDownloadTrace);
        unsigned short dt = 0;
        if (FAILED(m_pRegistry->GetDriveType(dt))) {
            TransferTrace("%sException Thrown- Drive type not found in registry.", kDownloadTrace);
            throw CDisconnectException(14056, 14057);
        }
        m_driveType = m_altDriveType = static_cast<DWORD>(dt) << 8;
        m_driveType |= static_cast<DWORD>(GetProductSubGroupFromRegistry()) << 16;
        m_altDriveType |= static_cast<DWORD>(GetProductSubGroupFromRegistry()) << 16;
        const int at = static_cast<int>(appType);
        if (at == 7 || at == 21 || at == 22) {
            m_driveType |= 9;
            m_altDriveType |= 9;
        } else {
            m_driveType |= GetMatchingOption1ID(::GetOption1ID(code));
            m_altDriveType |= GetOption1IDAlternative();
            const bool listed = (at >= 1 && at <= 6) || at == 8 || at == 9;
            if (listed && GetPrivateProfileLong("PreferencesCaldrOperation", "IgnoreDriveType", 0, GetINIFileName().c_str()) != 0)
                code = (code & ~0x00FFFF00u) | (m_driveType & 0x00FFFF00u);
        }
        if (code != m_driveType && code != m_altDriveType) {
            TransferTrace("%s - verify registry matches drive", kDownloadTrace);
            std::string a, d;
            GetDeviceTypeString(m_driveType, a, 0, 0);
            GetDeviceTypeString(code, d, 0, 0);
            if (::GetOption1ID(code) != (m_driveType & 0xFF) && ::GetOption1ID(code) != (m_altDriveType & 0xFF)) {
                std::string oa, od;
                GetOption1IDString(m_driveType, oa);
                GetOption1IDString(code, od);
                a += " " + oa;
                d += " " + od;
            }
            std::string text = Text(14091);
            if (size_t p = text.find("%1"); p != std::string::npos) text.replace(p, 2, a);
            if (size_t p = text.find("%2"); p != std::string::npos) text.replace(p, 2, d);
            WarningBox(text.c_str(), 14091, 14092);
            TransferTrace("%sException Thrown - Drive Mismatch.", kDownloadTrace);
            throw CDisconnectException2();
        }
        TransferTrace("%s - verify the registry", kDownloadTrace);
        show("Verifying Registry...");
        RevEnum appM = REV_0;
        unsigned short appB = 0;
        m_pRegistry->GetInterfaceRev(appM, appB);
        if (m_secureMode == 1 && M < 6) {
            plat::MessageBox("Secure Downloads are not supported by this module.  Please upgrade the module.", {},
                             MB_OK | MB_ICONWARNING);
            throw CDisconnectException2();
        }
        // The identity of the device decides its fieldbus and registry type;
        // a device that cannot say who it is takes nothing.
        DevInfo info;
        if (!GetDeviceInfo(addresses.front(), info)) {
            TransferTrace("%s Exception thrown - the device identity could not be read", kDownloadTrace);
            _ThrowTransferFailure(true);
        }
        const WORD o2 = info.GetOption2ID(), o3 = info.GetOption3ID();
        const BOOL DN = (o2 & 0x02) && (o3 & 0x01);
        const BOOL PB = !DN && (o2 & 0x04) && (o3 & 0x02);
        const BOOL EIP = !DN && !PB && (o2 & 0x10) && (o3 & 0x04);
        m_regType = GetRegistryType(o2, o3);

        // Module revision cross-check.
        {
            TqlVariant saved;
            m_pRegistry->GetAttribute(kOnlineStatus, ATTR_cvxValue, saved);
            if (IsConnected()) m_pRegistry->SetOnlineStatus(1);
            TransferTrace("%sFYI: Kor3/4 (1st IRev)Revision from Modbus address(39990) = %d", kDownloadTrace, M);
            TransferTrace("%s - validate registry revision", kDownloadTrace);
            // The revision reads and the drive's enable status travel in one
            // message: reads change nothing on the drive, the second revision
            // counts only where the first calls for it, as it always did, and
            // the enable status decides below whether the download goes on.
            std::vector<CoRegistry::DirectRead> checks(2);
            checks[0].address = {kModuleInterfaceRev[0], kModuleInterfaceRev[1], 0, 0, 0};
            checks[1].address = {kRegistryDatabaseRev[0], kRegistryDatabaseRev[1], 0, 0, 0};
            if (!m_batchTestRunning && _EnableStatusTravelsWithChecks()) {
                checks.emplace_back();
                checks.back().address = {kDownloadEnableStatus[0], kDownloadEnableStatus[1], 0, 0, 0};
            }
            // So do the reads of the registry download's check for motion and
            // running programs, for a single drive: the check takes them as
            // the drive's answer only when the download follows with nothing
            // run in between that could have waited on the user, on this
            // connection and this registry, and asks again otherwise.
            const size_t motionAt = checks.size();
            if (IsSingleAddress(addresses) && m_pRegistry == m_registry.GetRegistryInterface()) {
                const std::vector<CoRegistry::DirectRead> reads = m_registry.PreDownloadTestReads();
                checks.insert(checks.end(), reads.begin(), reads.end());
            }
            _ReadTogether(checks);
            motionCheck.assign(checks.begin() + static_cast<std::ptrdiff_t>(motionAt), checks.end());
            checks.resize(motionAt);
            loopsAtTheChecks = plat::EventLoopsEntered();
            TqlVariant v = checks[0].value;
            bool readModule = checks[0].result == S_OK;
            int64_t g = 0;
            readModule = readModule && VariantToInt64(v, g);
            if (readModule && g != M) {
                M = static_cast<WORD>(g);
                TransferTrace("%sFYI: (2nd IRev)Kor3/4  ProductRevInfo.ModuleInterfaceRevision = %d", kDownloadTrace, M);
            }
            if (!readModule || g <= 11) {
                TransferTrace("%s - validate registry revision", kDownloadTrace);
                v = checks[1].value;
                if (checks[1].result == S_OK) {
                    const int64_t h = IntOr(v, 0);
                    if (h >= 12 && h != M) {
                        M = static_cast<WORD>(h);
                        TransferTrace("%sFYI (3rd IRev) Kor3/4 ProductRevInfo.RegistryDatabaseRevision = %d", kDownloadTrace, M);
                    }
                }
            }
            if (M > 36) {
                TransferTrace("%s - Registry revision (%d) cannot be supported, downgrading to %d", kDownloadTrace, M, 36);
                M = 36;
            }
            // The drive's enable state is read while the registry is online.
            if (checks.size() > 2) m_enableStatusRead = checks[2];
            const bool enabled = !m_batchTestRunning && DriveMayBeEnabled();
            m_enableStatusRead.reset();
            if (IsConnected()) m_pRegistry->SetOnlineStatus(static_cast<int>(IntOr(saved, 0)));
            if (enabled) {
                TransferTrace("%sDrive is enabled - stop", kDownloadTrace);
                throw CDisconnectException(14652, 14653);
            }
        }

        // Conversion of the registry.
        TransferTrace("%s - determine whether registry needs conversion.", kDownloadTrace);
        if (static_cast<int>(appM) == M && appB == B && appType == m_regType) {
            TransferTrace("%sFYI Registry conversion not required.", kDownloadTrace);
        } else {
            std::string appText, devText;
            TransferTrace("%s - Registry is converting:", kDownloadTrace);
            TransferTrace("%s   - Slave Irev, App's registry at %d, Device at %d", kDownloadTrace, appB, B);
            TransferTrace("%s   - Kor3/4 IRev, App's registry at %d, Device at %d", kDownloadTrace, static_cast<int>(appM), M);
            TransferTrace("%s   - Registry Type, App's registry at %s, Device at %s", kDownloadTrace, GetStringRegTypeEnum(appType).c_str(),
                  GetStringRegTypeEnum(m_regType).c_str());
            // The user was asked, and the registry is made anew.
            motionCheck.clear();
            if (!_ConvertForDevice(appM, appB, appType, M, B, kDownloadTrace)) throw UserAbort{};
            // The project now differs from its file: it is to be saved.
            m_downloadFromSaved = FALSE;
            if ((at == 7 || at == 21 || at == 22) && M < 18) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "ERROR, For Vireo the interface revision must be at least 18.  The Interface revision = %d", M);
                TransferTrace("%s%s", kDownloadTrace, text);
                plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
                _ThrowTransferFailure(true);
            }
            TransferTrace("%s - recreating registry", kDownloadTrace);
            if (FAILED(m_pRegistry->Recreate(m_regType, static_cast<RevEnum>(M), B, 1))) {
                UpdateAllViews(nullptr, kHintRegistryChanged);
                TransferTrace("%s Exception Thrown - Registry failed to convert to new interface rev.", kDownloadTrace);
                _ThrowTransferFailure(true);
            }
            UpdateAllViews(nullptr, kHintRegistryChanged);
            TransferTrace("%sFYI Registry conversion completed.", kDownloadTrace);
        }

        // User application and registry download.
        UpdateAllViews(nullptr, kHintRegistryChanging);
        if (m_pUApp) {
            m_pUApp->SetDeviceNetAvailable(DN);
            m_pUApp->SetProfibusAvailable(PB);
            m_pUApp->SetEthernetAvailable(EIP);
        }
        m_ethernetAvailable = EIP;
        UpdateAllViews(nullptr, kHintRegistryChanged);
        TransferTrace("%sFYI - validate each View for download", kDownloadTrace);
        _SendPagesToRegistry(true);
        if (!IsConnected()) {
            // A new connection: what was read on the old one is asked again.
            motionCheck.clear();
            if (!m_pStream || m_pStream->OpenStream() != 0) {
                TransferTrace("%sException Thrown- failed to re-establish the connection to Kor3/4.", kDownloadTrace);
                _ThrowTransferFailure(true);
            }
        }
        m_pRegistry->SetOnlineStatus(1);
        TransferTrace("%s - UApp pre download", kDownloadTrace);
        if (m_pUApp) m_pUApp->PreDownload();
        const BOOL tracing = CDefaults().GetTraceOption();
        if (tracing) m_pRegistry->SetTracing(1, "Download.log");
        show("Encoding...");
        if (!DN) m_pRegistry->AddSysProgramInstance(12);
        if (!PB) m_pRegistry->AddSysProgramInstance(19);
        if (!EIP) m_pRegistry->AddSysProgramInstance(24);
        {
            // The probes above may fail on a device that lacks a parameter;
            // that is an answer, not a failure of the download.
            RegistryIdType all[MAX_REGISTRY_DEPTH] = {};
            std::string probes;
            m_pRegistry->ClearAllCommunicationErrorCodes(all, probes);
        }
        show("Downloading...");
        TransferTrace("%s - calling CoRegistry::Download", kDownloadTrace);
        // A single drive's enable status, which the reboot below checks
        // first, goes behind the download's creates in their message rather
        // than in a message of its own; the reboot takes it only as the
        // drive's answer.
        CDWordArray targets;
        _GetAddresses(targets);
        std::vector<CoRegistry::DirectRead> behind;
        if (!m_batchTestRunning && IsSingleAddress(targets) && _EnableStatusTravelsWithChecks() &&
            m_pRegistry == m_registry.GetRegistryInterface()) {
            behind.resize(1);
            behind[0].address = {kDownloadEnableStatus[0], kDownloadEnableStatus[1], 0, 0, 0};
        }
        struct Behind {
            CoRegistry& reg;
            ~Behind() { reg.ReadBehindTheDownload(nullptr); }
        } behindSet{m_registry};
        if (!behind.empty()) m_registry.ReadBehindTheDownload(&behind);
        if (!motionCheck.empty() && plat::EventLoopsEntered() == loopsAtTheChecks &&
            m_pRegistry == m_registry.GetRegistryInterface())
            m_registry.KeepPreDownloadTestReads(std::move(motionCheck));
        if (FAILED(m_pRegistry->Download(progress.get()))) {
            if (tracing) m_pRegistry->SetTracing(0, "");
            TransferTrace("%sException Thrown - Download failed", kDownloadTrace);
            _ThrowTransferFailure(true);
        }
        if (tracing) m_pRegistry->SetTracing(0, "");
        show(Text(14371));
        UpdateAllViews(nullptr, 0);
        if (!IsConnected()) _ThrowTransferFailure(true);

        // Reboot and reconnect.
        TransferTrace("%s - REBOOT", kDownloadTrace);
        BOOL rebooted = FALSE;
        {
            tqlTraceDlg::PostTqlTraceOn(FALSE);
            // The enable status read behind the creates, for the reboot's
            // first check alone.
            if (!behind.empty() && behind[0].result == S_OK) m_enableStatusRead = behind[0];
            struct Taken {
                std::optional<CoRegistry::DirectRead>& read;
                ~Taken() { read.reset(); }
            } taken{m_enableStatusRead};
            try {
                rebooted = _RebootStayingOnline();
            } catch (...) {
                tqlTraceDlg::PostTqlTraceOn(TRUE);
                throw;
            }
            tqlTraceDlg::PostTqlTraceOn(TRUE);
        }
        CDWordArray rebooted_targets;
        _GetAddresses(rebooted_targets);
        if (rebooted && !IsSingleAddress(rebooted_targets)) {
            // Several devices: each was rebooted and proved on its own
            // connection, and the document has said it now disconnects.
            result = TRUE;
            TransferTrace("%s - every device rebooted, download completed", kDownloadTrace);
            return;
        }
        if (!rebooted || IsConnected() != 1) {
            m_pRegistry->SetOnlineStatus(0);
            tqlTraceDlg::PostMsg("%s Error, Reboot did not reconnect", kDownloadTrace);
            throw CDisconnectException2();
        }
        TransferTrace("%s Reboot has reconnected", kDownloadTrace);
        show(Text(14343));
        _SetFieldbusFromRegistryType();
        m_pRegistry->SetOnlineStatus(1);
        if (m_pUApp) {
            m_pUApp->DeviceRestarted();
            m_pUApp->SetOptionIDs(o2, o3);
        }
        show(Text(14344));
        UpdateAllViews(nullptr, 0);
        UpdateDocumentResources();
        result = TRUE;
        TransferTrace("%s - reconnected, download completed", kDownloadTrace);
    });

    TransferTrace("%s - Post download calls", kDownloadTrace);
    return _EndDownload(result, progress, polling, kDownloadTrace);
}

void ZentarBaseDoc::_ThrowTransferFailure(bool download) const {
    const UINT problem = download ? 14182 : 14184, solution = download ? 14183 : 14185;
    const CTransportLayer::StreamFailure failure = m_pStream ? m_pStream->LastLinkFailure() : CTransportLayer::StreamFailure{};
    // A line that went, or a failure that no answer of the device explains:
    // the device was disconnected.
    const std::string what = download ? "download" : "upload";
    std::string text;
    const char* hint = nullptr;
    if (failure.fault == CTransportLayer::StreamFault::Refused) {
        text = "The device refused the " + what + " (" + failure.detail + ").";
        hint = "Check that the project is meant for this drive and its firmware, then try again.";
    } else if (failure.fault == CTransportLayer::StreamFault::WrongAnswer) {
        text = "During the " + what + " the device answered with a wrong " + failure.detail + ".";
        hint = "Check that no other device answers at the drive's address and that the line is sound, then try again.";
    } else {
        throw CDisconnectException(problem, solution);
    }
    text += "  The " + what + " was not completed.";
    TransferTrace("[ZentarBaseDoc::%s] %s", download ? "Download" : "Upload", text.c_str());
    WarningBox(text.c_str(), problem, hint);
    throw CDisconnectException2();
}

CDisconnectException ZentarBaseDoc::_ConnectFailed() const {
    const bool tcp = m_pStream && (m_pStream->m_open.method & 0xFF) == StreamOpenRecord::METHOD_TCP;
    // 14567: "Check you tql_Kor3.ini file settings, Verify your PC COM port
    // works with other applications."; 14585: "Check Ethernet address, and
    // timeout settings".
    return CDisconnectException(14584, tcp ? 14585 : 14567);
}

void ZentarBaseDoc::_OpenQuietLine(std::unique_ptr<StatusWnd>& progress, std::unique_ptr<PollingSuspension>& polling,
                                   const char* who) {
    progress = std::make_unique<StatusWnd>("", AppMainWidget(), 0, 0, 1);
    progress->SetMessage(Text(14392));
    TransferTrace("%s - Are we connected?", who);
    if (!IsConnected() && (!m_pStream || m_pStream->OpenStream() != 0)) {
        TransferTrace("%s - Error: Unable to connect to device", who);
        throw _ConnectFailed();
    }
    polling = std::make_unique<PollingSuspension>(m_pRegistry, "Download");
    // Nothing may be sent while the line still carries other traffic.
    if (!_WaitForIdleStream(progress.get())) _ThrowTransferFailure(true);
}

void ZentarBaseDoc::_SendPagesToRegistry(bool stampSerialEE) {
    // Nothing reaches the device when either step fails. A container whose
    // project tree no view has built yet holds nothing of its own.
    if (!m_pUApp || !m_pUApp->GetUappRoot()) return;
    int valid = 1;
    std::string text = "Error: Your Application is not valid to download,\n";
    m_pUApp->AmIValid(valid, 2, text, 1);
    if (!valid) {
        plat::MessageBox(text, {}, MB_OK | MB_ICONSTOP);
        throw CDisconnectException2();
    }
    text = "Internal Error: download fails SendToRegistry,\n";
    if (stampSerialEE) m_pUApp->SetSerialEETimeStamp();
    m_pUApp->SendToRegistry(valid, text, 1);
    if (!valid) {
        plat::MessageBox(text, {}, MB_OK | MB_ICONSTOP);
        throw CDisconnectException2();
    }
}

BOOL ZentarBaseDoc::_EndDownload(BOOL result, std::unique_ptr<StatusWnd>& progress,
                                 std::unique_ptr<PollingSuspension>& polling, const char* who) {
    if (progress) progress->DestroyWindow();
    const bool targetModified = m_pRegistry->IsTargetModified() != S_FALSE;
    const bool projectChanged = m_registry.IsProjectChanged();
    m_pRegistry->InvokeAllCalcs();
    // The recalculation is no change of the user's: a project with nothing
    // to save whose download was cancelled or refused still has nothing.
    if (!result && m_downloadFromSaved) {
        if (!targetModified) m_pRegistry->SetTargetModified(0);
        if (!projectChanged) m_registry.ClearProjectChanged();
    }
    polling.reset();
    if (m_pUApp) m_pUApp->PostDownload();
    // Only a project the device now holds is no longer a change of the
    // user's: after a failure it still has to be saved.
    if (result) {
        m_pRegistry->SetTargetModified(0);
        if (m_pUApp) m_pUApp->ClearModified();
        // What the download itself wrote into the project (the time stamp
        // sent with it, the ticks that saw the transfer) is no edit: a project
        // that had nothing to save before still has nothing to save.
        if (m_downloadFromSaved) {
            SetModifiedFlag(FALSE);
            m_registry.ClearProjectChanged();
        }
    }
    m_downloadFromSaved = FALSE;
    TransferTrace("%s - Exit", who);
    return result;
}

void ZentarBaseDoc::_SetFieldbusFromRegistryType() {
    RegTypeEnum t = REG_INVALID;
    m_pRegistry->GetCurrentRegistryType(t);
    m_regType = t;
    const int v = static_cast<int>(t);
    m_deviceNetAvailable = v == 2 || v == 4 || v == 17;
    m_profibusAvailable = v == 5 || v == 6 || v == 20;
    m_ethernetAvailable = v == 8 || v == 9 || v == 16 || v == 17 || v == 20;
    if (m_pUApp) {
        m_pUApp->SetDeviceNetAvailable(m_deviceNetAvailable);
        m_pUApp->SetProfibusAvailable(m_profibusAvailable);
        m_pUApp->SetEthernetAvailable(m_ethernetAvailable);
    }
}

std::string ZentarBaseDoc::_ModuleConversionNotice() {
    char buf[600];
    std::snprintf(buf, sizeof buf,
                  "Your application is being converted to match the %s Module flashed firmware.\nSome setup features may be "
                  "different.  You should recheck the setup views.\n",
                  GetModuleName().c_str());
    return buf;
}

BOOL ZentarBaseDoc::_ConvertForDevice(int appM, int appB, RegTypeEnum appType, int M, int B, const char* who) {
    CloseWatchWindows();
    std::string p1, p2, p3, p4;
    char buf[600];
    if (appM != M) {
        p1 = _ModuleConversionNotice();
        const bool ethernetModule = m_regType == 8 || m_regType == 9;
        const auto release = [&](int rev) {
            return ethernetModule ? ZentarRevisionInfo::GetKoreFlashRevFromInterfaceRevZentar(static_cast<RevEnum>(rev))
                                  : ZentarRevisionInfo::GetKorFlashRevFromInterfaceRevZentar(static_cast<RevEnum>(rev));
        };
        std::snprintf(buf, sizeof buf, "Converting from Release Revision (%s) to (%s).\n", release(appM).c_str(),
                      release(M).c_str());
        p2 = buf;
    } else if (appB != B) {
        p3 = "Warning:  Your configuration is being converted to match the Base firmware revision.\n";
        std::snprintf(buf, sizeof buf, "Converting from Base (IRev %d) to (IRev %d).\n", appB, B);
        p4 = buf;
    }
    if (appType != m_regType) {
        std::string from, to;
        RegTypeEnum a = appType, b = m_regType;
        m_pRegistry->GetRegistryTypeString(a, from);
        m_pRegistry->GetRegistryTypeString(b, to);
        p3 = "Your application type is being converted to match the module type.\nThe connectivity features will be different.\n";
        p4 = "Converting from Type " + from + " to " + to + "\n";
    }
    const std::string question =
        p1 + p2 + p3 + p4 + "\nDo you want to save the current configuration before it is converted?";
    if (GetPrivateProfileLong("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", 0, GetINIFileName().c_str()) == 0) {
        if (!_SaveFirst(question.c_str())) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s nothing converted", who);
            return FALSE;
        }
    }
    UpdateAllViews(nullptr, kHintRegistryChanging);
    return TRUE;
}
