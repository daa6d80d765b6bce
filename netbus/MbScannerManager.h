// The background device scan of the program: one serial scanner per serial
// port, 255 IP scanners of which the first 16 run (each thread starts with
// the first scan that deals it an address), the list updater that
// shows what they find, and a named mutex. All operations run on the thread
// that owns the list windows; a call while another runs returns at once.
#pragma once
#include "netbus/MasterLock.h"
#include "netbus/MbCommScanner.h"
#include "netbus/MbIpScanner.h"
#include "netbus/MbScannerUserInterfaceUpdateThread.h"
#include "platform/winmsg.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class MbScannerManager {
public:
    static constexpr int kIpScanners = 255;
    static constexpr int kRunningIpScanners = 16;

    MbScannerManager();
    // Ends every thread (Destroy on an initialized manager, then Stop), joins
    // them, destroys the scanners and clears gpManager when it names this one.
    ~MbScannerManager();
    MbScannerManager(const MbScannerManager&) = delete;
    MbScannerManager& operator=(const MbScannerManager&) = delete;

    void Initialize();
    void StartScanner(int a, int b, int c, int firstD, int endC, int lastD, int firstId, int lastId);
    void StopScanner();
    void Go(int a, int b, int c, int firstD, int endC, int lastD, int firstId, int lastId);
    void Stop();
    void Destroy();
    // TRUE once the scan that Go or StartScanner started has been through
    // its ranges: every serial port that takes part and every IP address has
    // been probed over the Modbus ids once, and the list has been brought up
    // to date since. The scanners go on until the scan is stopped.
    BOOL IsScanComplete();

    void SetListView(HWND listView) { m_listView = listView; }
    void SetMsgListBox(HWND box) { m_msgListBox = box; }
    void AddFilter(int group, int subgroup, int productId, int option1, int option2, int option3);
    void IgnoreFilter(int group, int subgroup, int productId, int option1, int option2, int option3);
    void ClearAllFilters();
    void SetSupported(int first, int second);
    void ShowFilteredDevices(BOOL) {}
    // The drive-model table the scanners use for drives of the register-mapped
    // range (product id from volts and amps); given to every scanner. Set it
    // before Initialize or Go, while no scanner thread runs.
    void SetDriveModelLookup(MbScannerBase::DriveModelLookup lookup);

    BOOL Lock();
    BOOL Unlock();
    void LockTimeOut(DWORD ms) { m_mutex.LockTimeOut(ms); }
    DWORD LockTimeOut() const { return m_mutex.LockTimeOut(); }
    DWORD NumOfLocks() const { return m_lockCount; }
    DWORD NumOfUnlocks() const { return m_unlockCount; }
    static const char* GetMutexKey() { return "MbScannerManager"; }
    WORD GetUniqueListID() { return m_listCounter++; }

    static DWORD CreateItemData(int group, int subgroup, int productId, int option1, int option2, int option3);
    static int GetProductIdFromDeviceInfo(DWORD data) { return static_cast<int>(data >> 24 & 0xFF); }
    static int GetOption1IdFromDeviceInfo(DWORD data) { return static_cast<int>(data >> 16 & 0xFF); }
    static int GetOption2IdFromDeviceInfo(DWORD data) { return static_cast<int>(data >> 8 & 0x3F); }
    static int GetOption3IdFromDeviceInfo(DWORD data) { return static_cast<int>(data & 0x3F); }
    static int GetProductSubGroupFromDeviceInfo(DWORD data) {
        return static_cast<int>((data >> 14 & 0x3) << 2 | (data >> 6 & 0x3));
    }
    // The program INI file the manager and the scanners read.
    static std::string ScannerIniFile();

    MbScannerUserInterfaceUpdateThread m_updater;

    // Inspection for the dialogs and tests.
    BOOL IsInitialized() const { return m_initialized; }
    int GetBaudRate() const { return m_baudRate; }
    BOOL GetEthernetFlag() const { return m_ethernet; }
    MbIpScanner* GetIpScanner(int index);
    MbCommScanner* GetCommScanner(int port);
    std::vector<int> GetCommPorts() const;

protected:
    void _EnumSerialPorts(int force);
    void _GetProfileData();
    void _Msg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void _ProcessIdle();

private:
    // Deals the addresses to the running IP scanners and starts the thread of
    // each that has none yet.
    void _DealAddresses(int a, int b, int c, int firstD, int lastD, int firstId, int lastId);
    // Waits for a worker's end while the window messages of this thread go on.
    bool _WaitForEnd(MbThinThread& worker, DWORD ms);
    // The same for several workers at once: true when every one that was
    // running has run its end step within ms.
    bool _WaitForEnds(const std::vector<MbThinThread*>& workers, DWORD ms);
    // Ends a worker at the end of its current step, without its end step.
    void _EndThread(MbThinThread& worker);
    void _PumpFor(DWORD ms);
    void _ClearList();
    void _TakeWindows();
    void _RetireSerialScanners();
    void _EndIpScanners();
    bool _TakesPart(const MbCommScanner& s) const;
    // Notes the cycles each scanner of the scan that starts must complete.
    void _MarkScanTargets();

    struct ScanTarget {
        MbScannerBase* scanner;
        int cycles;
    };
    std::vector<ScanTarget> m_scanTargets;
    bool m_scanMarked = false;
    int m_walksWhenScanned = -1;

    int m_portFlags[9] = {};
    int m_highPortFlag = 1;
    DWORD m_lockCount = 0;
    DWORD m_unlockCount = 0;
    MasterLock m_mutex;
    // Built when first needed (most never are).
    MbIpScanner& _Ip(int index);
    std::array<std::unique_ptr<MbIpScanner>, kIpScanners> m_ipScanners;
    std::unique_ptr<MbIpScanner::Settings> m_ipSettings;
    HWND m_listView = nullptr;
    HWND m_msgListBox = nullptr;
    WORD m_listCounter = 0;
    std::vector<std::unique_ptr<MbCommScanner>> m_serialScanners;  // indexed by COM number
    BOOL m_busy = FALSE;
    BOOL m_initialized = FALSE;
    int m_baudRate = 19200;
    int m_ethernet = 1;
    MbScannerBase::DriveModelLookup m_lookup;
};
