// "Flash Upgrade" (dialog 2408): the firmware-upgrade window. The user picks
// a firmware image (".fsh"); the background device scanner fills the device
// list; each device is judged against the image's signatures and tests, and
// only devices the image fits can be selected; Upgrade hands the selected
// devices one after the other to the embedded worker (FlashProcess).
//
// Judging (one state per device):
// - no image, an image with neither applications nor scripts, or no
//   signature that fits: FLASH_ISNT_SUPPORTED;
// - application mode: one application that does not fit makes the whole
//   device unsupported, whatever the others say;
// - a test that says NO prevents the upgrade; a later INFO does not lift it;
// - a serial-number or register test whose value cannot be known from the
//   scan counts as if it matched (NO prevents, INFO informs);
// - drives with motion modules of option-1 ids 5, 6, 10 and 11 (not of
//   subgroup 5) are upgraded over a serial port only.
//
// While an upgrade runs the main frame's exit guard is armed.
#pragma once
#include "commhub/FshDevInfo.h"
#include "drivelink/DevInfo.h"
#include "fwupgrade/ComDlg.h"
#include "fwupgrade/FlashProcess.h"
#include "platform/namedmutex.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CHistoryListBox;
class MbScanListView;
class MbScannerManager;
class QLineEdit;
class QPushButton;

class FlashUpgradeDlg : public ComDlg {
public:
    enum { IDD = 2408 };
    enum {
        IDC_SELECT_FILE = 35000, IDC_UPGRADE = 35001, IDC_EXIT = 35002, IDC_FLASH_INFO = 35005,
        IDC_LIST = 35046, IDC_STATUS = 35053, IDC_SCAN_STATUS = 35055,
        IDC_START_A = 35056, IDC_START_B = 35057, IDC_START_C = 35058, IDC_START_D = 35059,
        IDC_END_A = 35060, IDC_END_B = 35061, IDC_END_C = 35062, IDC_END_D = 35063,
        IDC_GO = 35064, IDC_IP_CONFIG = 35065, IDC_RANGE_GROUP = 35066, IDC_TEXT_FROM = 35067, IDC_TEXT_TO = 35068,
        IDC_MIN_ID = 35069, IDC_MAX_ID = 35070,
    };
    enum enumFlashState { FLASH_ISNT_SUPPORTED = 0, FLASH_PREVENTED = 1, FLASH_INFO = 2, FLASH_OK = 3 };

    struct Ranges {
        int startA = 192, startB = 168, startC = 1, startD = 1, endC = 1, endD = 254, minId = 1, maxId = 4;
    };
    // What a test may replace: the file chooser (returns the chosen path, or
    // empty when cancelled) and the scanner that fills the list (null: the
    // main frame's, or one of the dialog's own when there is no main frame).
    struct Seams {
        std::function<std::string()> chooseFile;
        MbScannerManager* scanner = nullptr;
        // Starts (true) or stops the scan in place of the scanner.
        std::function<void(bool run, const Ranges& ranges)> scan;
        FlashProcess::Timing timing{};
    };

    explicit FlashUpgradeDlg(QWidget* parent);
    FlashUpgradeDlg(QWidget* parent, Seams seams);
    ~FlashUpgradeDlg() override;

    // The program's Program Flash command: the dialog, modally.
    static void DisplayDlg();
    // The dialog in single-device mode for one IP address; the address of the
    // device chosen with OK, or empty.
    static std::string GetSingleDevice(const std::string& address, int unused);

    void OnInitDialog() override;
    void OnOK() override;
    void OnTimer() override;
    BOOL Initialize() override;

    // Handlers.
    void OnInputFile();
    void OnUpgrade();
    void OnFlashExit();
    void OnClose();
    void OnFlashInfo();
    void Ongo();
    void OnIpConfig();
    void UpdateList();

    // Loads an image as Select File does once a file is chosen.
    BOOL OpenFwimage(const std::string& path);
    // refusals, when given, gets the image's chapter (page) of every test
    // that said NO (0, the main page, is left out).
    enumFlashState _IsDeviceSupportedByFwimage(const DevInfo& device, const std::string& address,
                                               std::vector<BYTE>* refusals = nullptr);
    enumFlashState _IsDeviceSupportedByScript(size_t index, const DevInfo& device,
                                              std::vector<BYTE>* refusals = nullptr);
    // Why the image cannot upgrade the device of the row, in the words the
    // user is told; empty when it can (or no image is loaded).
    std::string RefusalReason(int row);
    // The identity a scanner row carries in its item data.
    static DevInfo DecodeItemData(DWORD data);
    // A drive that is upgraded over a serial port only.
    static bool IsSerialOnly(const DevInfo& device, bool subgroup5Excepted);
    static void GetDeviceStatusString(int32_t code, std::string& text);
    static DWORD GetTotalTime(DWORD size, DWORD n);
    static std::string GetTotalTimeString(DWORD size, DWORD n);
    static int _GetSubGroup(int code);
    static void StringAddressToByte(const std::string& text, BYTE& a, BYTE& b, BYTE& c, BYTE& d);

    // What the dialog shows and holds, for its callers and tests.
    FlashProcess& GetWorker() { return m_worker; }
    FlashProcess::tagAppList* GetCurrentApp() { return m_worker.GetCurrentApp(); }
    std::vector<FlashProcess::tagAppList>& GetApps() { return m_worker.GetApps(); }
    CFwimage& GetFwimage() { return m_worker.GetFwimage(); }
    MbScanListView* GetListView() const { return m_list; }
    MbScannerManager& GetScanner();
    BOOL IsImageLoaded() const { return m_bImageLoaded; }
    BOOL IsScriptMode() const { return m_bScriptMode; }
    WORD GetUpgradableCount() const { return m_nUpgradable; }
    BOOL IsScanning() const { return m_bScanning; }
    // Whether the user has the row selected (the list's selection model).
    bool IsRowSelected(int row) const;
    // The state shown for a row (its state icon).
    enumFlashState GetRowState(int row) const;
    const Ranges& GetRanges() const { return m_ranges; }
    void _GetProfileData();
    BOOL _LimitEthernetAddress();
    BOOL _LimitModbusAddress();
    DWORD _NumOfLocks() const { return m_nLocks; }
    DWORD _NumOfUnlocks() const { return m_nUnlocks; }
    DWORD _DisplayLockTimeOut() const { return m_nLockTimeOut; }
    void _DisplayLockTimeOut(DWORD ms) { m_nLockTimeOut = ms; }
    // Counts and takes (releases) the display lock "MbScanner".
    bool _DisplayLock();
    void _DisplayUnlock();
    // The channel of the dialog base; CUserException when there is none.
    CommChannel* GetLink();
    // TRUE stops the scan, FALSE starts it with the current ranges.
    void SuspendPolling(BOOL suspend);
    void SetDeviceStatus(int32_t code);
    BOOL _IsDeviceCmpCompatible(int unused) const;
    // 0 when the channel is connected; else the base's connect result for the
    // current device (status 1 or 26 for results 2 and 1).
    int _TestLink(FshDevInfo* device);
    CONNECT_STATE _ConnectToTheDevice(BOOL flag);
    // The list's view: 1 report (with the column titles), 3 list.
    int _GetViewType() const;
    void _SetViewType(int type);
    void OnViewList() { _SetViewType(3); }
    void OnViewDetails() { _SetViewType(1); }
    // Reads the enable word (flash register 0 of the current application's
    // type) of the worker's current device through the base's channel: TRUE
    // when it was read and bit 0 is clear; the device's status takes the
    // request's status.
    BOOL IsDriveDisabled(FshDevInfo& device);
    // Asks until the current device's drive is disabled (not for
    // applications of type 0x102); Cancel of the question is CUserException,
    // a failed read the exception dialog (Abort ends the wait, Abort All
    // throws Exception(1)).
    void _DisableDrives();
    // For applications of type 0x105: TRUE when the current device's option
    // interface revision differs from the application's and the user chose
    // not to go on; FALSE otherwise. No channel: CUserException.
    BOOL _VerifyInterfaceRevOption();
    // Reads registers of the worker's current device through the base's
    // channel: a flash key's registers for the device type (byKey), or count
    // registers from a register number. The words read, empty when the read
    // failed (the device's status then tells why). Addresses are five-digit
    // (3xxxx input, 4xxxx holding register).
    std::vector<WORD> _ModbusRead(int16_t key, int count, WORD deviceType, BOOL byKey, DWORD address = 0);
    WORD _ModbusReadAddress(DWORD address);

protected:
    LRESULT OnFlashMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    struct Row {
        std::string address;  // column 0, upper-cased
        WORD modbusId = 0;    // column 1
        DWORD data = 0;       // the scanner's item data
    };
    Row _Row(int index) const;
    // An application's or a script's verdict on a device, by its signatures.
    template <class Signed>
    enumFlashState _JudgeSigned(Signed& owner, const DevInfo& device, std::vector<BYTE>* refusals);
    enumFlashState _DetailedTests(CSignature& signature, bool moduleApp, const DevInfo& device, enumFlashState state,
                                  std::vector<BYTE>* refusals);
    static WORD _GetModbusValue(DWORD address, const DevInfo& device, bool& known);
    void _SetRowState(int row, enumFlashState state);
    void _WriteRanges();
    void _ReadRanges();
    void _SaveProfileData();
    void _UpdateControls();
    void _StartScanner();
    void _StopScanner();
    void _Close(int result);
    std::string _ChooseFile();
    void _OnSelectionChanged();
    // Tells the user, once the event that refused them has ended, why the
    // image cannot upgrade the devices just taken out of the selection.
    void _TellRefused(const std::vector<std::string>& devices);

    Seams m_seams;
    Ranges m_ranges;
    FlashProcess m_worker;
    MbScanListView* m_list = nullptr;
    CHistoryListBox* m_scanBox = nullptr;
    std::unique_ptr<MbScannerManager> m_ownScanner;
    BOOL m_bScriptMode = FALSE;
    int m_nItemChanging = -1;
    BOOL m_bScanning = FALSE;
    BOOL m_bSingleDevice = FALSE;
    std::string m_strSingleAddress;
    WORD m_nUpgradable = 0;
    BOOL m_bImageLoaded = FALSE;
    std::string m_strImageName;  // the file name of the image loaded
    BOOL m_bListUpdating = FALSE;
    DWORD m_nLocks = 0;
    DWORD m_nUnlocks = 0;
    DWORD m_nLockTimeOut = INFINITE;
    plat::NamedMutex m_displayMutex{"MbScanner"};
    std::vector<enumFlashState> m_rowStates;
};
