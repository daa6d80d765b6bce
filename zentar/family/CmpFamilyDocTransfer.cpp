// CmpFamilyDoc: download, upload, secure download, going online and the
// reboot after a download. Each procedure throws its failures as the
// disconnect exceptions and handles them once at its end.
#include "zentar/family/CmpFamilyDoc.h"

#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "corelib/ZentarRevisionInfo.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"
#include "platform/archive.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "platform/gui/CWinApp.h"
#include "zentar/Kor3RebootDlg.h"
#include "zentar/NoAnswer.h"
#include "zentar/PollingSuspension.h"
#include "zentar/UploadAll2Dlg.h"
#include "zentar/cBaseStream.h"

#include <QApplication>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Guards g_question, which SetConversionQuestion writes and AskConversion reads. It is held only
// while the function object is moved or copied, never while a question is being answered.
std::mutex g_questionLock;
CmpFamilyDoc::ConversionQuestion g_question;

// A step the user cancelled: ends the procedure without a further message.
struct Cancelled {};

// Text longer than 2047 characters is cut, since vsnprintf keeps the last byte of the buffer for
// the terminator. The arguments pass through C varargs, so a std::string has to be handed over as
// c_str() and each argument must match its format letter.
std::string Format(const char* format, ...) {
    char buf[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The name is asked for on each call instead of being kept, so the path rules, the conversion
// preference and the address limits below read whatever settings file is current at that moment.
std::string TransferIniFile() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

void TransferWarn(const std::string& text) { plat::MessageBox(text, {}, MB_OK | MB_ICONEXCLAMATION); }

// The installed question is copied under the lock and called after the lock is released. A
// question that itself calls SetConversionQuestion would otherwise block on the mutex, which is
// not recursive. The caller treats IDCANCEL as the end of the download, IDYES as save first, and
// any other answer as convert without saving.
int AskConversion(const std::string& text) {
    CmpFamilyDoc::ConversionQuestion q;
    {
        std::lock_guard<std::mutex> g(g_questionLock);
        q = g_question;
    }
    if (q) return q(text);
    return plat::MessageBox(text, {}, MB_YESNOCANCEL | MB_ICONQUESTION);
}

// The argument is a registry type number. The two sides of a conversion message differ for type 16
// and for unlisted types: 16 reads "VyxP" for the document and "Vyx-P" for the device, while type
// 5 reads "unknown" for the document but "Vyx-P" for the device.
const char* VyxTypeText(int t, bool forDocument) {
    switch (t) {
        case 16: return forDocument ? "VyxP" : "Vyx-P";
        case 17: return "Vyx-PDN";
        case 20: return "Vyx-PPB";
        default: return forDocument ? "unknown" : "Vyx-P";
    }
}

}  // namespace

// Passing an empty function brings the message box back, because AskConversion tests the copy
// before it calls it.
void CmpFamilyDoc::SetConversionQuestion(ConversionQuestion question) {
    std::lock_guard<std::mutex> g(g_questionLock);
    g_question = std::move(question);
}

// ---------------------------------------------------------------------------
// Download

void CmpFamilyDoc::OnDownload() {
    try {
        _CmpDownload();
    } catch (const CDisconnectException& e) {
        WarningBox(e.m_nProblemId, e.m_nSolutionId);
    }
}

// Works in one direction: choose the path, open the stream, check the device's identity and
// revisions, rebuild the registry to match the device, validate the application, read the device's
// data, download, reboot. A step that fails throws, so no later step runs. The handlers then
// disconnect, and the closing steps after them run for success and failure alike.
void CmpFamilyDoc::_CmpDownload() {
    const std::string cls = std::string("[") + _ClassName() + "::_CmpDownload]";
    auto trace = [&](const std::string& text) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s %s", cls.c_str(), text.c_str());
    };
    // The scope is taken before anything else is touched. When it is not acquired, or there is no
    // registry, the method returns without a message and with nothing to undo.
    TransferScope scope(*this);
    if (!scope.Acquired() || !m_pRegistry) return;
    trace("- Enter");
    if (!_RangesAllowDownload()) return;
    m_pRegistry->SetSuppressGoOffline(0);
    // A failure left over from an earlier transfer is dropped here, because LastLinkFailure is
    // consulted after _PreDownload and must describe this download.
    m_pStream->ClearLinkFailure();
    std::unique_ptr<StatusWnd> window;
    std::unique_ptr<DevInfo> identity;
    // Becomes true only at the last statement of the try block. The closing steps rely on it to
    // decide whether the modified marks may be cleared.
    bool succeeded = false;
    // The user application's pre-download step suspends polling; its
    // post-download step, run at the end on every path, resumes it.
    bool preDownloaded = false;
    bool held = false;  // this download's own polling hold
    auto message = [&](const std::string& text) {
        if (window) window->SetMessage(text);
    };
    try {
        CDWordArray project;
        if (!_GetAddresses(project)) {
            WarningBox(14142, 14143);
            throw Cancelled{};
        }
        if (project.empty()) throw Cancelled{};
        // The first project address is only the starting value. _DownloadPath takes it by
        // reference and may replace it with the device the user picked.
        DWORD device = project.front();
        if (!_DownloadPath(project, device)) throw Cancelled{};
        // From here on the download deals with this one device, even when the project lists
        // several addresses.
        CDWordArray devices{device};

        window = std::make_unique<StatusWnd>("", GetSafeOwner(nullptr), 0);
        message(LoadMessageString(14392));
        if (!IsConnected()) {
            trace("- Open the stream");
            // OpenStream takes no address, so the device id has to be in the open settings before
            // the call. A stream that is already connected skips this and is used as it stands.
            m_pStream->m_open.deviceId = static_cast<WORD>(device);
            if (m_pStream->OpenStream() != 0) {
                trace("- Error: Unable to connect to device");
                throw _ConnectFailed();
            }
        } else {
            trace("- We are already connected");
        }
        trace("- Suspend any polling");
        m_pRegistry->SuspendPolling(1, "Download");
        // Set only after the suspension has been made. If an earlier step throws, the release at
        // the end is skipped and the suspensions stay balanced.
        held = true;
        message("Waiting for comms to be idle.");
        // 50 polls of 100 ms give a request already under way about 5 seconds to finish. Nothing
        // is returned, so the download goes on after that time whether or not the stream became
        // idle.
        _WaitStreamIdle(50, 100);

        // The two families fill these at different points: the drive through GetDeviceRevision
        // right here, the option module from its identity further down. Until then the option
        // module's values are 0 and must not be compared.
        WORD deviceBase = 0, deviceOption = 0;
        if (!_IsXol4()) {
            message(LoadMessageString(14393));
            if (!GetDeviceRevision(deviceBase, deviceOption, devices)) {
                trace(Format("Excpetion Thrown, failed to get GetDeviceInfo from the device ( %d devices defined)",
                             static_cast<int>(devices.size())));
                // One drive has no revision to differ from: it did not answer.
                if (devices.size() == 1) throw NoAnswerAt(devices.front(), "Download");
                throw CDisconnectException(14054, 14055);
            }
        }
        message("Verify Drive Configuration.");
        identity = _Identity(device);
        const WORD moduleId = _IsXol4() ? 9 : 6;
        // A missing identity and a wrong module id both end the download. The drive family shows
        // one numbered message for both, while the option module tells them apart in its text:
        // either the id that was found, or that the information could not be read.
        if (!identity || identity->GetOption1ID() != moduleId) {
            if (!_IsXol4()) throw CDisconnectException(14056, 14057);
            const std::string problem =
                identity ? Format("The Drive does not contain an Vireo Module\n - (option1ID=%d) device is not an Vireo(%d)",
                                  identity->GetOption1ID(), 9)
                         : std::string("Failed to read the Vireo Device information.");
            trace(std::string(" Error: ") + problem);
            throw CDisconnectException3(problem, cls, "Check your Vireo Module");
        }
        if (_IsXol4()) {
            deviceBase = identity->GetInterfaceRevBase();
            deviceOption = identity->GetInterfaceRevOption();
            trace("- Got Ethernet Address From the Drive [" + _GetEthernetAddresFromDrive() + "]");
        }

        RegTypeEnum regType = REG_INVALID;
        unsigned short driveType = 0;
        if (m_pRegistry->GetCurrentRegistryType(regType) != S_OK) throw CDisconnectException(14056, 14057);
        if (m_pRegistry->GetDriveType(driveType) != S_OK) throw CDisconnectException(14056, 14057);
        // The starting value 5 remains when the registry type falls in none of the ranges below.
        // For the drive family, whose device has just been shown to report option 6, any result
        // other than 6 leads to the type mismatch message further down.
        DWORD option = 5;
        const int rt = static_cast<int>(regType);
        if (_IsXol4()) {
            if (rt >= 1 && rt <= 6) option = 0;
            else if (rt == 7) option = 9;
            else if (rt == 21 || rt == 22) {
                _SetValue("RkDrive.DriveMode", TqlVariant(3));
                option = 9;
            }
        } else {
            if ((rt >= 1 && rt <= 7) || rt == 21 || rt == 22) option = 0;
            else if (rt == 16 || rt == 17 || rt == 20) option = 6;
        }
        const DWORD subgroup = _IsXol4() ? 4 : 5;
        // Packs three numbers into one code: subgroup from bit 16, drive type from bit 8, option
        // in the low byte. A drive project with drive type 30 and registry type 16 gives 5, 30 and
        // 6, which is 0x051E06. The device code below is packed the same way so that the two can
        // be compared directly.
        m_driveType = subgroup << 16 | static_cast<DWORD>(driveType) << 8 | option;
        const DWORD deviceCode = static_cast<DWORD>(identity->GetProductSubGroup()) << 16 |
                                 static_cast<DWORD>(identity->GetProductID()) << 8 | identity->GetOption1ID();
        // Only the drive family insists on equal codes. The option module skips the comparison and
        // goes on with the code worked out from the project.
        if (!_IsXol4() && deviceCode != m_driveType) {
            std::string mine, theirs;
            GetDeviceTypeString(m_driveType, mine, 0);
            GetDeviceTypeString(deviceCode, theirs, 0);
            // The low byte is the option. When it differs, the option's name is added to both
            // descriptions, so the message shows that difference as well as the drive types.
            if ((deviceCode & 0xFF) != (m_driveType & 0xFF)) {
                std::string a, b;
                GetOption1IDString(m_driveType, a);
                GetOption1IDString(deviceCode, b);
                mine += " " + a;
                theirs += " " + b;
            }
            std::string text = LoadMessageString(14091);
            // Puts the project's type in place of %1 and the device's in place of %2. Only the
            // first occurrence of each is replaced, and a text without the placeholder is left as
            // it is.
            for (auto [key, value] : {std::pair<const char*, std::string*>{"%1", &mine}, {"%2", &theirs}}) {
                const size_t at = text.find(key);
                if (at != std::string::npos) text.replace(at, 2, *value);
            }
            WarningBox(text.c_str(), 14091, 14092);
            throw CDisconnectException2();
        }

        message("Verifying Registry...");
        RevEnum moduleRev = REV_0;
        unsigned short baseRev = 0;
        m_pRegistry->GetInterfaceRev(moduleRev, baseRev);
        // The drive's target type follows from the option ids the device reports, so a download
        // can change the project's type. An option module project keeps the type it has.
        RegTypeEnum target = _IsXol4() ? regType : GetRegistryType(identity->GetOption2ID(), identity->GetOption3ID());
        if (_IsXol4()) m_regType = regType;
        // A device newer than this program is refused, as an upload refuses it.
        if (deviceOption > kHighestInterfaceRev) {
            TransferWarn(Format("Caldris Pro cannot download to the device (IRev %d) because it is newer than what Caldris Pro "
                        "can support (IRev %d).",
                        deviceOption, kHighestInterfaceRev));
            throw CDisconnectException2();
        }
        const WORD r = deviceOption;
        if (IsConnected()) m_pRegistry->SetOnlineStatus(1);
        // Tested before the registry is converted, so an enabled drive is reported without the
        // conversion question and without a rebuild of the project.
        if (DriveMayBeEnabled()) {
            trace("Drive is enabled - stop");
            throw CDisconnectException(14652, 14653);
        }
        // Each drive type has its own key: 17 uses M17, 20 uses M18 and everything else M13. Any
        // result other than 0 from _Hide_Key refuses the type.
        if (!_IsXol4()) {
            const char* key = target == 17 ? "M17" : target == 20 ? "M18" : "M13";
            if (_Hide_Key(key, 0) != 0) {
                plat::MessageBox(Format("The Drive Type \"%s\" is not supported by this version of Caldris.",
                                        VyxTypeText(target, false)),
                                 {}, MB_OK | MB_ICONSTOP);
                throw CDisconnectException2();
            }
        }
        // One difference is enough for a rebuild. A project at revision 30 meeting a device at 33
        // sets revDiffers, and the registry is recreated at 33. The base revision and the type are
        // compared for the drive family only, so an option module project is rebuilt for its
        // module revision alone.
        const bool revDiffers = r != moduleRev;
        const bool baseDiffers = !_IsXol4() && deviceBase != baseRev;
        const bool typeDiffers = !_IsXol4() && target != m_regType;
        if (!revDiffers && !baseDiffers && !typeDiffers) {
            trace("- FYI Registry conversion not required.");
        } else {
            message("Converting Registry to match new Interface revisions.");
            // No watch window reads the registry while it is rebuilt.
            CloseWatchWindows();
            // The revisions are named as the firmware releases the user knows.
            auto release = [this](int rev) {
                return _IsXol4() ? ZentarRevisionInfo::GetXolFlashRevFromInterfaceRevZentar(static_cast<RevEnum>(rev))
                                 : ZentarRevisionInfo::GetVyxpFlashRevFromInterfaceRevZentar(static_cast<RevEnum>(rev));
            };
            std::string text;
            std::string from, to;
            if (_IsXol4()) {
                text = "Your application is being converted to match the Vireo module flashed firmware.\nSome setup "
                       "features may be different.  You should recheck the setup views.\n";
                text += Format("Converting from Release Revision (%s) to (%s).\n", release(moduleRev).c_str(), release(r).c_str());
            } else {
                // When both revisions differ, the text names only the module revision, although
                // the rebuild takes over the base revision too. A change of type adds its own
                // paragraph and can also stand alone.
                if (revDiffers) {
                    text += "Your application is being converted to match the Vyxel Vyx's firmware revision.\nSome "
                            "setup features may be different.  You should recheck the setup views.\n";
                    text += Format("Converting from Release Revision (%s) to (%s).\n", release(moduleRev).c_str(), release(r).c_str());
                } else if (baseDiffers) {
                    text += "Warning:  Your configuration is being converted to match the Base firmware revision.\n";
                    text += Format("Converting from Base (IRev %d) to (IRev %d).\n", baseRev, deviceBase);
                }
                if (typeDiffers) {
                    text += "Your application type is being converted to match the module type.\nThe connectivity "
                            "features will be different.\n";
                    text += Format("Converting from type %s to %s\n", VyxTypeText(m_regType, true),
                                   VyxTypeText(target, false));
                }
            }
            text += "\nDo you want to save the current configuration before it is converted?";
            // A preference other than 0 skips the question altogether, and the conversion then
            // goes ahead without a save.
            if (GetPrivateProfileInt("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", 0, TransferIniFile().c_str()) == 0) {
                const int answer = AskConversion(text);
                // Both ways out leave the registry unconverted: Cancel, and a Yes whose save did
                // not succeed. Converting after a failed save would lose the configuration the
                // user asked to keep. An unnamed document passes null instead of an empty path.
                if (answer == IDCANCEL) throw Cancelled{};
                if (answer == IDYES && !DoSave(GetPathName().empty() ? nullptr : GetPathName().c_str()))
                    throw Cancelled{};
            }
            // The views are told before the rebuild and again once it has succeeded. In between,
            // the registry they show is being replaced, so calls that make them read it do not
            // belong here.
            UpdateAllViews(nullptr, kHintRegistryChanging);
            trace("- recreating registry");
            const HRESULT hr = _IsXol4() ? m_pRegistry->Recreate(m_regType, static_cast<RevEnum>(r), 21, 1)
                                         : m_pRegistry->Recreate(target, static_cast<RevEnum>(r), deviceBase, 1);
            if (FAILED(hr)) throw CDisconnectException(14182, 14183);
            // Changed only after Recreate succeeded, so that a failed rebuild does not leave the
            // document claiming the new type.
            if (!_IsXol4()) m_regType = target;
            UpdateAllViews(nullptr, kHintRegistryChanged);
        }

        message("Verify Application is valid to Download.");
        // Without an application, or without its root node, both the validity check and the
        // transfer into the registry are skipped and the registry is downloaded as it stands.
        if (UAppNodeBase* root = m_pUApp ? m_pUApp->GetUappRoot() : nullptr) {
            int ok = 1;
            std::string text = "Error: Your Application is not valid to download,\n";
            root->AmIValid(ok, 2, text, 1);
            if (!ok) {
                plat::MessageBox(text, {}, MB_OK | MB_ICONSTOP);
                throw CDisconnectException2();
            }
            // The time stamp is set between the check and SendToRegistry: an application found
            // invalid is not stamped, and a valid one has its new stamp before its data go to the
            // registry.
            m_pUApp->SetSerialEETimeStamp();
            std::string sendText = "Internal Error: download fails SendToRegistry,\n";
            root->SendToRegistry(ok, sendText, 1);
            if (!ok) {
                plat::MessageBox(sendText, {}, MB_OK | MB_ICONSTOP);
                throw CDisconnectException2();
            }
        }
        message("Get Application NVM Data from the Drive.");
        m_pRegistry->SetOnlineStatus(1);
        // A step that throws has resumed polling itself.
        const BOOL read = _PreDownload();
        // Set before the result is looked at. A _PreDownload that returned FALSE still needs
        // PostDownload at the end to resume polling.
        preDownloaded = true;
        if (!read) {
            // A device that answered the reads, but not as asked, says so.
            const CTransportLayer::StreamFault fault = m_pStream->LastLinkFailure().fault;
            if (fault == CTransportLayer::StreamFault::Refused || fault == CTransportLayer::StreamFault::WrongAnswer)
                _ThrowTransferFailure(true);
            throw CDisconnectException3("Failed PreDownload which includes NVM upload", cls, "Check your Connections. Try again");
        }
        // The read can report success although the link has dropped meanwhile, so the connection
        // is checked again before the first value is written.
        if (!IsConnected()) {
            trace("- Disconnecting, No longer connected after PreDownload");
            throw CDisconnectException2();
        }
        const bool tracing = CDefaults().GetTraceOption() != FALSE;
        if (tracing) m_pRegistry->SetTracing(1, "Download.log");
        message("Downloading...");
        if (FAILED(m_pRegistry->Download(window.get()))) {
            trace("Exception Thrown - Download failed");
            _ThrowTransferFailure(true);
        }
        _AfterTransfer(device);
        if (tracing) m_pRegistry->SetTracing(0, "");
        message(LoadMessageString(14371));
        UpdateAllViews(nullptr, 0);
        message("Rebooting");
        const BOOL rebooted = _RebootStayingOnline();
        // Both conditions count: the reboot has to report success and the stream has to be
        // connected. If either fails, the download ends as failed although the data were sent, and
        // the project keeps its modified mark.
        if (!rebooted || !IsConnected()) {
            m_pRegistry->SetOnlineStatus(0);
            trace("Error, Reboot did not reconnect");
            throw CDisconnectException2();
        }
        message(LoadMessageString(14343));
        if (!_IsXol4()) {
            // The type is read back from the registry just downloaded, with the present type as
            // the starting value. The network flags follow from it: type 20 sets the Profibus flag
            // and clears the DeviceNet one, type 17 does the reverse, and type 16 clears both.
            // Ethernet is set for all of them. The application gets the flags only after they are
            // settled.
            RegTypeEnum now = m_regType;
            m_pRegistry->GetCurrentRegistryType(now);
            m_regType = now;
            m_deviceNetAvailable = now == 17;
            m_profibusAvailable = now == 20;
            m_ethernetAvailable = TRUE;
            _HandFlagsToUApp();
        }
        m_pRegistry->SetOnlineStatus(1);
        if (m_pUApp) {
            // A snapshot kept before the download goes back to the device now.
            m_pUApp->DeviceRestarted();
            m_pUApp->SetOptionIDs(identity->GetOption2ID(), identity->GetOption3ID());
        }
        message(LoadMessageString(14344));
        UpdateAllViews(nullptr, 0);
        UpdateDocumentResources();
        succeeded = true;
    } catch (const CDisconnectException& e) {
        WarningBox(e.m_nProblemId, e.m_nSolutionId);
        trace("DisconnectException caught.");
        DisconnectFromDevice(FALSE);
    } catch (const CDisconnectException2&) {
        trace("DisconnectException2 caught.");
        DisconnectFromDevice(FALSE);
    } catch (const CDisconnectException3& e) {
        TransferWarn(e.GetBoxText());
        trace(e.what());
        DisconnectFromDevice(FALSE);
    } catch (const Cancelled&) {
        trace("- cancelled");
        DisconnectFromDevice(FALSE);
    } catch (...) {
        trace(_IsXol4() ? "Exception detected, Catch All." : "Catch All Exception caught.");
        DisconnectFromDevice(FALSE);
    }
    if (window) window->DestroyWindow();
    trace("- Post download calls");
    // Read before the recalculation, which may set the mark itself. Anything but S_FALSE counts as
    // marked. If the project was unmarked and the download failed, the mark is cleared again; if
    // it was marked and the download failed, it stays.
    const bool marked = m_pRegistry->IsTargetModified() != S_FALSE;
    m_pRegistry->InvokeAllCalcs();
    // The marks say the project differs from the device: only a download
    // that reached the device clears them. The recalculation is no change of
    // the user's: a download cancelled or refused leaves the mark as it was.
    if (succeeded || !marked) m_pRegistry->SetTargetModified(0);
    // The two suspensions are released separately: the download's own hold here, and the one made
    // by the pre-download step through PostDownload on the next line. Each has its own flag
    // because a failure can come between them.
    if (held) m_pRegistry->SuspendPolling(0, "Download");
    if (preDownloaded && m_pUApp) m_pUApp->PostDownload();
    if (succeeded && m_pUApp) m_pUApp->ClearModified();
    trace("- Exit");
}

// ---------------------------------------------------------------------------
// Upload

void CmpFamilyDoc::OnUpload() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[%s::OnUpload] - Starting upload", _ClassName());
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty()) {
        WarningBox(14142, 14143);
        return;
    }
    DWORD device = addresses.front();
    if (!_UploadPath(addresses, device)) return;
    // The device picked in the path choice replaces the first address, since the upload works with
    // the front of this list.
    addresses.front() = device;
    StatusWnd window(LoadMessageString(14347), GetSafeOwner(nullptr), 0);
    Upload(window, addresses, TRUE);
    window.DestroyWindow();
}

BOOL CmpFamilyDoc::Upload(StatusWnd& window, const CDWordArray& addresses, BOOL updateViews) {
    return _CmpUpload(window, addresses, updateViews);
}

// Settles the path, asks about unsaved changes, opens the stream, and puts the questions that
// could refuse the upload before it converts the registry or overwrites its values. Every failure
// inside the try block disconnects and returns FALSE. The project's data are then put back from
// the copy taken just before the transfer, if there is one.
BOOL CmpFamilyDoc::_CmpUpload(StatusWnd& window, const CDWordArray& addresses, BOOL updateViews) {
    const std::string cls = std::string("[") + _ClassName() + "::_CmpUpload]";
    auto trace = [&](const std::string& text) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s %s", cls.c_str(), text.c_str());
    };
    if (!m_pRegistry || addresses.empty()) return FALSE;
    // Taken before either branch below changes the path, so that a No to the question about
    // unsaved changes can restore it.
    const KeptPath keptPath = _KeepPath();
    const int keptDeviceType = m_pathDeviceType;
    if (m_uploadPath) {
        // The device Upload All found, handed over in memory.
        const DevicePath handed = *m_uploadPath;
        m_uploadPath.reset();
        if (handed.deviceType != 0) m_pathDeviceType = handed.deviceType;
        if (!handed.ip.empty()) {
            m_pathState = EIP_PATH_USE_TCP;
            // The path is the address, an equals sign and the device id, so device 3 gives a path
            // ending in "=3". RebootSingle relies on this form when it replaces the address and
            // keeps the rest.
            m_ipPath = Format("%s=%d", handed.ip.c_str(), static_cast<int>(addresses.front()));
            m_pStream->SetTcpPath(m_ipPath.c_str());
        } else {
            m_pathState = EIP_PATH_USE_SERIAL;
            // The default port is loaded first and replaced only by a port of 0 or more; a
            // negative one means keep the default. The port is then read back from the stream, so
            // the document and the stream agree in both cases.
            m_pStream->LoadDefaultPort();
            if (handed.comPort >= 0) m_pStream->m_open.comPort = static_cast<WORD>(handed.comPort);
            m_comPort = m_pStream->m_open.comPort;
            _SetStreamTcp(FALSE);
        }
    } else {
        const std::string ini = TransferIniFile();
        // A pending choice left in the settings by an older caller.
        char ip[32] = "";
        // The size of 21 leaves room for 20 characters and the terminator, and any longer entry is
        // cut.
        GetPrivateProfileString("TCP", "IP", "", ip, 21, ini.c_str());
        // An address written with the drive's id after it (as older
        // downloads did) is taken without it: the id is the project's.
        if (char* eq = std::strchr(ip, '=')) *eq = '\0';
        const int deviceType = static_cast<int>(GetPrivateProfileInt("TCP", "DeviceType", 0, ini.c_str()));
        if (deviceType != 0) {
            m_pathDeviceType = deviceType;
            // Written back as 0 once it has been taken over, and the address below is emptied
            // likewise, so a pending choice is used once and does not redirect a later upload.
            WritePrivateProfileString("TCP", "DeviceType", "0", ini.c_str());
        }
        if (ip[0]) {
            m_pathState = EIP_PATH_USE_TCP;
            WritePrivateProfileString("TCP", "IP", "", ini.c_str());
            m_ipPath = Format("%s=%d", ip, static_cast<int>(addresses.front()));
            m_pStream->SetTcpPath(m_ipPath.c_str());
        } else if (m_pathState == EIP_PATH_UNKNOWN) {
            m_pathState = EIP_PATH_USE_SERIAL;
            m_comPort = static_cast<int>(GetPrivateProfileInt("Serial", "Port", m_comPort, ini.c_str()));
            m_pStream->LoadDefaultPort();
            _SetStreamTcp(FALSE);
        }
    }
    trace("- enter");
    // The question comes before the transfer scope and the stream, so a No has only the path and
    // the device type to put back. It is skipped when neither the document nor its application has
    // changes.
    if ((IsModified() || (m_pUApp && m_pUApp->IsModified())) && YesNoBox(14188) != IDYES) {
        // Answered No, nothing happens: the project keeps the path it had.
        _RestorePath(keptPath);
        m_pathDeviceType = keptDeviceType;
        return FALSE;
    }

    TransferScope scope(*this);
    if (!scope.Acquired()) return FALSE;
    m_pStream->ClearLinkFailure();
    const DWORD first = addresses.front();
    if (!_IsXol4()) _SetAddress(first);
    std::unique_ptr<DevInfo> identity;
    std::unique_ptr<CArchive> kept;
    BOOL result = FALSE;
    bool held = false;  // this upload's own polling hold
    try {
        window.SetMessage("Checking connection");
        if (!IsConnected()) {
            m_pStream->m_open.deviceId = static_cast<WORD>(first);
            if (m_pStream->OpenStream() != 0) throw _ConnectFailed();
        }
        window.SetMessage("Suspend any polling");
        // Polling is held only if it is running, and held remembers that. The release at the end
        // therefore does not undo a suspension that somebody else made.
        if (m_pRegistry->IsPoll()) {
            m_pRegistry->SuspendPolling(1, "Upload");
            held = true;
        }
        // Ten polls of 50 ms, so about half a second at most, against 5 seconds before a download.
        _WaitStreamIdle(10, 50);
        RegTypeEnum docType = m_regType;
        window.SetMessage(!_IsXol4()           ? "Validate we are connected to a Vyxel Vyx"
                          : docType == 7       ? "Validate we are connected to a Ostrel"
                                               : "Validate we are connected to a Pellor ST");
        identity = _Identity(first);
        if (!identity || identity->GetOption1ID() != (_IsXol4() ? 9 : 6)) {
            trace(_IsXol4() ? "- device not Xol-Vireo" : "- device not Vyx-P or Vyx-PDN");
            throw CDisconnectException(14056, 14057);
        }
        const DWORD deviceCode = static_cast<DWORD>(identity->GetProductSubGroup()) << 16 |
                                 static_cast<DWORD>(identity->GetProductID()) << 8 | identity->GetOption1ID();
        if (updateViews) UpdateAllViews(nullptr, kHintRegistryChanging);

        window.SetMessage("Checking registry revision");
        RevEnum moduleRev = REV_0;
        unsigned short baseRev = 0;
        m_pRegistry->GetInterfaceRev(moduleRev, baseRev);
        m_pRegistry->SetOnlineStatus(1);
        TqlVariant value;
        // The option module has to answer both reads, but only the second value is used, since it
        // overwrites the first. A drive is asked for a single revision.
        if (_IsXol4() && !_ReadDirect("ProductRevInfo.FWMaxRegRev", value)) _ThrowTransferFailure(false);
        if (!_ReadDirect(_IsXol4() ? "ProductRevInfo.UserAppRegRev" : "ProductRevInfo.RegistryRevision", value))
            _ThrowTransferFailure(false);
        const int v = static_cast<int>(value);
        // This and the next test leave a drive revisions 28 to 36: 27 and 37 are both refused,
        // each with its own message. An option module has only the upper limit here, and its table
        // size shows below whether it holds an application.
        if (v > kHighestInterfaceRev) {
            TransferWarn(_IsXol4() ? Format("Caldris Pro cannot upload the current application(IRev %d) because it is newer than "
                                    "what Caldris Pro (IRev %d) can support.",
                                    v, kHighestInterfaceRev)
                           : Format("The current application(IRev %d) cannot be uploaded because it is newer than what "
                                    "Caldris-%s(IRev %d) can support.",
                                    v, GetModuleName().c_str(), kHighestInterfaceRev));
            throw CDisconnectException2();
        }
        if (!_IsXol4() && v < 28) {
            TransferWarn(Format("The current application cannot be uploaded because it either does not exist or its Interface "
                        "Revision (%d) is older than 28.",
                        v));
            throw CDisconnectException2();
        }
        // What would make the upload fail is asked before the project is
        // converted, so that a refused upload leaves the project as it was.
        if (_IsXol4()) {
            TqlVariant size;
            if (!_ReadDirect("SysProgram.TableSize", size) || static_cast<int>(size) == 0) {
                TransferWarn("The current application cannot be uploaded because it does not exist.");
                throw CDisconnectException2();
            }
        }
        window.SetMessage("Check Secure File upload");
        m_pRegistry->SetOnlineStatus(1);
        trace("- checking for a secured file");
        TqlVariant prevent;
        // A flag that cannot be read stops the upload. Going on would treat a protected
        // application as an open one.
        if (!_ReadDirect("ProductRevInfo.PreventUpload", prevent)) {
            trace("- cannot read RID_PreventUpload for REV_5 registry");
            _ThrowTransferFailure(false);
        }
        if (static_cast<int>(prevent) == 1) {
            TransferWarn(_IsXol4() ? "Caldris Pro cannot upload the current application because it is protected by the author."
                           : "The current application cannot be uploaded because it is protected by the author.");
            throw CDisconnectException2();
        }
        trace("- file not secured");

        const RegTypeEnum t = _IsXol4() ? docType : GetRegistryType(identity->GetOption2ID(), identity->GetOption3ID());
        // A different revision or type brings a rebuild so that the registry has the device's
        // layout before its values arrive. A base revision that differs by itself does not, though
        // the drive's rebuild takes it over when one happens.
        if (v != moduleRev || t != docType) {
            window.SetMessage("Reloading Registry...");
            trace("- converting the registry");
            const HRESULT hr = _IsXol4() ? m_pRegistry->Recreate(docType, static_cast<RevEnum>(v), 21, 1)
                                         : m_pRegistry->Recreate(t, static_cast<RevEnum>(v), identity->GetInterfaceRevBase(), 1);
            if (FAILED(hr)) throw CDisconnectException(14184, 14185);
            if (!_IsXol4()) m_regType = t;
        }
        const bool tracing = CDefaults().GetTraceOption() != FALSE;
        if (tracing) m_pRegistry->SetTracing(1, "Upload.log");
        window.SetMessage("Uploading from drive...");
        // What the project file keeps of the project, so that an upload that
        // fails part way leaves the project as it was.
        kept = std::make_unique<CArchive>();
        if (FAILED(m_pRegistry->Serialize(*kept))) kept.reset();
        // Takes the product id back out of the packed code: 0x051E06 shifted by 8 bits and masked
        // gives 0x1E, which is 30.
        const HRESULT hr = m_pRegistry->Upload(&window, static_cast<unsigned short>((deviceCode >> 8) & 0xFF));
        // 1 is a success code to FAILED, so it has to be tested on its own before the general
        // check, or the upload would be taken as complete.
        if (hr == 1) {
            WarningBox(14446, 14447);
            window.SetMessage("Restoring the view ...");
            if (updateViews) UpdateAllViews(nullptr, kHintRegistryChanged);
            throw CDisconnectException2();
        }
        if (FAILED(hr)) _ThrowTransferFailure(false);
        trace("- returned from CoRegistry::Upload");
        _AfterTransfer(first);
        if (tracing) m_pRegistry->SetTracing(0, "");
        // Set once the upload has filled the registry, so that the project holds the address at
        // which the device was reached.
        _SetAddress(first);
        _AfterUpload();
        if (m_pUApp) m_pUApp->SetOptionIDs(identity->GetOption2ID(), identity->GetOption3ID());
        result = TRUE;
    } catch (const CDisconnectException& e) {
        WarningBox(e.m_nProblemId, e.m_nSolutionId);
        DisconnectFromDevice(FALSE);
    } catch (const CDisconnectException2&) {
        DisconnectFromDevice(FALSE);
    } catch (const CDisconnectException3& e) {
        TransferWarn(e.GetBoxText());
        trace(e.what());
        DisconnectFromDevice(FALSE);
    } catch (...) {
        DisconnectFromDevice(FALSE);
    }
    if (!result && kept) {
        // The second archive is built from a copy of the stored bytes, and the same Serialize call
        // now reads them back. If this fails too, only the trace says so.
        CArchive back(std::vector<BYTE>(kept->Buffer()));
        if (FAILED(m_pRegistry->Serialize(back)))
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s - the project could not be restored", cls.c_str());
    }
    if (updateViews) UpdateAllViews(nullptr, kHintRegistryChanged);
    // Recalculated before the marks are cleared. In the other order, a calculation that sets the
    // mark would make a freshly uploaded project look changed.
    m_pRegistry->InvokeAllCalcs();
    // Only an uploaded project equals the device's.
    if (result) {
        m_pRegistry->SetTargetModified(0);
        if (m_pUApp) m_pUApp->ClearModified();
        SetModifiedFlag(FALSE);
    }
    if (held) m_pRegistry->SuspendPolling(0, "Upload");
    trace("- exit");
    return result;
}

// ---------------------------------------------------------------------------
// Reboot and reconnect

BOOL CmpFamilyDoc::Reboot() {
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty()) return FALSE;
    const std::string source = std::string("[") + _ClassName() + "::Reboot]";
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s Will attempt to reboot %d targets", source.c_str(),
                                   static_cast<int>(addresses.size()));
    BOOL all = TRUE;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const DWORD a = addresses[i];
        m_pStream->m_open.deviceId = static_cast<WORD>(a);
        // Every device after the first is reached on a connection of its own.
        if (i > 0 && !IsConnected() && m_pStream->OpenStream() == 0) {
            _WaitStreamIdle(10, 50);
            m_pRegistry->SetOnlineStatus(1);
        }
        if (!IsConnected()) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s Error: We lost connection", source.c_str());
            throw CDisconnectException3("We lost connection", source, "Check your Connections. Try again");
        }
        // On a stream that is already open, changing the open settings does not go through
        // OpenStream, so the transport is given the id directly.
        if (m_pStream->m_pTransport) m_pStream->m_pTransport->SetDeviceId(a);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s Will attempt to reboot Device %d", source.c_str(), static_cast<int>(a));
        // A device that did not come back does not stop the others.
        if (!RebootSingle()) all = FALSE;
        if (i + 1 < addresses.size()) DisconnectFromDevice(FALSE);
    }
    return all;
}

// Also works out where to look for the device after the restart, and does so before the dialog
// starts, because the dialog waits on the path the stream holds by then. A failure disconnects and
// returns FALSE without throwing.
BOOL CmpFamilyDoc::RebootSingle() {
    SetQuiet(TRUE);
    // Ends the quiet state in its destructor, so the document is made loud again on every way out,
    // an exception from the dialog included.
    struct Loud {
        CmpFamilyDoc* doc;
        ~Loud() { doc->SetQuiet(FALSE); }
    } loud{this};
    // A download may have given the drive another address: it comes back
    // there. A project that holds no Ethernet settings (an option-module
    // project with no Ethernet module in its slots) gave it none, and the
    // drive comes back where it was.
    if (m_pathState == EIP_PATH_USE_TCP && _IsEthernetAvailableInRegistry()) {
        const std::string driveAddress = _GetEthernetAddresFromDrive();
        // The path moves only if the stream was opened on the very address that
        // _GetEthernetAddresFromDrive returns. A device reached through a different address keeps
        // the path it has.
        if (m_pStream->m_open.ipAddress == driveAddress) {
            // Everything from the equals sign on is kept, so a path ending in "=3" gets the new
            // address and still ends in "=3". A path without the sign becomes the address alone.
            const size_t eq = m_ipPath.find('=');
            m_ipPath = _GetEthernetAddresFromRegistry() + (eq == std::string::npos ? std::string() : m_ipPath.substr(eq));
            m_pStream->SetTcpPath(m_ipPath.c_str());
        }
    }
    // The dialog's IDOK is not enough by itself; the stream must also be connected when the dialog
    // has closed.
    const BOOL ok = _RunRebootDialog(m_pStream->m_open.deviceId) == IDOK && IsConnected();
    if (!ok) {
        tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(4096), "[%s::RebootSingle] Error: Reboot timed out or was cancelled", _ClassName());
        DisconnectFromDevice(FALSE);
    }
    return ok;
}

// Virtual, so a family can bring its own dialog. RebootSingle needs IDOK for a device that came
// back and takes any other result as a failure. Without an application object the dialog runs with
// no parent.
int CmpFamilyDoc::_RunRebootDialog(DWORD deviceId) {
    CWinApp* app = CWinApp::Get();
    Kor3RebootDlg dlg(this, app ? app->GetMainWidget() : nullptr, deviceId, m_rebootSeconds, m_rebootDelayMs);
    return dlg.DoModal();
}

// ---------------------------------------------------------------------------
// Secure download

namespace {
// A lock of its own, apart from the one for the conversion question, because the two hooks are set
// and read independently.
std::mutex g_selectorLock;
CmpFamilyDoc::SecureSelector g_selector;

// The devices of a secure download, chosen in the Upload All dialog.
BOOL ChooseSecureDevices(const std::vector<std::unique_ptr<DevInfo>>& supported,
                         std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>& chosen) {
    UploadAll2Dlg dlg(supported, QApplication::activeWindow());
    dlg.SetWindowTitle("Secure Download");
    if (dlg.DoModal() != IDOK) return FALSE;
    std::vector<std::string> paths;
    std::vector<DWORD> types;
    dlg.GetPaths(paths, types);
    for (const std::string& p : paths) {
        auto device = std::make_unique<DevInfo>();
        // A path whose device information cannot be obtained is left out. The list can therefore
        // be shorter than the user's selection, or even empty, while the function still returns
        // TRUE.
        if (UploadAll2Dlg::GetDeviceInfo(p, *device)) chosen.emplace_back(p, std::move(device));
    }
    return TRUE;
}
}  // namespace

void CmpFamilyDoc::SetSecureSelector(SecureSelector selector) {
    std::lock_guard<std::mutex> g(g_selectorLock);
    g_selector = std::move(selector);
}

// The selector is copied under the lock and run outside it, so a dialog that stays open for
// minutes does not block SetSecureSelector. With none installed, the Upload All dialog is used.
BOOL CmpFamilyDoc::SelectSecureDevices(const std::vector<std::unique_ptr<DevInfo>>& supported,
                                       std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>& chosen) {
    SecureSelector selector;
    {
        std::lock_guard<std::mutex> g(g_selectorLock);
        selector = g_selector;
    }
    if (!selector) selector = ChooseSecureDevices;
    return selector(supported, chosen) ? TRUE : FALSE;
}

// Secure mode is switched on before the file is opened and off again at the end, whether or not
// anything was downloaded. The document does not outlast the procedure: it is closed even when the
// file would not open or the user cancelled.
void CmpFamilyDoc::SecureDownload(std::string path) {
    const RegTypeEnum familyType = static_cast<RegTypeEnum>(_IsXol4() ? 7 : 16);
    SetSecureMode(TRUE, familyType);
    if (m_pUApp) m_pUApp->SetModeSecure(1);
    ProxyDisconnect();
    DestroyProxy();
    UpdateAllViews(nullptr, kHintRegistryChanging);
    // The order of the three conditions matters: without a registry no file is opened, and a file
    // is asked whether it allows a secure download only once it has been loaded.
    const BOOL opened = m_pRegistry != nullptr && _OpenFile(path.c_str()) && _FileAllowsSecureDownload(path);
    if (opened) {
        m_pRegistry->InvokeAllCalcs();
        UpdateAllViews(nullptr, kHintRegistryChanged);
        SetTitle("Secure Download");
        // The device list follows the family whatever the secured file's type.
        m_secureRegType = familyType;
        // Set before _GetSupportedDevs is called, so that the list is built for the family's type
        // instead of the one the file brought along.
        m_regType = familyType;
        std::vector<std::unique_ptr<DevInfo>> supported;
        _GetSupportedDevs(&supported);
        std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>> chosen;
        if (SelectSecureDevices(supported, chosen)) {
            const WORD moduleId = _IsXol4() ? 9 : 6;
            const std::string source = std::string("[") + _ClassName() + "::SecureDownload]";
            _DownloadIntoChosen(
                chosen,
                [this, moduleId](const DevInfo& d) {
                    if (d.GetOption1ID() != moduleId) return false;
                    // The filter does more than accept or refuse: for a device it accepts, it also
                    // records the packed type code as the path's device type. Subgroup 5, product
                    // 30 and option 6 give 0x051E06.
                    m_pathDeviceType = static_cast<int>(static_cast<DWORD>(d.GetProductSubGroup()) << 16 |
                                                        static_cast<DWORD>(d.GetProductID()) << 8 | d.GetOption1ID());
                    return true;
                },
                source.c_str());
        }
    }
    SetSecureMode(FALSE, REG_INVALID);
    // Has to stay last. Closing may end the document's life, so no member may be used after it.
    OnCloseDocument();
}

// ---------------------------------------------------------------------------
// Going online

void CmpFamilyDoc::_AfterUpload() {
    // Without an application there is nothing to offer, and polling is not touched.
    if (!m_pUApp) return;
    // The container's post-upload step offers the device's non-volatile
    // values as the Upload NVM preference says, with polling held off for
    // its length and given back by the same hold, however it ends.
    PollingSuspension held(m_pRegistry, "Post Upload");
    m_pUApp->PostUpload(m_pRegistry);
}

// Without entries in the settings the limits are 1 and 247, the range of individual device
// addresses on a Modbus serial line.
void CmpFamilyDoc::_ChangeAddressLimits(WORD& minimum, WORD& maximum) {
    const std::string ini = TransferIniFile();
    minimum = static_cast<WORD>(GetPrivateProfileInt("Modbus", "MinNode", 1, ini.c_str()));
    maximum = static_cast<WORD>(GetPrivateProfileInt("Modbus", "MaxNode", 247, ini.c_str()));
}

// Goes online without transferring the project, so project and device must already agree. A
// different type or revision, which a download or upload would convert, is refused here with a
// message, and every refusal disconnects. The registry is not rebuilt on this path.
void CmpFamilyDoc::ReconnectAction() {
    const std::string cls = std::string("[") + _ClassName() + "::ReconnectAction]";
    auto trace = [&](const std::string& text) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s %s", cls.c_str(), text.c_str());
    };
    CDWordArray addresses;
    if (!m_pRegistry || !_GetAddresses(addresses) || addresses.empty()) return;
    TransferScope scope(*this);
    if (!scope.Acquired()) return;
    trace("- Checking connection");
    // A change made online and never sent: a refusal names it as the cause.
    const bool unsent = m_registry.HasUnsentChanges();
    const DWORD first = addresses.front();
    // Counts the polling holds still in force. It goes up and down with the SuspendPolling calls,
    // so the end knows how many to give back wherever a step threw.
    int suspensions = 0;
    std::unique_ptr<DevInfo> identity;
    const std::string advice = "\n\nPossible Solution:\nPerform download or upload to define the communication configuration.";
    try {
        // Only the drive family sets its path up again from the document's state. The option
        // module opens the stream with the settings it already has.
        if (!_IsXol4()) {
            if (m_pathState == EIP_PATH_UNKNOWN) {
                TransferWarn("The communication configuration has not been defined.\n\nPossible Solution:\nPerform download or upload.");
                throw CDisconnectException2();
            }
            const std::string ini = TransferIniFile();
            if (m_pathState == EIP_PATH_USE_SERIAL) {
                // The port goes into the settings and the pending address is emptied, so that a
                // leftover address does not turn the next transfer to TCP.
                WritePrivateProfileString("Serial", "Port", std::to_string(m_comPort).c_str(), ini.c_str());
                WritePrivateProfileString("TCP", "IP", "", ini.c_str());
                _SetStreamTcp(FALSE);
                m_pStream->m_open.comPort = static_cast<WORD>(m_comPort);
                // The serial path is settled as every command's is: a port
                // the communications server holds for another is refused.
                SetPathState(ReconnectTitle(first).c_str(), "none", addresses,
                             static_cast<DWORD>(m_pathDeviceType));
            } else if (m_pathState == EIP_PATH_USE_TCP) {
                WritePrivateProfileString("TCP", "IP", "", ini.c_str());
                m_pStream->SetTcpPath(m_ipPath.c_str());
                _SetStreamTcp(TRUE);
            } else {
                throw CDisconnectException2();
            }
        }
        m_pStream->m_open.deviceId = static_cast<WORD>(first);
        if (m_pStream->OpenStream() != 0) {
            TransferWarn("Communications Channel reports - " + m_pStream->GetLastStatusText() + advice);
            throw CDisconnectException2();
        }
        if (m_pRegistry->IsPoll()) {
            m_pRegistry->SuspendPolling(1, "ReconnectAction - one");
            suspensions = 1;
        }
        _WaitStreamIdle(10, 50);
        identity = _Identity(first);
        if (!identity || identity->GetOption1ID() != (_IsXol4() ? 9 : 6)) {
            trace(_IsXol4() ? "- device not Vireo" : "- device not VyxP");
            throw CDisconnectException(14056, 14057);
        }
        auto typeText = [this](RegTypeEnum t) {
            std::string text;
            m_pRegistry->GetRegistryTypeString(t, text);
            return text;
        };
        if (!_IsXol4()) {
            const RegTypeEnum t = GetRegistryType(identity->GetOption2ID(), identity->GetOption3ID());
            // The type is compared before the registry is put online, so a device of another type
            // is turned away before any registry value is read from it.
            if (t != m_regType) {
                TransferWarn(Format("Caldris Pro cannot reconnect the current application\nbecause Caldris's user application "
                            "Registry type (%s) does not match the device (%s).",
                            typeText(m_regType).c_str(), typeText(t).c_str()));
                throw CDisconnectException2();
            }
        }
        UpdateAllViews(nullptr, kHintRegistryChanging);
        trace("- Checking registry revision");
        RevEnum moduleRev = REV_0;
        unsigned short baseRev = 0;
        m_pRegistry->GetInterfaceRev(moduleRev, baseRev);
        m_pRegistry->SetOnlineStatus(1);
        TqlVariant value;
        if (_IsXol4()) _ReadDirect("ProductRevInfo.FWMaxRegRev", value);
        if (!_ReadDirect(_IsXol4() ? "ProductRevInfo.UserAppRegRev" : "ProductRevInfo.RegistryRevision", value)) {
            // Said as what it is: no revision could be read.
            TransferWarn("Caldris Pro cannot reconnect because the application revision of the device could not be read." + advice);
            throw CDisconnectException2();
        }
        const int v = static_cast<int>(value);
        // Tested before the comparison with the project's revision, so that a device at 37 is
        // reported as too new for the program and not merely as different.
        if (v > kHighestInterfaceRev) {
            TransferWarn(_IsXol4() ? Format("Caldris Pro cannot reconnect the current application (IRev %d) because it is newer "
                                    "than what Caldris Pro can support (IRev %d).",
                                    v, kHighestInterfaceRev)
                           : Format("Caldris Pro cannot reconnect to the current application(IRev%d) because it is newer "
                                    "than what the Caldris revision(IRev %d) supports.",
                                    v, kHighestInterfaceRev));
            throw CDisconnectException2();
        }
        if (_IsXol4()) {
            const RegTypeEnum t = GetRegistryType(0, 0);
            if (t != m_regType) {
                TransferWarn(Format("Caldris Pro cannot reconnect the current application\nbecause Caldris's user application "
                            "Registry type (%s) does not match the device (%s).\n\nPossible Solution:\nPerform download "
                            "or upload.",
                            typeText(m_regType).c_str(), typeText(t).c_str()));
                throw CDisconnectException2();
            }
        }
        // Only equal revisions will do: a project at 33 and a device at 34 are refused, since
        // their values would not be laid out alike.
        if (v != moduleRev) {
            TransferWarn(Format("Caldris Pro cannot reconnect the current user application\nbecause Interface Revisions do not "
                        "match.\nCaldris's user application IRev = %d , Drives user application IRev = %d.",
                        moduleRev, v) +
                 advice);
            throw CDisconnectException2();
        }
        m_pRegistry->SetOnlineStatus(1);
        // Taken whether or not polling was running, unlike the first hold, so suspensions is now 2
        // if polling was on and 1 if it was not.
        m_pRegistry->SuspendPolling(1, "ReconnectAction - TWO");
        ++suspensions;
        trace("- checking for a secured file");
        TqlVariant prevent;
        if (!_ReadDirect("ProductRevInfo.PreventUpload", prevent)) {
            TransferWarn("Cannot read the sercure Mode flag ProductRevInfo.PreventUpload");
            throw CDisconnectException2();
        }
        if (static_cast<int>(prevent) == 1) {
            TransferWarn("Caldris Pro cannot reconnect to the current application because it is protected by the author.");
            throw CDisconnectException2();
        }
        // Runs last, when type and revision are known to agree, so a refusal here means that the
        // contents differ.
        if (!_ReconnectActionAdditionalTests()) {
            TransferWarn(std::string("Caldris Pro cannot reconnect the current application because it does not match the "
                             "application previously downloaded to the drive.\n\nPossible Solution:\nPerform download or "
                             "upload to resysnchronize the parameter data.") +
                         (unsent ? "\n\nCause: a change made while online was not sent to the drive (Device > Update "
                                   "Drive) before the project went offline."
                                 : ""));
            throw CDisconnectException2();
        }
        // Given back before _AfterUpload, which takes a hold of its own for the length of its
        // step.
        m_pRegistry->SuspendPolling(0, "ReconnectAction - TWO");
        --suspensions;
        _AfterUpload();
        if (m_pUApp) m_pUApp->SetOptionIDs(identity->GetOption2ID(), identity->GetOption3ID());
    } catch (const CDisconnectException& e) {
        WarningBox(e.m_nProblemId, e.m_nSolutionId);
        DisconnectFromDevice(FALSE);
    } catch (const CDisconnectException3& e) {
        TransferWarn(e.GetBoxText());
        DisconnectFromDevice(FALSE);
    } catch (...) {
        DisconnectFromDevice(FALSE);
    }
    UpdateAllViews(nullptr, kHintRegistryChanged);
    // Done while a hold that is still counted remains in force; the holds are given back
    // afterwards.
    m_pRegistry->InvokeAllCalcs();
    if (suspensions > 0) m_pRegistry->SuspendPolling(0, "ReconnectAction - one");
    // The line above gives back one hold and this loop the rest. A failure with 2 in force runs it
    // once, and after a successful reconnect at most 1 is left and it does not run.
    for (int i = 1; i < suspensions; ++i) m_pRegistry->SuspendPolling(0, "ReconnectAction - cleanup");
    trace("- exit");
}
