// Common part of the background device scanners: a worker thread that owns
// one Modbus master, probes a range of unit ids every cycle, recognises the
// two device families by the registers they answer and keeps what it finds
// in 255 device records.
#pragma once
#include "netbus/MasterLock.h"
#include "netbus/MbDevInfo.h"
#include "netbus/MbModbus.h"
#include "netbus/MbThinThread.h"
#include "platform/wintypes.h"

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Raised inside a scan cycle when the scanner is to end ("Close") or to
// pause ("Hold"). The error number is the thread's last error at the throw.
class MbScannerException : public std::exception {
public:
    explicit MbScannerException(const char* text);
    int GetErrorNumber() const { return m_errorNumber; }
    // "%s error #%d", or "%s error" when the number is 0; at most size - 1
    // characters and a terminating zero.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_errorNumber;
    std::string m_text;
};
class MbScannerQuickExitException : public MbScannerException {
public:
    MbScannerQuickExitException() : MbScannerException("Close") {}
};
class MbScannerHoldException : public MbScannerException {
public:
    MbScannerHoldException() : MbScannerException("Hold") {}
};

class MbScannerManager;
// The manager that set up the running scan; null makes every scan cycle end.
extern std::atomic<MbScannerManager*> gpManager;
// Scanner and list-updater threads that are between their start and end hooks.
extern std::atomic<int> gMbScannerRunningThreads;

class MbScannerBase : public MbThinThread {
public:
    MbScannerBase();
    ~MbScannerBase() override;

    void EnableScanner(BOOL enable);
    BOOL IsEnabled() const { return m_enabled.load(); }
    // The range is kept inside the unit ids a device may answer (0..247).
    void SetModbusScanRange(int first, int last);
    int GetFirstId() const { return m_firstId.load(); }
    int GetLastId() const { return m_lastId.load(); }
    // A copy of record `index`; std::invalid_argument outside 0..254.
    tagDevInfo GetScannerInfo(int index) const;
    // The list updater's own member of a record.
    void SetScannerInfoListItem(int index, int item);
    std::string GetLastMessage();
    std::string GetPath();
    int GetLearntId() const { return m_learntId.load(); }
    // Scan cycles that ran to their end while the scanner was enabled (a
    // hold, a stop or a failure ends one early and is not counted).
    int GetCompletedCycles() const { return m_cycles.load(); }

    // Asks the thread to end; a cycle in progress ends at its next check.
    void Stop();
    bool IsStopRequested() const { return m_stopRequested.load(); }

    // Set around a serial port open; read by the list updater's watchdog.
    BOOL IsOpening() const { return m_opening.load(); }
    DWORD GetOpenDeadline() const { return m_openDeadline.load(); }

    // Product id of a drive of the register-mapped range from its ratings
    // (255 when no model matches). By default the drive-model file "ostrel.xml".
    using DriveModelLookup = std::function<int(int volts, int amps)>;
    void SetDriveModelLookup(DriveModelLookup lookup) { m_lookup = std::move(lookup); }
    // The table of "ostrel.xml", read once per process; empty when it cannot be read.
    static DriveModelLookup SharedDriveModelLookup();

    static constexpr int kNoModel = 255;

protected:
    void DoWork() override;

    virtual BOOL _OpenConnection() = 0;
    virtual BOOL _CloseConnection() = 0;
    virtual void _PreDoWorkMsg(int id) { m_currentSlot = id; }
    virtual std::string _GetPath() = 0;
    virtual BOOL _FoundDevice(int) { return TRUE; }
    virtual int _GetScannerInfoSlot() { return m_currentSlot; }

    void _Msg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool _HasMessage() const;
    WORD _ReadInputRegisters(int id, int reg, int count);
    WORD _ReadOutputRegisters(int id, int reg, int count);
    static int _TestProductGroup(int group, int previous);
    static int _TestProductSubGroup(int subgroup, int previous);
    static int _TestProductId(int id, int previous);
    void _ReadQuadrelDeviceInfo(int id);
    BOOL _ReadRkDeviceInfo(int id);
    // Throws the quick-exit or hold exception when the scan is to end or pause.
    void _Check();
    void _SetRecord(int index, const tagDevInfo& info);
    void _ClearRecordStatus(int index);
    // Runs one step of opening or closing the connection. A failure is
    // reported to the trace log with the step's name and the scanner goes on
    // (false is returned).
    bool _Reported(const char* step, const std::function<void()>& work);
    // Records whose status is set, for slot choices of derived scanners.
    bool _RecordInUse(int index) const;
    int _RecordListItem(int index) const;

    MasterLock m_masterLock;
    MbModbus* m_pMaster = nullptr;
    std::vector<WORD> m_buffer;
    std::string m_path;
    std::atomic<int> m_firstId{1};
    std::atomic<int> m_lastId{32};
    std::atomic<int> m_learntId{0};
    DWORD m_messageDelay = 0;
    DWORD m_nextRequest = 0;
    std::atomic<BOOL> m_enabled{FALSE};
    std::atomic<DWORD> m_openDeadline{0};
    std::atomic<BOOL> m_opening{FALSE};
    int m_currentSlot = 0;

private:
    WORD _PacedRead(bool input, int id, int reg, int count);
    std::string _SerialText(int words);
    void _ClearAllRecords();

    mutable std::mutex m_dataLock;  // records, path and last message
    std::string m_lastMessage;
    std::array<tagDevInfo, MB_SCANNER_RECORDS> m_records;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_cycles{0};
    DriveModelLookup m_lookup;
};
