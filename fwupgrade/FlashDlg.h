// "Flash Upgrade" (dialog 2405), the tree-view flash dialog: the devices of
// one serial bus (found by the serial bus scanner) in a tree list, grouped by
// how the loaded image judges them, with information pages per device, and
// the upgrade itself run on the GUI thread through a channel of the
// communications server: drive disabled, programming revision and firmware
// size agreed, boot loader started, keys enabled, the application sent in
// sector packets, the update ended and the keys locked again. Images with
// scripts are played over the device transport for drives of the Rk range.
//
// As in the upgrade dialog: an image with nothing to load supports no
// device, a NO test is not lifted by a later INFO, and a register or serial
// number that cannot be read counts as if its test matched.
#pragma once
#include "commhub/FshDevInfo.h"
#include "drivelink/CDriveScan.h"
#include "drivelink/DevInfo.h"
#include "fwimage/Fwimage.h"
#include "fwupgrade/CTLFrame.h"
#include "fwupgrade/ComDlg.h"

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CTreeListCtrl;
class QTreeWidgetItem;
class UpdateDlg;
class cKor3Transport;

class FlashDlg : public ComDlg {
public:
    enum { IDD = 2405 };
    enum {
        IDC_SELECT_FILE = 35000, IDC_UPGRADE = 35001, IDC_EXIT = 35002, IDC_UPGRADE_ALL = 35004,
        IDC_FLASH_INFO = 35005, IDC_NOTE = 35010, IDC_TREE = 35046, IDC_STATUS = 35053,
    };
    enum enumFlashState { FLASH_ISNT_SUPPORTED = 0, FLASH_PREVENTED = 1, FLASH_INFO = 2, FLASH_OK = 3 };
    static constexpr int kAddresses = 256;

    struct tagAppList {
        CApplicationBase* pApp = nullptr;
        std::array<DWORD, kAddresses> supported{};
        std::array<DWORD, kAddresses> selected{};
        DWORD offset = 0;
    };
    struct tagScriptList {
        CScript* pScript = nullptr;
        std::array<DWORD, kAddresses> supported{};
        std::array<DWORD, kAddresses> selected{};
    };

    // What a test may replace: the bus scanner's records, its register reads
    // and its start and stop, the file chooser, the waits of the procedures.
    struct Seams {
        std::function<std::vector<CDriveScan::tagDeviceInfo>()> records;
        std::function<HRESULT(BYTE slave, UINT reg, BYTE count, std::vector<WORD>& out)> read;
        std::function<int()> startScanner;
        std::function<void()> stopScanner;
        std::function<std::string()> chooseFile;
        DWORD bootWaitMs = 2000;
    };

    explicit FlashDlg(QWidget* parent);
    FlashDlg(QWidget* parent, Seams seams);
    ~FlashDlg() override;

    void OnInitDialog() override;
    BOOL Initialize() override;
    void OnTimer() override;
    void Feedback(int stage) override;

    // Handlers.
    void OnInputFile();
    void OnUpgrade();
    void OnUpgradeAll();
    void OnFlashInfo();
    void OnFlashExit();
    void UpdateList();
    void UpdateList(UINT address);

    BOOL OpenFwimage(const std::string& path);
    enumFlashState _IsDeviceSupportedByFwimage(UINT address, const DevInfo& device);
    // The texts of a device's row, columns 1 to 5.
    static std::vector<std::string> DeviceTexts(UINT address, const DevInfo& device, int vireoSlot);
    // The information pages: "Main" and one per present device.
    std::vector<std::pair<std::string, std::string>> InfoPages();

    // Procedures (the devices of the list with status 0; they throw
    // CUserException for this device and Exception(1) for all).
    void _DisableDrives(std::list<FshDevInfo*>& devices);
    void _VerifyProtoRevs(std::list<FshDevInfo*>& devices);
    void _SetSelectedAppType(std::list<FshDevInfo*>& devices, WORD type);
    void _VerifyFirmwareSize(std::list<FshDevInfo*>& devices);
    void _SetProgramKeys(std::list<FshDevInfo*>& devices, BOOL enable, BOOL ignoreErrors);
    void _SetStartBootCommand(std::list<FshDevInfo*>& devices);
    void _SetUpdateCommand(std::list<FshDevInfo*>& devices, WORD command);
    void _Upgrade(std::list<FshDevInfo*>& devices);
    void _BcastUpgrade(std::list<FshDevInfo*>& devices);
    int32_t _UpdateFirmware(DWORD address);
    int _VerifyInterfaceRevOption(std::list<FshDevInfo*>& devices);
    static void SetDeviceStatus(std::list<FshDevInfo*>& devices, int32_t status);
    CONNECT_STATE _ConnectToTheDevice(DWORD address, BOOL flag);
    WORD _GetReasonCode(FshDevInfo& device);

    // Further operations of the class (no flow of the dialog calls them).
    void DestroyDlg();
    void DoUpgrade() {}
    void OnVerify() {}
    // The number of addresses picked for the upgrade by the last Upgrade.
    int GetDeviceListCount() const;
    // MaxNode + 1 entries, a record at the index of every picked address.
    void GetSelections(std::vector<std::unique_ptr<FshDevInfo>>& out);
    // Writes the baud-rate code (flash key 12) to every ready device.
    void _SetBaudRate(std::list<FshDevInfo*>& devices, WORD code);
    CommChannel* GetLink() const { return m_pLink; }

    // What the dialog shows and holds, for tests.
    CTreeListCtrl& GetTree() { return m_frame.GetTree(); }
    QTreeWidgetItem* GetDeviceItem(UINT address) const;
    enumFlashState GetDeviceState(UINT address) const;
    QTreeWidgetItem* GetOtherGroup() const { return m_pOther; }
    QTreeWidgetItem* GetFileGroup() const { return m_pFileGroup; }
    int GetChapterMark(UINT address, int chapter) const;
    CFwimage& GetFwimage() { return m_image; }
    std::vector<tagAppList>& GetApps() { return m_apps; }
    tagAppList* GetCurrentApp() { return m_pCurrentApp; }
    WORD GetProtocolRevision() const { return m_nProgRev; }
    UpdateDlg* GetProgress() const { return m_pProgress; }
    UINT GetMaxNode() const { return m_nMaxNode; }
    void SetAddresses(const std::vector<DWORD>& addresses) { m_addresses = addresses; }

protected:
    LRESULT OnFlashMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    enumFlashState _TestOne(CSignature* signature, WORD actionWord, bool moduleApp, UINT address, const DevInfo& device);
    enumFlashState _DetailedTests(CSignature& signature, bool moduleApp, UINT address, const DevInfo& device,
                                  enumFlashState state);
    std::string _GetDriveSerialNumber(UINT address, const DevInfo& device);
    std::string _GetModuleSerialNumber(UINT address, const DevInfo& device);
    void _ClearDevice(UINT address);
    void _PlaceDevice(UINT address, const CDriveScan::tagDeviceInfo& record, enumFlashState state);
    std::vector<CDriveScan::tagDeviceInfo> _Records();
    void _UpdateSelections(std::vector<UINT>& picked);
    void _BuildMasterDeviceList(const std::vector<UINT>& picked, std::list<FshDevInfo>& out);
    void _RunFlashRegisterPath(std::list<FshDevInfo>& list);
    // One step over the devices; make builds the device's request, judge
    // handles its answer. Reports failures as the steps do.
    void _ForDevices(std::list<FshDevInfo*>& devices, const char* statusLine, UINT solution, UINT conflictText,
                     const std::function<void(FshDevInfo&)>& request, bool passRevision = true);
    [[noreturn]] void _AbortAll(std::list<FshDevInfo*>& devices, FshDevInfo* keep);
    void _Wait(DWORD ms);
    HRESULT _PlaybackScript(UINT address, size_t script);
    void _UpgradeRk(UINT address);
    HRESULT _UpgradeRkWithApp(cKor3Transport& transport, UINT address, UINT app);
    std::string _ChooseFile();
    void _StartScanner();
    void _StopScanner();

    Seams m_seams;
    CTLFrame m_frame;
    std::unique_ptr<CDriveScan> m_scanner;
    CFwimage m_image;
    std::vector<tagAppList> m_apps;
    std::vector<tagScriptList> m_scripts;
    UINT m_nMaxNode = 4;
    std::vector<QTreeWidgetItem*> m_items;
    std::vector<enumFlashState> m_states;
    std::vector<std::array<BYTE, kAddresses>> m_chapters;
    QTreeWidgetItem* m_pOther = nullptr;
    QTreeWidgetItem* m_pFileGroup = nullptr;
    tagAppList* m_pCurrentApp = nullptr;
    WORD m_nProgRev = 0;
    WORD m_nBootRev = 0;
    BOOL m_bHasScripts = FALSE;
    BOOL m_bFileLoaded = FALSE;
    BOOL m_bListUpdateRunning = FALSE;
    BOOL m_bUpgradeAllWanted = FALSE;
    UpdateDlg* m_pProgress = nullptr;
    std::vector<UINT> m_picked;
};
