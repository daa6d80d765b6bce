// The base document of every device family. One document holds the whole
// configuration of one axis: it embeds the device's parameter registry, owns
// the user application that shows the registry as pages, and owns the stream
// through which the registry talks to the device. The families derive from
// it, set the device code and registry type, and start the stream.
//
// Threads: everything here runs on the GUI thread; the registry's polling
// thread and the stream thread are reached only through the registry's
// interface, the stream's idle flag and the stream's operations.
#pragma once
#include "appframe/QdDoc.h"
#include "corelib/RegistryEnums.h"
#include "drivelink/DisconnectException.h"
#include "platform/wintypes.h"
#include "registry/CoRegistry.h"
#include "zentar/BatchTestTiming.h"
#include "zentar/StreamOpenRecord.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCmdUI;
class DevInfo;
class CUApp;
class CWatch;
class CSelectWatchQdDlg;
class CMenuWatchDlg;
class IRegistry;
class IRegistryIO;
class IStreamIO;
class ICmp;
class StatusWnd;
class PollingSuspension;
class TqlSplitterView;
class cBaseStream;
class BatchTestLog;
class BatchTestRun;

class ZentarBaseDoc : public QdDoc {
    CALDX_DECLARE_DYNAMIC(ZentarBaseDoc)
public:
    // View hints around a registry rebuild, re-attachment or going online.
    static constexpr LPARAM kHintRegistryChanging = 0xDD01;  // 56577
    static constexpr LPARAM kHintRegistryChanged = 0xDD02;   // 56578

    // Commands the document answers.
    enum : UINT {
        ID_DEVICE_CHANGEADDRESS = 14002,
        ID_DEVICE_CHANGEBAUDRATE = 14003,
        ID_DEVICE_REBOOT = 14004,
        ID_GLOBAL_DEVICE_UPLOAD = 14011,
        ID_GLOBAL_DISCONNECT = 14012,
        ID_GLOBAL_DOWNLOAD = 14014,
        ID_UNHOOK_WATCH = 14020,
        ID_UNHOOK_WATCH_DLG = 14021,
        ID_DEVICE_UPLOADDRIVE = 14440,
        ID_UPDATE_KOR3 = 14478,
        ID_SECURE_DOWNLOAD = 14483,
        ID_TOOLS_WATCHDRIVEPARAMETERS = 14514,
        ID_TOOLS_WATCH_RKMENU = 14535,
        ID_UNHOOK_RKMENU_WATCH_DLG = 14536,
        ID_UPDATE_FROM_NVM = 14566,
        ID_MENU_OPTIONS_PREFERENCES_KOR3 = 16851,
        ID_MENU_OPTIONS_GENERAL_KOR3 = 16852,
        ID_CONVERT = 16854,
        ID_RECONNECT = 16855,
        ID_PATH_CHANGE = 16856,
        ID_SCANNER = 16857,
        ID_FILE_CLOSE = 0xE102,
        ID_FILE_SAVE = 0xE103,
        ID_FILE_SAVE_AS = 0xE104,
    };

    ZentarBaseDoc();
    ~ZentarBaseDoc() override;

    // Framework operations.
    void SetTitle(const std::string& title) override;                  // 22
    BOOL OnNewDocument() override;                                      // 30
    BOOL OnOpenDocument(const char* path) override;                     // 31
    BOOL OnSaveDocument(const char* path) override;                     // 32
    void OnCloseDocument() override;                                    // 33
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);         // 40
    // File > Save: the project's own file, or (a project that has none yet,
    // new or uploaded) the save dialog first. FALSE when nothing was saved;
    // a failure has been reported and the old file is left as it was.
    BOOL OnFileSave();
    // File > Save As: always the save dialog.
    BOOL OnFileSaveAs();
    // File > Close: the question on a modified project, then the window closes.
    void OnFileClose();
    // Asked before the project closes: a modified project asks whether to
    // save it. Yes saves (a failed or cancelled save keeps it open), No lets
    // it go, Cancel keeps it open.
    BOOL SaveModified() override;
    // The project holds changes its file does not.
    BOOL IsProjectModified();
    // The project was read from or written to a file of its own.
    BOOL HasFile() const { return m_bHasFile; }
    // The command map: ui null runs the command, else answers its update.
    // FALSE when the document has no handler for the id.
    virtual BOOL OnCmdMsg(UINT id, CCmdUI* ui);

    // The framework document's operations as the base document answers them.
    LRESULT OnResponse(MsgItem* item) override;                         // 48
    BOOL IsConnected() override;                                        // 50
    // The COM port the project holds open while online over a serial line;
    // 0 when it holds none.
    int HeldComPort() const;
    LRESULT OnSysTimer(WPARAM wParam, LPARAM lParam) override;          // 52: the 100 ms heartbeat
    BOOL GetDeviceRevision(WORD* revision) override;                    // 56
    std::string GetAxisName() override;                                 // 57
    BOOL IsSupportedDev(const DevInfo& device) override;                // 58
    void UpdateControls() override;                                     // 61
    void GetHelpFileName(std::string& name) override;                   // 62
    BOOL GetProductRevInfoFileName(std::string& name) override;         // 63
    BOOL GetProductRevInfoFilePath(std::string& path) override;         // 64
    void SetBatchTestRunning(BOOL running) override;                    // 66

    // Batch test: the runner's commands on the active document. Each adds
    // its results to "BatchTest.log" (never emptying it) and to the trace.
    // The test run is a state machine stepped by a timer on this thread: it
    // starts here and ends by itself; the runner waits while it is busy.
    BOOL BatchTest(int logDeviceInfo, BOOL ignoreFaults, BOOL stopOnError, int pollWaitMs) override;  // 65
    // The "Set:", "Drive:", "Motor:" and "Timeout:" lines in order; the
    // first that fails, or that names no such command, ends the rest.
    void LoadArrayBatchTestSets(CStringArray& lines) override;          // 67
    void BatchTestDownLoad() override;                                  // 68
    void BatchTestIsConnected() override;                               // 69
    void GetBatchTestParameter(std::string line) override;              // 70
    // A registry type name that is not known is refused, never guessed.
    void BatchTestRecreate(std::string typeName) override;              // 71
    BOOL IsBatchTestBusy() override;
    // 1 when the last run's program reported pass or failure, else 0.
    int GetBatchTestResult() const { return m_batchTestResult; }
    virtual BOOL _SetBatchTestDrive(std::string selection);             // 109
    BOOL _SetBatchTestMotor(const std::string& name);
    BOOL _SetBatchTestByRegAddr(const std::string& selection, const RegistryIdType* target, RegistryIdType list);
    std::string _GetVariable(const std::string& line);
    // 1 go on, 0 stop: a fault stops unless ignoreFaults.
    int CheckFaults(BatchTestLog& log, int ignoreFaults);

    // The base document's own operations, in slot order.
    virtual WORD GetOption1ID();                                        // 77
    virtual WORD GetOption1IDAlternative();                             // 78
    virtual WORD GetMatchingOption1ID(WORD option1);                    // 79
    virtual void OnSecureDownload();                                    // 83
    virtual BOOL TestOption1ID(WORD option1);                           // 84
    virtual std::string GetFileNameFormat();                            // 85
    virtual int SetDriveOperatingMode(StatusWnd* progress, UINT mode);  // 86
    virtual void SecureDownload(std::string text);                      // 87
    virtual std::string GetModuleName();                                // 88
    // What the project tree's root reads while the project has no axis
    // name: the family's name (the module name unless a family says other).
    virtual std::string GetFamilyName() { return GetModuleName(); }
    virtual RegTypeEnum GetRegistryType(WORD subgroup, WORD optionId);  // 89
    virtual std::string _GetEthernetAddresFromRegistry();               // 90
    virtual std::string _GetEthernetAddresFromDrive();                  // 91
    virtual BOOL _IsEthernetChangeAddressEnabled();                     // 92
    virtual void _SetEthernetAddress(std::string address);              // 93
    virtual BOOL _IsEthernetAvailableInRegistry();                      // 94
    virtual void _fixMasterDecimalOnImport();                           // 95
    virtual int DoMemorize(StatusWnd* progress);                        // 97
    virtual TqlSplitterView* GetMainDocWnd();                           // 98
    virtual BOOL IsTemplateDn();                                        // 99
    virtual BOOL IsTemplatePb();                                        // 100
    virtual BOOL IsTemplateEip();                                       // 101
    virtual void _GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list);  // 102
    virtual void _PostNew();                                            // 103
    virtual void _CreateUApp();                                         // 104

    // Accessors.
    IRegistry* GetRegistry() const { return m_pRegistry; }
    CoRegistry& GetCoRegistry() { return m_registry; }
    CUApp* GetUApp() const { return m_pUApp; }
    IStreamIO* GetStreamIO() const { return m_pStreamIO; }
    ICmp* GetICmp() const;
    cBaseStream* GetStream() const { return m_pStream; }
    RegTypeEnum GetRegistryType() const { return m_regType; }
    DWORD GetDriveType() const { return m_driveType; }
    BOOL IsInSecureMode() const { return m_secureMode; }
    void SetIgnoreSecureTest(BOOL ignore) { m_secureMode = ignore; }
    BOOL IsBatchTestRunning() const { return m_batchTestRunning; }
    void SetBatchTestTimeout(int ms) { m_batchTestTimeout = ms; }
    int GetBatchTestTimeout() const { return m_batchTestTimeout; }
    void SetBatchTestTiming(const BatchTestTiming& timing) { m_batchTiming = timing; }
    BOOL VerifyNVM() { return FALSE; }
    void GetCurrentMode(std::string&) {}
    void SetSaveSecure(BOOL secure) { m_saveSecure = secure; }

    // Device operations. A transfer (download, upload, reconnect) holds a
    // TransferScope for as long as it runs: a second one is refused, and
    // the document is not closed under it; a close asked for meanwhile is
    // made once the transfer has ended.
    class TransferScope {
    public:
        explicit TransferScope(ZentarBaseDoc& doc);
        ~TransferScope();
        TransferScope(const TransferScope&) = delete;
        TransferScope& operator=(const TransferScope&) = delete;
        // FALSE when another transfer of the document was already running.
        bool Acquired() const { return m_acquired; }

    private:
        ZentarBaseDoc& m_doc;
        bool m_acquired;
    };
    BOOL IsTransferring() const { return m_transferring; }
    // Set when the user asked to close the document during a transfer;
    // transfers check it between steps and end early.
    BOOL IsTransferCancelRequested() const { return m_cancelTransfer; }
    BOOL IsClosePending() const override { return m_closeAfterTransfer || m_closeWhenIdle; }
    BOOL ClosesThroughDocument() const override { return m_transferring; }

    // Communication set-up.
    BOOL _InitCom();
    void _CleanUpCom();
    void _HandleError(UINT firstId, UINT secondId);
    BOOL _CanCloseOnMotionStop();
    void UpdateDocumentResources();
    // The template (and toolbar) resource id of a registry type; 0 for none.
    static UINT TemplateIdOfRegistryType(int type);
    // The registry types whose toolbars the document module carries itself.
    static bool IsModuleToolbarType(int type);
    // The counter that numbers new documents of this run ("AXIS_1", "AXIS_2", ...).
    static int NextNewFileNumber();

    // Project files.
    // TRUE when the file at path is a project of the kind with this module
    // id and registry type. Never shows a box and never throws: a missing,
    // short or broken file is simply not of the kind, so that File > Open
    // can ask every template in turn and report once when none claims it.
    static BOOL TestFile(const char* path, WORD moduleId, WORD regType);
    // The registry type an XML project names in its root's "RegType"; 0
    // when the file does not load, declares entities or names none.
    static WORD _GetXMLFileRegType(const char* path);
    // TRUE when the path names an XML project (".ex" or ".vyx", any case).
    static BOOL _IsXmlPath(const char* path);
    // Whether the path ends with the extension, letters of either case.
    static bool _HasExtension(const std::string& path, const char* extension);
    static std::string GetStringRegTypeEnum(int regType);
    // The registry type of a device code, when its module id suits its
    // product subgroup; else 0.
    RegTypeEnum _GetRegTypeEnum(DWORD code) const;
    BOOL _OpenFile(const char* path);
    // Keeps the project's file name in ProductRevInfo.FileName, as much of
    // the path as the drive holds (_FileNameForTheDevice).
    BOOL _SetUserFileName(const std::string& path);
    std::string _FileNameForTheDevice(const std::string& path);
    // The bytes of ProductRevInfo.FileName.
    BOOL _GetBlobUserFileName(std::vector<BYTE>& bytes);
    BOOL _InformSubscribersBlobUserFileName();

    // Import and merge. The document made only as an import source opens a
    // project (FALSE, with nothing left to run on, when it cannot be read);
    // a merge reads an XML parameter file into
    // this document's registry and leaves the document marked as changed:
    // it never clears the marks that make the program ask to save.
    BOOL OpenImportFile(const char* path);
    BOOL OpenXMLImportFile(const char* path);
    BOOL _XMLMergeFile(const char* path);
    // The register-mapped families' import command: asks for the file with
    // the family's filter, merges it, keeps the drive type and offers to
    // restore the motor type.
    void OnImportXMLfile(const std::string& filter);
    // Writes the errors of reading path to "<path>.log" and says so; FALSE
    // (after saying so) when the log cannot be written.
    BOOL _ReportFileErrors(const std::string& path, const std::string& errors);
    // The box of an open that could not take values outside their ranges
    // (CoRegistry::TakeBackValuesOutOfRange's lines).
    static void _ReportValuesNotTaken(const std::string& path, const std::vector<std::string>& lines);
    // Refuses a download (or a secure download) of a project holding a value
    // outside its range before anything is asked or sent; FALSE when refused.
    BOOL _RangesAllowDownload();
    // After a secure download's file was read: FALSE, with a box naming
    // them, when it held values outside their ranges (none is sent).
    BOOL _FileAllowsSecureDownload(const std::string& path);

    // Interface revisions of a new registry of the type, from "tql_irevs.ini".
    static int _GetRegistryInterfaceRev(int regType);
    static WORD _GetQuadrelInterfaceRev(int regType);
    // The same, from the given file.
    static int _GetRegistryInterfaceRev(int regType, const std::string& irevsFile);
    static WORD _GetQuadrelInterfaceRev(int regType, const std::string& irevsFile);
    // The registry revision paired with an architecture revision and back;
    // 0xFFFF when the pair table has none.
    static WORD GetRegRev(WORD architectureRev);
    static WORD GetIRev(WORD registryRev);

    // Family switches: [General] key of the INI file; non-zero hides a kind.
    static int _Hide_Key(const char* key, int defaultValue);
    static int Hide_Wyb();
    static int Hide_Wyi();
    static int Hide_Wyidn();
    static int Hide_Vyxb();
    static int Hide_Vyxi();
    static int Hide_Vyxidn();
    static int Hide_Vyxp();
    static int Hide_Vyxpdn();
    static int Hide_Vyxppb();
    static int Hide_Kor3();
    static int Hide_Kor3dn();
    static int Hide_Kor3pb();
    static int Hide_Kor3e();
    static int Hide_Kor4();
    static int Hide_Kor4dn();
    static int Hide_Kor4pb();
    static int Hide_Kor4e();
    static int Hide_Xol4();
    static int Hide_Kor2();
    static int Hide_Ovm();
    static int Hide_PELLOR_B();
    static int Hide_PELLOR_VRZ();

    // ---- Device operations: download, upload, identity, path, online, reboot.
    // Each runs on the GUI thread behind a progress window; a failure has
    // been shown to the user and has disconnected the document when the
    // operation returns FALSE.
    virtual BOOL Download();                                            // 76
    void OnDownload() override;                                         // 60
    // The device path of an upload is handed over in memory by its caller
    // before Upload runs: ip empty for the serial path, else the device's
    // IPv4 address. Without it Upload takes the path from the settings'
    // hand-over keys ([TCP] IP and DeviceType) and clears them.
    using DevicePath = QdDoc::UploadPath;
    void SetUploadPath(const DevicePath& path) override { m_uploadPath = path; }
    BOOL Upload(StatusWnd& progress, const CDWordArray& addresses, BOOL restoreViews) override;  // 59
    virtual void OnUpload();                                            // 81

    // Identity of the attached devices, read through the stream's transport.
    // FALSE when the device's identity block cannot be read.
    BOOL GetDeviceInfo(DWORD address, DevInfo& info);
    virtual BOOL GetDeviceRevision(WORD& base, WORD& option, const CDWordArray& addresses);  // 80
    BOOL GetDriveTypeA(DWORD& code, const CDWordArray& addresses);
    DWORD GetDriveTypeA() const { return m_driveType; }
    DWORD GetOption2ID(const CDWordArray& addresses);
    DWORD GetOption3ID(const CDWordArray& addresses);
    BOOL GetDeviceOption2ID(DWORD address, WORD& option2);
    std::string GetDriveTypeString();
    virtual std::string GetMotorTypeString() { return {}; }
    DWORD GetRegistryOption3ID();
    virtual WORD GetProductSubGroupFromRegistry();                      // 96
    void _SetBaseDocDriveType();
    virtual bool IsDriveEnabled();                                      // 74
    // Whether a download must stop for an enabled drive: an enable status
    // that cannot be read may be an enabled drive's.
    virtual bool DriveMayBeEnabled();
    // Whether the download's revision reads may carry the drive's enable
    // status, for DriveMayBeEnabled to take: only where this document's own
    // check reads it (a family that reads it its own way says no).
    virtual bool _EnableStatusTravelsWithChecks();
    // Reads sent together, in one message where their bytes fit; each read's
    // value and result are those IRegistry::ReadDirect gives.
    void _ReadTogether(std::vector<CoRegistry::DirectRead>& reads);
    BOOL _IsLessThanIRev26(WORD revision);
    BOOL IsCompatibleDevice() override;                                 // 55
    // The interface revision the registry needs to hold the application
    // stored in the device, from the identity's option revision M; throws
    // CDisconnectException2 when that application is newer than this
    // program supports. A revision read that failed never counts as a value.
    // The reads of riders, which the revisions do not depend on, travel in
    // the same message; their values and results are the caller's.
    WORD _DeviceApplicationRevision(const char* prefix, WORD option,
                                    std::vector<CoRegistry::DirectRead>* riders = nullptr);
    // The revision check of going online and of upload: reads the
    // application's interface revisions into appM and appB and turns the
    // device's option revision M into its application's (as above). Empty,
    // or why the device's revision is refused.
    std::string _CheckDeviceRevision(const char* prefix, WORD& M, RevEnum& appM, unsigned short& appB,
                                     std::vector<CoRegistry::DirectRead>* riders = nullptr);

    // Communication path: 0 not set, 1 serial, 2 TCP.
    int GetPathState() const { return m_pathState; }
    virtual BOOL _GetAddresses(CDWordArray& addresses);                 // 107
    virtual BOOL _SetAddress(DWORD id);                                 // 108
    DWORD GetAddress();
    // The device address kept in a registry item: read into the array
    // (empty and FALSE when the item cannot be read), and written.
    BOOL _ReadAddress(RegistryIdType* item, CDWordArray& addresses);
    BOOL _WriteAddress(RegistryIdType* item, DWORD id);
    // What a project without its drive's Modbus address is told: with the
    // address of the drive the scanner found (not 0), whether to take it.
    static std::string _NoAddressText(DWORD found);
    // Makes sure a usable path is set and loaded into the stream; ends with
    // a UserAbort when none can be used (the user has been told, if at all).
    void SetPathState(const char* title, const std::string& ip, CDWordArray& addresses, DWORD deviceType);
    // A batch run's path: its serial port for modes 0 to 2 (the INI file
    // follows), its [TCP] BatchIP for mode 3; returns the mode.
    int _TakeBatchPath(int port, int mode);
    void OnPathChange();
    // Device Scanner: the scanner dialog, for looking only.
    void OnScanner();
    std::string GetCurrentPath();
    std::string GetStringPathState() const;
    void SetModbusInStrTcpPath(int id);
    // The silent end of an operation that the user or a refusal stopped.
    struct UserAbort {};

    // Online and offline.
    virtual void ReconnectAction();                                     // 75
    // Going online with a register-mapped drive: the reconnect of those
    // families, whose drive reports the revision of its register map. The
    // family answers the three questions below as its download does.
    void ReconnectActionQd();
    void OnReconnect() { ReconnectAction(); }
    BOOL _ReconnectActionAdditionalTests();
    BOOL ConnectToDevice(const CDWordArray& addresses) override;        // 73
    void DisconnectFromDevice(BOOL warn) override;                      // 54
    virtual void OnDisconnect();                                        // 82
    // Before Disconnect: changes made online and not sent are sent (Update
    // Drive) or dropped, as the user answers; false when the project is to
    // stay online (Cancel, or what could not be settled).
    bool _SettleUnsentChanges();

    // Reboot: every device of the address list, each reconnected and
    // proved by a test read. FALSE when any device did not come back.
    virtual BOOL Reboot();                                              // 105
    virtual BOOL RebootSingle();                                        // 106
    // Reboot with the registry kept from going offline while the devices restart.
    BOOL _RebootStayingOnline();
    void OnDeviceReboot();
    // Upgrade of the project to the newest registry revisions; a failed
    // save before it, or a failed rebuild, leaves the project unchanged.
    void OnConvert() override;                                          // 72
    BOOL CanConvert();
    // Writes the values that wait for an update of the device's RAM.
    void OnUpdateKor3();
    // Takes the device's non-volatile-memory values into the project; a
    // failed device access is reported and leaves the project unchanged.
    void OnUpdateFromNvm();
    // This registry's system program takes the source document's code.
    BOOL CopySysProgram(WORD program, ZentarBaseDoc& source);
    // A new Modbus address or baud rate for the connected device; the
    // document reconnects with it.
    void OnDeviceChangeaddress();
    void OnDeviceChangebaudrate();
    // The scanned address range that Change Address checks a new address
    // against: the communications defaults.
    virtual void _ChangeAddressLimits(WORD& minimum, WORD& maximum);
    // Closes the watch windows of the document (before its registry is rebuilt).
    void CloseWatchWindows();

    // The watch windows: the selection dialog (which makes the floating
    // watch window) and the drive menu-parameter watch; one of each at most.
    void OnToolsWatchdriveparameters();
    BOOL OnUpdateToolsWatchdriveparameters();
    void OnToolsWatchRkMenu();
    BOOL OnUpdateToolsWatchRkMenu();
    CWatch* GetWatchWindow() const { return m_pWatch; }
    CSelectWatchQdDlg* GetSelectWatchDlg() const { return m_pSelectWatchDlg; }
    CMenuWatchDlg* GetMenuWatchDlg() const { return m_pMenuWatchDlg; }

    // Command handlers of this document's map.
    void OnUnhookWatch() { m_pWatch = nullptr; }
    void OnUnhookWatchDlg() { m_pSelectWatchDlg = nullptr; }
    void OnUnhookRkMenuWatchDlg() { m_pMenuWatchDlg = nullptr; }
    void OnMenuOptionsPreferencesKor3();
    void OnMenuOptionsGeneralKor3();

protected:
    // An address parameter of the project (kept as a number, or as text in
    // the registries that hold it as text) as dotted text, and stored from
    // dotted text in the form the parameter holds.
    std::string _AddressOf(RegistryIdType* id);
    void _StoreAddress(RegistryIdType* id, const std::string& dotted);

protected:
    // The batch test's "Drive:": the selection of the named list written to
    // MotorAxis.DriveType (motorAxis) or Setup.DriveType.
    BOOL _SetBatchTestDriveType(const std::string& selection, bool motorAxis, const char* list);
    // Hands the stream the registry's I/O part and the registry the stream's.
    void _WireStream();
    // Runs the close once no transfer holds the document any more.
    void _CloseWhenTransferEnds();
    // The scanner's choice of a device: the path text ("COMn" or an IPv4
    // address, empty when the user cancelled), the chosen device id in
    // deviceId and its type word in deviceType.
    virtual std::string _ChooseDevicePath(const char* title, const std::string& ip, DWORD& deviceId,
                                          DWORD& deviceType);
    // Waits until the registry's poll has ended and the stream is idle;
    // FALSE when it is still busy after 5 s.
    BOOL _WaitForIdleStream(StatusWnd* progress);
    // Points the stream at the project's communication path for a
    // reconnect; a project without one is refused (the disconnect exception).
    void _UseReconnectPath(CDWordArray& addresses, const char* title);
    // The device scanner's title for a reconnect to the project's first
    // address: "Reconnect to Device ID n", or, while the project has no
    // address of its drive yet (0 is no drive's), a title that names none.
    static std::string ReconnectTitle(DWORD first);
    // Runs an operation's steps and handles the disconnect exceptions and
    // the user abort as every device operation does; FALSE when one ended it.
    BOOL _RunProtected(const char* who, const std::function<void()>& steps);
    // What the user is told when the stream does not connect: the problem,
    // and the settings to check for the line it tried (the serial port's
    // for a serial line, the Ethernet address for Modbus TCP).
    CDisconnectException _ConnectFailed() const;
    // Ends a failed upload or download (download TRUE) with what the device
    // did: it refused, it answered with a wrong size or block id (a box of
    // its own, then CDisconnectException2), or else it was disconnected
    // (CDisconnectException with the transfer's message).
    [[noreturn]] void _ThrowTransferFailure(bool download) const;
    // The first steps of a download: the progress window, the connection,
    // the registry's polling held off and the line quiet. Throws the
    // disconnect exception when the device cannot be reached.
    void _OpenQuietLine(std::unique_ptr<StatusWnd>& progress, std::unique_ptr<PollingSuspension>& polling,
                        const char* who);
    // The pages check their settings and write them into the registry;
    // a refusal is shown and ends the download (CDisconnectException2).
    // stampSerialEE: the pages' serial-memory time stamp is set first.
    void _SendPagesToRegistry(bool stampSerialEE);
    // The last steps of a download, whatever its result: the progress window
    // closed, the calculations run, polling released, the pages told. Only a
    // project the device now holds loses its change marks. Returns result.
    BOOL _EndDownload(BOOL result, std::unique_ptr<StatusWnd>& progress, std::unique_ptr<PollingSuspension>& polling,
                      const char* who);
    // The reboot dialog's time limits (s) and first delay (ms).
    int m_rebootSeconds = 30;
    int m_rebootDelayMs = 2000;
    std::optional<DevicePath> m_uploadPath;
    // The path of an upload to the devices at addresses: the one handed over
    // (SetUploadPath), else the settings' hand-over keys, cleared once read.
    void _TakeUploadPath(const CDWordArray& addresses);
    // The device path as it is before a transfer takes the one handed over,
    // put back when the user stops the transfer before anything was sent.
    struct KeptPath {
        int state = 0, scanDeviceType = 0, comPort = -1;
        std::string ipPath;
        std::optional<StreamOpenRecord> open;
    };
    KeptPath _KeepPath() const;
    void _RestorePath(const KeptPath& kept);
    // The identity of the first device of addresses that answers (of the
    // one addressed, where an address is not 0); false when none does.
    bool _IdentityOf(const CDWordArray& addresses, DevInfo& info);
    // After the registry took a device's values: the views redrawn (views),
    // the calculations run again, and where the project now is what the
    // device holds (same), nothing left marked as the user's change.
    void _AfterDeviceValues(bool views, bool same);
    // Asks whether to save before the registry is converted for the device
    // and saves on Yes; FALSE when the user cancelled or the save failed.
    BOOL _ConvertForDevice(int appM, int appB, RegTypeEnum appType, int M, int B, const char* who);
    // The first lines of the conversion question when the module's firmware differs.
    std::string _ModuleConversionNotice();
    // Asks whether to save first and saves on Yes; FALSE on Cancel or when
    // the save did not complete.
    BOOL _SaveFirst(const char* question);
    // The drive's Quadrel interface revision from its base and option
    // interface revisions (the base one, or the option one without it).
    virtual WORD _QuadrelRevision(WORD base, WORD option) const { return base != 0 ? base : option; }
    // The registry type of a drive found; REG_INVALID when none fits.
    virtual RegTypeEnum _DeviceRegistryType(const DevInfo& device);
    // Whether a drive of this type code may go online with the project: its
    // product subgroup and option-1 id are the project's.
    virtual bool _ReconnectDriveMatches(DWORD code) const;
    // Points the document and its stream at a device chosen in a selection
    // dialog (its path "COMn=id~…" or "a.b.c.d=id~…", any case), in memory:
    // the user's settings are not touched. Traces it under source.
    void _TakeChosenDevice(const std::string& path, const DevInfo& device, const char* source);
    // Downloads the project into each device chosen in a selection dialog
    // that the family takes, in order: each reached on its own path (as
    // _TakeChosenDevice), at its own address, and let go after. The user's
    // connection settings are as before when it returns. No device chosen
    // is reported.
    using ChosenDevices = std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>;
    void _DownloadIntoChosen(const ChosenDevices& chosen, const std::function<bool(const DevInfo&)>& takes,
                             const char* source);
    // Reopens the stream at the project's address and goes online; FALSE
    // (the user told) when the device cannot be reached.
    BOOL _ReopenAtProjectAddress(const char* who);
    // m_regType and the fieldbus flags from the registry's current type.
    void _SetFieldbusFromRegistryType();
    // True while a device command of this document waits for its answer
    // further up this thread's stack with the window running (a registry
    // command or a read over the drive's parameter channel): the document,
    // its registry and its stream must outlive it. A parameter read is
    // ended at once (its caller reports the failure).
    bool _EndDeviceWaits();
    // Runs the close once the registry no longer waits for a device answer.
    void _CloseWhenRegistryIdle();
    // The document's window is closed again (asking about changes) once no
    // device command waits any more.
    void _CloseWindowWhenRegistryIdle();

    // Members, in the family's order of use.
    int m_scanDeviceType = 0;
    DWORD m_altDriveType = 0;
    CUApp* m_pUApp = nullptr;  // owned
    DWORD m_driveType = 0;
    BOOL m_deviceNetAvailable = FALSE;
    BOOL m_ethernetAvailable = FALSE;
    BOOL m_profibusAvailable = FALSE;
    BOOL m_saveSecure = FALSE;
    IRegistry* m_pRegistry = nullptr;
    CoRegistry m_registry;
    // The drive's enable status, read with the download's revision reads:
    // the enable check that follows takes it instead of asking again.
    std::optional<CoRegistry::DirectRead> m_enableStatusRead;
    IRegistryIO* m_pRegistryIO = nullptr;
    RegTypeEnum m_regType = REG_INVALID;
    IStreamIO* m_pStreamIO = nullptr;
    cBaseStream* m_pStream = nullptr;  // owned; set by the family
    int m_pathState = 0;
    std::string m_ipPath;
    int m_comPort = -1;
    CWatch* m_pWatch = nullptr;
    CSelectWatchQdDlg* m_pSelectWatchDlg = nullptr;
    CMenuWatchDlg* m_pMenuWatchDlg = nullptr;
    BOOL m_batchTestRunning = FALSE;
    int m_batchTestTimeout = 3600000;
    std::string m_batchTestFault;
    int m_batchTestResult = 0;
    BatchTestTiming m_batchTiming;
    std::unique_ptr<BatchTestRun> m_batchRun;  // the last run; ended before the registry goes
    friend class BatchTestRun;
    BOOL m_secureMode = FALSE;
    BOOL m_transferring = FALSE;
    // The download running started from a project with nothing to save.
    BOOL m_downloadFromSaved = FALSE;
    BOOL m_bHasFile = FALSE;
    BOOL m_connecting = FALSE;
    BOOL m_cancelTransfer = FALSE;
    BOOL m_closeAfterTransfer = FALSE;
    // Set when a close waits for a device command of the registry to end.
    BOOL m_closeWhenIdle = FALSE;
    // Shared with queued calls so that they can tell whether the document still lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
