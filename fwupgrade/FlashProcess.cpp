/*
 * Plays an image's scripts on one device. PlaybackScript prepares the run on the GUI thread,
 * starts DoWork on a worker thread and serves it until it ends; DoWork hands each line to
 * _ExecuteLine, which picks the transport calls by the device's path and the line's action. A line
 * fails by leaving a nonzero m_hResult or by throwing, and DoWork turns both into the result the
 * player reads after joining. m_guiLock and m_guiWake guard the hand-over of work to the GUI
 * thread. SetCurrentDevice comes before PlaybackScript, which takes the path and device number
 * from it.
 */
#include "fwupgrade/FlashProcess.h"
#include "fwupgrade/TempImageFile.h"

#include "fwimage/ApplicationFmt5.h"
#include "platform/gui/dataexchange.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr HRESULT kFail = static_cast<HRESULT>(E_FAIL);
// The prompt of a script line stays above every window.
constexpr UINT kSystemModal = 0x1000;

// Disconnects the transport and closes its progress window on every way out
// of the player.
class PlayerSession {
public:
    explicit PlayerSession(cKor3Transport& t) : m_t(t) {}
    // After a finished run PlaybackScript has already made both calls ahead of its closing message
    // box, so they must bear being repeated.
    ~PlayerSession() {
        m_t.EndTransferProgressDialog();
        m_t.Disconnect();
    }
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

private:
    cKor3Transport& m_t;
};


}  // namespace

FlashProcess::FlashProcess() : FlashProcess(Timing{}) {}

FlashProcess::FlashProcess(const Timing& timing) : m_timing(timing) {}

FlashProcess::~FlashProcess() {
    // The worker has to be gone before the members that DoWork uses are destroyed.
    Stop();
    JoinThread();
}

void FlashProcess::SetCurrentDevice(FshDevInfo* record, DevInfo* identity, DWORD address) {
    // Both pointers are kept, not owned: the caller keeps record and identity alive for as long as
    // a run may use them.
    m_pDevRecord = record;
    m_pDevInfo = identity;
    m_nDeviceAddress = address;
    m_transport.SetDeviceId(address);
}

void FlashProcess::_Trace(const char* format, ...) const {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes in as an argument of "%s", so a percent sign in it, say from a script
    // message, is not read as a format. Text beyond 1023 characters is cut off.
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "%s", text);
}

void FlashProcess::_Fail() {
    m_hResult = kFail;
    throw CUserException();
}

BOOL FlashProcess::ConnectCheck() {
    // A check only: the player opens the connection again on the device's own path.
    const int status = m_transport.Connect(FALSE, TRUE);
    m_transport.Disconnect();
    return status == 1 || status == 3 || status == -1 ? FALSE : TRUE;
}

WORD FlashProcess::FileId(const CApplicationBase& app) {
    const auto* fmt5 = dynamic_cast<const CApplicationFmt5*>(&app);
    return fmt5 ? fmt5->GetFileId() : 0;
}

CApplicationBase& FlashProcess::_App(UINT app) {
    // The index comes from a script line, so a number past the list and an empty entry are both
    // caught. The player's byte count calls this before the worker starts, so a bad link in a load
    // line ends the run before anything is loaded.
    if (app >= m_apps.size() || !m_apps[app].pApp) {
        _Trace("[FlashProcess] Application %u is not in the image.", app);
        _Fail();
    }
    return *m_apps[app].pApp;
}

// ------------------------------------------------------------ the player

HRESULT FlashProcess::PlaybackScript(const std::string& address, std::vector<tagScriptList>& scripts) {
    if (scripts.empty()) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "FLASH EXCEPTION *** PlaybackScripts has NO scripts.");
        InfoBox(14100);
        throw CUserException();
    }
    _Trace("[FlashProcess::PlaybackScript] Start Playback - Script count = %d", static_cast<int>(scripts.size()));
    _Trace("[FlashProcess::PlaybackScript] Start Playback - Path = %s", address.c_str());
    m_guiThread = std::this_thread::get_id();
    m_bAbortRequested = false;
    m_bKeysWritten = false;
    m_strFailure.clear();
    // Every device reads its own revision: nothing of the previous one is used.
    m_nProtoRev = 0;
    m_dictionary = FlashDictionary();
    // Without an identity both flags are FALSE and the device takes the Modbus path.
    m_bXol4 = m_pDevInfo && m_pDevInfo->GetOption1ID() == 9;
    m_bVyxP = m_pDevInfo && m_pDevInfo->IsVyxPModule();

    // A prefix test, sensitive to case: "COM12" selects serial port 12, and text without the
    // prefix is taken as an IP address.
    if (address.rfind("COM", 0) == 0) {
        // The device's own port, given to the transport: the user's
        // communications settings stay as they were saved.
        m_transport.SetSerialPort(std::atoi(address.c_str() + 3));
        m_transport.SetMode(CTransportLayer::MODE_SERIAL, m_bXol4);
    } else {
        m_transport.SetMode(CTransportLayer::MODE_TCP, m_bXol4);
        m_transport.SetIpAddress(address);
    }
    const DWORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : m_nDeviceAddress;
    m_transport.SetDeviceId(slave);
    // Declared before Connect, so that a failed connection is cleaned up too.
    PlayerSession session(m_transport);
    const int status = m_transport.Connect(FALSE, TRUE);
    if (status != 0) {
        _Trace("[FlashProcess::_PlaybackScript] CTransportLayer::Connect failed with code %d", status);
        // The user learns why nothing happened.
        char text[256];
        // The message text is itself the format, so its conversion has to match the single
        // unsigned long passed.
        std::snprintf(text, sizeof text, LoadMessageString(14103).c_str(), static_cast<unsigned long>(slave));
        ErrorBox(text, 14103, 14110);
        if (m_pDevRecord) m_pDevRecord->m_nStatus = 1;
        return kFail;
    }
    m_hResult = 0;
    m_pPlayScripts = &scripts;

    if (m_bXol4) {
        _Trace("[FlashProcess::PlaybackScript] Device is an Xol_Vireo");
        // OK reads the enable state again rather than overriding it: the loop is left only when
        // the drive reads disabled or the user cancels.
        for (;;) {
            UINT type = 0;
            UINT enabled = m_transport.ReadParameter(m_nDeviceAddress, 10, 2, type, 1);
            if (enabled == 0) break;
            char text[256];
            std::snprintf(text, sizeof text, LoadMessageString(14090).c_str(), static_cast<int>(m_nDeviceAddress));
            if (OkCancelInfoBox(text, 14090) != IDOK) {
                m_hResult = kFail;
                return kFail;
            }
        }
    } else if (m_bVyxP) {
        _Trace("[FlashProcess::PlaybackScript] Device is an Vyx-P");
        for (;;) {
            int enabled = 0;
            _Reg_GetAxisDriveEnableStatus(enabled);
            if (!enabled) break;
            char text[256];
            std::snprintf(text, sizeof text, LoadMessageString(14090).c_str(), static_cast<int>(m_nDeviceAddress));
            if (OkCancelInfoBox(text, 14090) != IDOK) {
                m_hResult = kFail;
                return kFail;
            }
        }
    } else if (!_mb_WaitDriveDisabled()) {
        m_hResult = kFail;
        return kFail;
    }

    // Totals for the progress window, taken in one pass over the scripts before the worker uses
    // them. A script that a GOTO plays twice is still counted once.
    DWORD bytes = 0, binaries = 0;
    for (auto& entry : scripts) {
        CScript& script = *entry.pScript;
        binaries += script.GetLoadCount();
        for (CScript::enumScriptAction a = script.GetFirstAction();; a = script.GetNextAction()) {
            // Relies on GOTO being the highest action value; a new action added after it would be
            // refused here.
            if (a > CScript::GOTO) {
                _Trace("[FlashProcess::_PlaybackScript]Unknown script action %d", static_cast<int>(a));
                throw CUserException();
            }
            if (a == CScript::LOAD_BINARY || a == CScript::LOAD_BINARY_PROTOCOL)
                bytes += static_cast<DWORD>(_App(script.GetActionLink()).GetBlob().size());
            if (a == CScript::END) break;
        }
    }
    _Trace("[FlashProcess::PlaybackScript] Total bytes = %d, binaries = %d", static_cast<int>(bytes),
           static_cast<int>(binaries));
    // The window shows the whole run; each application loaded begins an image of its own.
    m_transport.StartTransferProgressDialog(binaries, bytes, 0);

    // Raised before the thread exists, since the loop below would otherwise end at once if the
    // worker had not yet got going. When the thread cannot be created the flag drops again, the
    // loop is skipped and the common ending reports the failure.
    m_bRunning = TRUE;
    if (!CreateThread(0, 0, nullptr, 1)) {
        m_bRunning = FALSE;
        m_hResult = kFail;
    } else {
        _Trace("[FlashProcess::PlaybackScript] Starting upgrade thread");
    }
    while (m_bRunning) {
        _ServeGui();
        ProcessIdle();
        std::unique_lock<std::mutex> lock(m_guiLock);
        // A hand-over or the end of the run wakes the player early; otherwise it wakes after 5 ms
        // so that GUI messages keep being dispatched.
        m_guiWake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_guiWork || !m_bRunning; });
    }
    // The join comes before m_strFailure is read and m_pPlayScripts is cleared: neither is atomic,
    // and the worker may use both until it ends.
    JoinThread();
    _Trace("[FlashProcess::PlaybackScript] Upgrade thread finished.  Checking status");
    m_pPlayScripts = nullptr;
    const HRESULT result = m_hResult;
    m_transport.EndTransferProgressDialog();
    m_transport.Disconnect();
    // A run the device's answer ended says so: "Operation canceled." is for
    // the user's own cancel and abort.
    if (result != 0 && !m_strFailure.empty())
        ErrorBox(m_strFailure.c_str(), 14106, 14110);
    else
        InfoBox(result != 0 ? 14102 : 14529);
    _Trace("[FlashProcess::PlaybackScript] Done");
    return result;
}

// ------------------------------------------------------ worker and player

bool FlashProcess::_OnGuiThread() const { return !m_bRunning || std::this_thread::get_id() == m_guiThread; }

void FlashProcess::_RunOnGui(const std::function<void()>& work) {
    // While nothing runs, any thread counts as the GUI thread and does the work itself, as no
    // player loop would be there to serve it.
    if (_OnGuiThread()) {
        work();
        return;
    }
    std::unique_lock<std::mutex> lock(m_guiLock);
    // There is room for one errand at a time. m_guiDone is reset under the same lock that
    // publishes the work, so an earlier errand's completion cannot end this wait. The caller stays
    // blocked until the work has run, which is why the lambdas may capture its locals by
    // reference.
    m_guiDone = false;
    m_guiWork = work;
    m_guiWake.notify_all();
    m_guiWake.wait(lock, [this] { return m_guiDone; });
}

void FlashProcess::_ServeGui() {
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(m_guiLock);
        // The errand is taken out under the lock but run without it, so a long one does not hold
        // the lock. The slot is then cleared explicitly, because a moved-from function has no
        // specified state and the player's wait tests it.
        work = std::move(m_guiWork);
        m_guiWork = nullptr;
    }
    if (work) work();
    // The Abort of the progress window is noted before the worker goes on.
    if (m_transport.IsTransferAborted()) m_bAbortRequested = true;
    if (work) {
        std::lock_guard<std::mutex> lock(m_guiLock);
        m_guiDone = true;
        m_guiWake.notify_all();
    }
}

bool FlashProcess::_AbortNoted() {
    if (_OnGuiThread()) return m_bAbortRequested || m_transport.IsTransferAborted();
    // The player notes the progress window's Abort each time it serves the
    // worker: an empty errand brings the window's present answer.
    _RunOnGui([] {});
    return m_bAbortRequested;
}

namespace {
// The end of a STOP line: leaves the run with result 0.
struct StopRun {};
}  // namespace

void FlashProcess::DoWork() {
    m_bRunning = TRUE;
    std::vector<tagScriptList>& scripts = *m_pPlayScripts;
    _Trace("[FlashProcess::DoWork] ENTER");
    _Trace("[FlashProcess::DoWork] Processing scripts (# of scripts = %d)", static_cast<int>(scripts.size()));
    try {
        int started = 0;
        for (size_t i = 0; i < scripts.size();) {
            // Counts scripts started, repeats through GOTO included: the 256th still runs and the
            // 257th fails the run.
            if (++started > kMaxScriptsPerRun) {
                _Trace("[FlashProcess::DoWork] More than %d scripts in one run: the scripts loop.", kMaxScriptsPerRun);
                _Fail();
            }
            CScript& script = *scripts[i].pScript;
            _Trace("[FlashProcess::DoWork] Start Script %d, # of lines=%d", static_cast<int>(i),
                   static_cast<int>(script.GetLineCount()));
            // A GOTO line overwrites this default, but the jump happens only once the script
            // reaches its end. A GOTO to 2 in script 0 therefore skips script 1, after any lines
            // that follow it in script 0 have been played.
            size_t next = i + 1;
            int line = 0;
            CScript::enumScriptAction action = script.GetFirstAction();
            for (;;) {
                // Cleared for each line, so an action that sets no result counts as a success.
                m_hResult = 0;
                _ExecuteLine(script, action, line, next);
                // Moves on only after the line has run, because GetActionLink and GetActionMessage
                // take no index and read the script's current line.
                CScript::enumScriptAction following = script.GetNextAction();
                if (m_hResult != 0) {
                    // The first failed line ends the run.
                    _Trace("[FlashProcess::DoWork] Script Line%d failed: the upgrade ends", line);
                    _Fail();
                }
                if (m_bAbortRequested) {
                    _Trace("[FlashProcess::DoWork]Script Execution aborted");
                    _Fail();
                }
                ++line;
                if (following == CScript::END) break;
                action = following;
            }
            i = next;
        }
    } catch (const StopRun&) {
        // A STOP line ends the run with the result it set (0).
    } catch (const std::exception& e) {
        _Trace("[FlashProcess::DoWork] Caught a thrown exception (%s)", e.what());
        m_hResult = kFail;
    } catch (...) {
        // Every other end of the run is a failure, whatever the last line set.
        _Trace("[FlashProcess::DoWork] Caught a thrown exception");
        m_hResult = kFail;
    }
    // Done while m_bRunning is still TRUE: once it drops, the player leaves its loop and
    // disconnects the transport these writes need.
    _ClearKeysAfterRun();
    _Trace("[FlashProcess::DoWork] DONE");
    Stop();
    {
        // The flag changes under the lock the player waits with, so the wake-up cannot fall
        // between its test and its sleep.
        std::lock_guard<std::mutex> lock(m_guiLock);
        m_bRunning = FALSE;
        m_guiWake.notify_all();
    }
}

void FlashProcess::_ExecuteLine(CScript& script, CScript::enumScriptAction action, int line, size_t& nextScript) {
    const bool xol4 = m_bXol4, vyxp = m_bVyxP;
    auto findSlot = [&] { m_transport.FindXol4SlotForDevice(m_nDeviceAddress, 1); };
    switch (action) {
    // Reached only when END is a script's first action; DoWork leaves its loop before executing a
    // later one.
    case CScript::END:
        _Trace("[FlashProcess::DoWork] Script Line%d - END OF SCRIPT", line);
        break;
    // On the Modbus path this line is only traced and counts as done; COMMAND behaves the same way
    // there.
    case CScript::REBOOT:
        _Trace("[FlashProcess::DoWork] Script Line%d - REBOOT", line);
        if (xol4) {
            findSlot();
            if (!m_transport.WarmStart()) m_hResult = kFail;
        } else if (vyxp) {
            _Reg_WarmStart();
        }
        break;
    case CScript::CLEAR_USER_PRGM:
        _Trace("[FlashProcess::DoWork] Script Line%d - CLEAR_USER_PRGM", line);
        break;
    case CScript::DISCARD_PREV_FLASH:
    case CScript::COMMIT_CURR_FLASH:
        _Trace(action == CScript::DISCARD_PREV_FLASH ? "[FlashProcess::DoWork] Script Line%d - DISCARD_PREV_FLASH"
                                                     : "[FlashProcess::DoWork] Script Line%d - COMMIT_CURR_FLASH",
               line);
        // Only the option-module path sends a signal; on the other two the line succeeds without
        // contacting the device.
        if (xol4) {
            findSlot();
            const int signal = action == CScript::DISCARD_PREV_FLASH ? cKor3Transport::eSignalDPF : cKor3Transport::eSignalCCF;
            if (m_transport.SignalFirmware(signal) != S_OK) m_hResult = kFail;
        }
        break;
    case CScript::LOAD_BINARY: {
        _Trace("[FlashProcess::DoWork] Script Line%d - Load Binary", line);
        const UINT app = script.GetActionLink();
        if (xol4) {
            findSlot();
            m_hResult = _UpgradeRkWithApp(app);
        } else if (vyxp) {
            // The registry calls report failure by throwing, so the return value is not needed.
            _Reg_SendApplication(app);
        } else {
            m_hResult = _mb_UpgradeNyrWithApp(app);
        }
        break;
    }
    case CScript::MESSAGE: {
        const std::string text = script.GetActionMessage();
        _RunOnGui([&] { m_transport.SetTransferProgressMessage(text); });
        _Trace("[FlashProcess::DoWork]Script Line%d *** Script message = %s ***", line, text.c_str());
        break;
    }
    case CScript::COMMAND: {
        const std::string text = script.GetActionMessage();
        _Trace("[FlashProcess::DoWork] Script Line%d - CMD=%s", line, text.c_str());
        if (xol4) {
            findSlot();
            if (m_transport.SignalFirmware(text) != S_OK) m_hResult = kFail;
        } else if (vyxp) {
            _Reg_SendCommand(text);
        }
        break;
    }
    case CScript::LOAD_BINARY_PROTOCOL:
        _Trace("[FlashProcess::DoWork] Script Line%d - Load Binary using Protocol", line);
        _LoadBinaryByProtocol(script.GetActionLink(), script.GetActionProtocol());
        break;
    case CScript::PROMPT: {
        _Trace("[FlashProcess::DoWork] Script Line%d - Prompt", line);
        plat::MessageBoxRequest box;
        box.text = script.GetActionMessage();
        box.caption = "Upgrade Step";
        box.type = MB_OKCANCEL | MB_ICONSTOP | kSystemModal;
        if (plat::MessageBox(box) != IDOK) _Fail();
        break;
    }
    case CScript::STOP:
        _Trace("[FlashProcess::DoWork]Script Line%d, STOP executed", line);
        m_hResult = 0;
        // Thrown so that the remaining lines and scripts are skipped; DoWork catches it ahead of
        // the handlers that set E_FAIL.
        throw StopRun{};
    case CScript::GOTO: {
        const UINT target = script.GetActionLink();
        // Links count from 0: with three scripts, 0 to 2 are accepted and 3 fails the run.
        if (target < m_pPlayScripts->size()) {
            _Trace("[FlashProcess::DoWork] Script Line%d, GOTO script called -> %d", line, static_cast<int>(target));
            nextScript = target;
        } else {
            _Trace("[FlashProcess::DoWork] Script Line%d, GOTO:  Script (%d) doesn't exist", line, static_cast<int>(target));
            _Fail();
        }
        break;
    }
    default:
        tqlTraceDlg::PostMsg("[FlashProcess::DoWork]Script Line%d,Unknown script action (%d)", line, static_cast<int>(action));
        _Fail();
    }
}

void FlashProcess::_LoadBinaryByProtocol(UINT app, DWORD protocol) {
    // The script's protocol decides here, not the device's path as for LOAD_BINARY.
    switch (protocol) {
    case CScript::PROTOCOL_MODBUS:
        m_hResult = _mb_UpgradeNyrWithApp(app);
        break;
    case CScript::PROTOCOL_FILE_TRANSFER:
        m_hResult = _UpgradeRkWithApp(app);
        break;
    case CScript::PROTOCOL_REGISTRY:
        _Reg_SendApplication(app);
        break;
    default:
        // A protocol this worker does not speak loads nothing: the line fails.
        _Trace("[FlashProcess::DoWork] Unknown load protocol %u", static_cast<unsigned>(protocol));
        m_hResult = kFail;
        break;
    }
}

void FlashProcess::_ClearKeysAfterRun() {
    if (!m_bKeysWritten) return;
    // DoWork calls this outside its own try block. An exception let through would skip the
    // lowering of m_bRunning, and the player would never see the run end.
    try {
        _mb_SetProgramKeys(FALSE);
    } catch (...) {
        _Trace("[FlashProcess::DoWork] The program keys could not be cleared.");
    }
}

// ----------------------------------------------------- option-module path

HRESULT FlashProcess::_UpgradeRkWithApp(UINT app) {
    _Trace("[FlashProcess::_UpgradeRkWithApp] uiApp = %d", static_cast<int>(app));
    CApplicationBase& application = _App(app);
    // The file lasts until this method returns, so FileSend has to be finished with it by then.
    TempImageFile file(m_strTempFolder);
    if (file.Path().empty()) {
        _Trace("[FlashProcess::_UpgradeRkWithApp] No temporary file could be made.");
        return kFail;
    }
    if (!file.Write(application.GetBlob().data(), application.GetBlob().size())) {
        _Trace("[FlashProcess::_UpgradeRkWithApp] The temporary file could not be written.");
        return kFail;
    }
    _Trace("[FlashProcess::_UpgradeRkWithApp] Temporary Flash binary file - %s sz=%d", file.Path().c_str(),
           static_cast<int>(application.GetBlob().size()));
    const BYTE id = static_cast<BYTE>(FileId(application) & 0xFF);
    // The name on the device is the single character of the file id's low byte: id 0x0141 gives
    // 0x41, "A". A low byte of 0, as for applications not in format 5, gives an empty name.
    const std::string deviceFile = id ? std::string(1, static_cast<char>(id)) : std::string();
    HRESULT result = kFail;
    // The file transfer runs its own worker and window: the GUI thread starts it.
    _RunOnGui([&] { result = m_transport.FileSend(m_nDeviceAddress, file.Path(), deviceFile, 0); });
    _Trace("[FlashProcess::_UpgradeRkWithApp] uiApp = %d - Done (%d)", static_cast<int>(app), static_cast<int>(result));
    // Any code other than S_OK becomes E_FAIL, so callers see just 0 or E_FAIL.
    return result == S_OK ? 0 : kFail;
}
