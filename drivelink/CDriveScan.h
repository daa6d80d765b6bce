// Finds the drives on one serial Modbus RTU line and keeps their identities
// current: its own COM port, one thread that polls the bus addresses one
// after another, one record per address, and posted notices to a window when
// a record changes. Other code may read registers through the same port
// while it runs (ModbusRead).
#pragma once
#include "drivelink/DevInfo.h"
#include "platform/serialport.h"
#include "platform/winmsg.h"
#include "platform/wintypes.h"
#include "xmlwrap/cOstModelLookup.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDriveScan {
public:
    enum enumStatus { eOk = 0, eNoSettings = 1, ePortError = -1 };
    // Highest bus address a Modbus RTU line can carry.
    static constexpr UINT kMaxBusAddress = 247;

    struct tagDeviceInfo {
        DWORD address = 0;
        int present = 0;
        DevInfo identity;
        int vireoSlot = 0;
        std::string text1;
        std::string text2;
    };

    // Thrown inside the scan thread when a stop is asked in the middle of an exchange.
    class DriveScanException {
    public:
        explicit DriveScanException(std::string step) : m_strStep(std::move(step)) {}
        std::string m_strStep;
    };

    CDriveScan();
    virtual ~CDriveScan();
    CDriveScan(const CDriveScan&) = delete;
    CDriveScan& operator=(const CDriveScan&) = delete;

    enumStatus Start();
    int Stop();
    int IsInitialScanComplete() const { return m_bInitialScanComplete.load(); }
    // A copy of the records, indexed by bus address (index 0 is never polled).
    std::vector<tagDeviceInfo> GetDevices() const;
    UINT GetScanMax() const;
    void SetPollRate(DWORD ms) { m_nPollPauseMs = ms; }
    // How long an exchange waits for the first byte of a reply (200 ms, as
    // the drives answer); a slow peer such as a simulated line gets longer.
    void SetReplyWait(DWORD ms) { m_nReplyWaitMs = ms; }
    void SetFeedbackAsMsg(HWND window, UINT message);
    void SetFeedbackStatusAsMsg(HWND window, UINT message);
    HRESULT ModbusRead(BYTE slave, UINT reg, BYTE count, std::vector<WORD>& out);
    // The registered message "SCAN_CHANGE".
    static UINT ScanChangeMessage();

protected:
    int _IsDeviceCmpCompatible(UINT address) const;
    // One request and its reply: the reply bytes (CRC included), empty when
    // none came or the reply failed its CRC, unit or function check.
    std::vector<BYTE> _ExchangePacket(BYTE slave, std::vector<BYTE> request);
    // The same exchange for a request of length bytes; the reply goes into
    // reply, a buffer of at least 256 bytes. Returns the reply's length.
    size_t _ExchangePacket(BYTE slave, const BYTE* request, size_t length, BYTE* reply);
    int _PollDevice(UINT address);
    void _ScanThread();
    void _StoreRecord(UINT address, const tagDeviceInfo& rec);
    static WORD _Crc(const BYTE* data, size_t n, const std::atomic<int>* stop);
    void _SetInitialScanComplete(int v) { m_bInitialScanComplete = v; }

    cOstModelLookup m_modelLookup;
    std::atomic<DWORD> m_nPollPauseMs{100};
    std::atomic<DWORD> m_nReplyWaitMs{200};

private:
    void _Post(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    static UINT _ReadMaxNode();

    mutable std::mutex m_lock;  // records, windows
    std::vector<tagDeviceInfo> m_devices;
    HWND m_hChangeWnd = nullptr;
    UINT m_nChangeMsg = 0;
    HWND m_hStatusWnd = nullptr;
    UINT m_nStatusMsg = 0;
    std::thread m_thread;
    std::atomic<int> m_bStopRequest{0};
    std::atomic<int> m_bForegroundRead{0};
    std::atomic<int> m_bPollInProgress{0};
    std::atomic<int> m_bInitialScanComplete{0};
    std::atomic<int> m_bThreadRunning{0};
    std::mutex m_portLock;  // one exchange at a time on the port
    plat::SerialPort m_port;
};
