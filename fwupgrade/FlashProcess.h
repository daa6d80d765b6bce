// The upgrade worker: upgrades the firmware of one device at a time by
// playing an image's scripts on a worker thread.
//
// The upgrade dialog fills the image, the applications and scripts lists and
// the current device, then calls PlaybackScript with the device's address
// and the scripts that fit it. The player (GUI thread) connects the device
// transport, makes sure the drive's enable input is off, opens the transfer
// progress window, runs DoWork on the worker thread and keeps the GUI's
// message loop turning until the worker has finished, then disconnects and
// tells the user the outcome.
//
// Each device takes one of three paths: the option-module path (option-1 id
// 9: the transport's parameter channel, file transfer and firmware signals),
// the registry-packet path of the Vyx-P drive, and the Modbus boot-loader
// path of every other device.
//
// Rules that keep a run sound:
// - The first failed line, a cancelled prompt or the user's Abort ends the
//   whole run with E_FAIL; a GOTO loop ends after kMaxScriptsPerRun scripts.
//   The Abort is read after every line and, on the Modbus path, after every
//   sector: an application's transfer stops at the sector the device took,
//   without the end command that would start it.
// - Every way out of the player disconnects the transport and closes the
//   progress window; a run that wrote the program keys clears them again.
// - The worker thread never touches a window: what the progress window and
//   the file transfer need of the GUI thread is handed to the player, which
//   carries it out between the GUI messages it dispatches.
// - The running flag and the result are atomic: the worker writes them, the
//   player reads them.
#pragma once
#include "commhub/FlashDictionary.h"
#include "commhub/FshDevInfo.h"
#include "drivelink/DevInfo.h"
#include "drivelink/cKor3Transport.h"
#include "fwimage/Fwimage.h"
#include "netbus/MbThinThread.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FlashProcess : public MbThinThread {
public:
    struct tagAppList {
        CApplicationBase* pApp = nullptr;
        DWORD nSent = 0;  // bytes of the application sent so far
    };
    struct tagScriptList {
        CScript* pScript = nullptr;
        DWORD nUnused = 0;
    };
    // The waits of the protocols in milliseconds; tests shorten them.
    struct Timing {
        DWORD bootWaitMs = 2000;        // after the start-boot command
        DWORD commandPollMs = 50;       // read-back of a command or a busy status
        DWORD commandLimitMs = 30000;   // longest wait for a command or a busy status
        DWORD erasePollMs = 500;        // registry flash status during an erase
        DWORD modbusTimeoutMs = 500;    // reply time-out of the Modbus path
        DWORD eraseTimeoutMs = 30000;   // reply time-out of the registry erase request
        DWORD warmStartTimeoutMs = 60000;  // reply time-out of the registry warm start
    };
    // A GOTO that would start more scripts than this in one run fails it.
    static constexpr int kMaxScriptsPerRun = 256;
    // Header words of a sector packet by programming revision: the packet
    // number, and at revision 3 the program command before it.
    static WORD HeaderWords(WORD revision) { return revision >= 3 ? 2 : 1; }
    // Padding of a short last sector and of an odd last byte: erased flash.
    static constexpr BYTE kPadByte = 0xFF;

    FlashProcess();
    explicit FlashProcess(const Timing& timing);
    ~FlashProcess() override;
    // The waits of the next runs.
    void SetTiming(const Timing& timing) { m_timing = timing; }
    const Timing& GetTiming() const { return m_timing; }

    // Plays the scripts on the device at address ("COM" and the port number,
    // or an IP address). 0 when every line succeeded, E_FAIL otherwise. An
    // empty list and a failed enable check leave by CUserException.
    HRESULT PlaybackScript(const std::string& address, std::vector<tagScriptList>& scripts);

    // What the dialog sets up before it plays.
    CFwimage& GetFwimage() { return m_image; }
    std::vector<tagAppList>& GetApps() { return m_apps; }
    std::vector<tagScriptList>& GetScripts() { return m_scripts; }
    cKor3Transport& GetTransport() { return m_transport; }
    void SetCurrentDevice(FshDevInfo* record, DevInfo* identity, DWORD address);
    FshDevInfo* GetCurrentDeviceRecord() const { return m_pDevRecord; }
    const DevInfo* GetCurrentDeviceIdentity() const { return m_pDevInfo; }
    DWORD GetDeviceAddress() const { return m_nDeviceAddress; }
    tagAppList* GetCurrentApp() const { return m_pCurrentApp; }
    WORD GetProtocolRevision() const { return m_nProtoRev; }
    const FlashDictionary& GetDictionary() const { return m_dictionary; }
    HRESULT GetResult() const { return m_hResult.load(); }
    // What the user is told of the last run when the device's own answer
    // ended it (a refused or missing reply, a status the boot loader
    // reported); empty when the run ended otherwise (a cancel, an abort).
    // Read once the run is over.
    const std::string& GetFailureText() const { return m_strFailure; }
    BOOL IsRunning() const { return m_bRunning.load(); }
    // Opens the transport as the dialog's connect check does: FALSE for the
    // transport's results 1, 3 and -1 (the transport stays closed then).
    BOOL ConnectCheck();

    // Where the option-module path makes its temporary files (empty: the
    // user's runtime folder, else the system's temporary folder).
    void SetTempFolder(const std::string& folder) { m_strTempFolder = folder; }

    // Option-module path: loads application app into the module by file
    // transfer, through a private temporary file that is removed afterwards.
    HRESULT _UpgradeRkWithApp(UINT app);

    // Registry-packet path. Each throws CUserException (result E_FAIL) on failure.
    BOOL _Reg_GetAxisDriveEnableStatus(int& enabled);
    BOOL _Reg_GetFlashStatus(int& status);
    BOOL _Reg_SendCommand(const std::string& text);
    BOOL _Reg_EraseApplication(UINT app);
    BOOL _Reg_SendApplication(UINT app);
    BOOL _Reg_WarmStart();

    // Modbus path. "Fail" means result E_FAIL and CUserException.
    WORD _mb_CheckResult(WORD code);
    void _mb_VerifyProtoRevs();
    BOOL _mb_WaitDriveDisabled();
    void _mb_SetSelectedAppType(WORD type);
    void _mb_VerifyFirmwareSize();
    void _mb_SetStartBootCommand();
    void _mb_SetProgramKeys(BOOL enable);
    void _mb_SetUpdateCommand(WORD command);
    void _mb_Upgrade();
    short _mb_GetStatus();
    HRESULT _mb_UpgradeNyrWithApp(UINT app);
    // Keeps the first failure text of the run (message id, formatted with
    // the device's address and, where the message takes one, a detail).
    void _NoteFailure(UINT messageId, const std::string& detail = {});

    // The file id of an application (format 5; 0 for the other formats).
    static WORD FileId(const CApplicationBase& app);

    // The device kind of the Modbus path: subgroup × 256 + option-1 id.
    WORD DeviceKind() const;
    // The wire address of the protocol-revision registers of a device kind.
    static WORD ProtocolRevisionAddress(WORD kind);

protected:
    void DoWork() override;

private:
    // One executed line; throws to end the run.
    void _ExecuteLine(CScript& script, CScript::enumScriptAction action, int line, size_t& nextScript);
    void _LoadBinaryByProtocol(UINT app, DWORD protocol);
    [[noreturn]] void _Fail();
    // The registry exchange of Part "common exchange": sends request,
    // checks the reply's length and echo; the reply.
    std::vector<BYTE> _RegExchange(const std::vector<BYTE>& request, size_t minReply, size_t echoBytes,
                                   const char* prefix);
    CApplicationBase& _App(UINT app);
    // Modbus helpers on the current device; each returns the master's code.
    WORD _ReadHolding(WORD address, WORD count, std::vector<WORD>& values);
    WORD _ReadInput(WORD address, WORD count, std::vector<WORD>& values);
    WORD _WriteSingle(WORD address, WORD value);
    WORD _WriteMultiple(WORD address, const std::vector<WORD>& values);
    // A key's first wire address and register count; fails when the key is
    // not in the dictionary of the device.
    void _KeyRange(int16_t key, WORD& address, WORD& count, BOOL& input);
    // Waits until the command register reads 0 (bounded).
    void _WaitCommandDone(WORD address);
    // The words of count bytes of the application from offset, padded.
    static std::vector<WORD> _Words(const CBlob& blob, size_t offset, size_t count, size_t padTo);
    void _ClearKeysAfterRun();
    void _Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Hands work to the GUI thread (at once when called on it) and waits.
    void _RunOnGui(const std::function<void()>& work);
    // Player side: carries out what the worker handed over and notes the
    // progress window's Abort.
    void _ServeGui();
    bool _OnGuiThread() const;
    // Whether the user has pressed Abort in the progress window (and said
    // Yes); asked by the worker between the steps of a long transfer.
    bool _AbortNoted();

    Timing m_timing;
    CFwimage m_image;
    std::string m_strPrompt;
    std::string m_strTempFolder;
    cKor3Transport m_transport;
    FshDevInfo* m_pDevRecord = nullptr;
    DevInfo* m_pDevInfo = nullptr;
    DWORD m_nDeviceAddress = 0;
    tagAppList* m_pCurrentApp = nullptr;
    std::vector<tagAppList> m_apps;
    std::vector<tagScriptList> m_scripts;
    WORD m_nProtoRev = 0;
    FlashDictionary m_dictionary;
    std::atomic<BOOL> m_bRunning{FALSE};
    std::atomic<HRESULT> m_hResult{0};
    // The first failure of the run that the device's answer caused: written
    // by whichever thread met it, read by the player after the worker ended.
    std::string m_strFailure;
    BOOL m_bXol4 = FALSE;
    BOOL m_bVyxP = FALSE;
    std::vector<tagScriptList>* m_pPlayScripts = nullptr;
    // Set on the worker thread once program keys were written, so that the
    // end of the run clears them.
    bool m_bKeysWritten = false;

    // The hand-over between worker and player.
    std::thread::id m_guiThread;
    std::mutex m_guiLock;
    std::condition_variable m_guiWake;
    std::function<void()> m_guiWork;
    bool m_guiDone = false;
    std::atomic<bool> m_bAbortRequested{false};
};
