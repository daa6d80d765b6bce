// The Modbus RTU master of one serial port, shared by every channel on that
// port. Client items arrive in an incoming queue, are combined with later
// compatible reads and move to a work list; one state machine with a mode
// ("Path") and a sub-state ("subPath") advances one step per tick: the
// background device search, normal single-address requests, broadcasts
// confirmed by the diagnostic counters, and multi-address requests. Only
// one request is on the wire at a time, through the serial device.
#pragma once
#include "commhub/CommCodes.h"
#include "commhub/Packet.h"
#include "commhub/ProtocolItem.h"
#include "commhub/SerialDevice.h"
#include "drivelink/DevInfo.h"
#include "platform/winmsg.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CKernel;
class ProtocolStatsWnd;
class QWidget;

class Modbus : public plat::Window {
public:
    enum Mode {
        kBackground = 0, kNormal = 1, kBroadcast = 2, kMulti = 3, kNormalFlash = 4,
        kClearDiag = 5, kQueryDiag = 6, kBroadcastFlash = 7, kNormalStream = 8,
    };
    static const char* ModeName(int mode);
    // The highest address a Modbus device can have.
    static constexpr DWORD kMaxAddress = 247;

    explicit Modbus(SerialDevice::SetupRunner setup = SerialDevice::DefaultSetupRunner());
    ~Modbus() override;

    void SetKernel(CKernel* kernel) { m_pKernel = kernel; }
    // Opens the port; MaxNode is read now.
    BOOL Start();
    // The setup dialog ("Modbus Setup"): 1 OK, 2 cancelled.
    virtual int Configure();

    virtual void SetFshProgrammingRev(WORD, WORD) {}
    virtual void SetFshSectorSize(WORD) {}
    // Searches the addresses (0: 1 to MaxNode) by pumping messages until the
    // background search has probed them all; FALSE only when cancelled.
    virtual BOOL SearchDevices(const AddressArray& addresses, QWidget* parent);
    // Takes the item until it is answered; an item for an address no device
    // can have is answered at once with ER_BAD_ADDRESS.
    virtual void QueueRequest(std::unique_ptr<MsgItem> item, const AddressArray& addresses);
    virtual BOOL IsValidPacket(Packet& request, Packet& response);
    virtual std::unique_ptr<ProtocolItem> DecodeResponse(const Packet& response);
    virtual void ProcessTimer();
    virtual void ProcessNormal();
    virtual BOOL IsCompletePacket(const BYTE* bytes, int count, int32_t& status);
    virtual void GetBroadcastDevices(std::list<CObject*>&) {}
    virtual BOOL SendPacket(DWORD address, Packet& packet);
    virtual BOOL ReadResponse(std::unique_ptr<Packet>& out);

    // Builds the request of an item into packet; FALSE (nothing built) for a
    // combination the wire has no frame for.
    BOOL BuildRequestPacket(const ProtocolItem& item, BYTE slave, Packet& packet);
    virtual BOOL BuildPacket(const ProtocolItem& item, BYTE slave, Packet& packet);

    uint16_t m_nUseCount = 1;
    SerialDevice& GetSerialDevice() { return *m_pSerial; }
    const AddressArray& GetFoundDevices() const { return m_foundDevices; }
    const DevInfo* FindDevInfo(DWORD address) const;
    int GetMode() const { return m_nPath; }
    int GetSubState() const { return m_nSubPath; }
    BOOL IsFullScan() const { return m_bFullScan; }
    int16_t GetMaxNode() const { return m_nMaxNode; }
    DWORD GetInitiated() const { return m_nInitiated; }
    // The per-status counters and packet statistics.
    int GetStatusCount(int32_t status) const { return m_statusCounts[StatusCounterIndex(status)]; }
    // The figures of the statistics window and of the trace at the end, one
    // line each. Request counters count only while tracing.
    std::vector<std::string> StatisticsLines() const;
    // The statistics window; there is one only while tracing in a GUI program.
    ProtocolStatsWnd* GetStatisticsWindow() const { return m_pStatsWnd.get(); }

    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }

protected:
    void SetMode(int mode) { m_nPath = mode; m_nSubPath = 0; }
    // Runs the handler of the current mode once.
    virtual void RunMode();
    // Sends the current packet to address; once the serial device has taken
    // it, the mode goes on at sub-state next. FALSE while the device is busy.
    bool SendStep(DWORD address, int16_t next) {
        if (!SendPacket(address, m_packet)) return false;
        m_nSubPath = next;
        return true;
    }
    // Answers the current item with a status (no disconnect) and returns to normal mode.
    void AnswerCurrent(int32_t status);
    // A request failed for good: an exception reply answers the item,
    // anything else drops its channels with the status text.
    void AnswerOrDrop(int32_t status);
    // Fails a reply: its status, the trace line and the request/response
    // dump (program key words hidden). Always FALSE.
    static BOOL RejectReply(Packet& response, int32_t status, const char* trace, const Packet& request);
    // Serves or answers a current item that is no plain read or write;
    // FALSE leaves it to the normal mode.
    virtual BOOL RouteFlashOrStream();
    void ProcessBackground();
    void ProcessBroadcast();
    void ProcessMulti();
    // Answers an item that cannot be served with status, so no client waits.
    void AnswerUnserved(std::unique_ptr<ProtocolItem> item, int32_t status);
    // Puts the current item back at the head of the work list.
    void PutBack();
    void TakeHeadAsCurrent();
    // Takes the head of the work list as the current item when it is one
    // that the mode serves; otherwise it stays at the head and the engine
    // returns to normal mode (FALSE).
    bool TakeHeadIf(const std::function<bool(const ProtocolItem&)>& served);
    void RejectHead(int32_t status, const std::string& reason);
    void BuildSpecial(BYTE slave, const std::vector<BYTE>& body, int timeout, int retries, BOOL responseRequired);
    void TraceStatistics() const;
    // Repaints the statistics window, if there is one.
    void RefreshStatistics();
    void AddFound(DWORD address);
    void RemoveFound(DWORD address);

    CKernel* m_pKernel = nullptr;
    std::list<std::unique_ptr<ProtocolItem>> m_requests;  // incoming
    std::list<std::unique_ptr<ProtocolItem>> m_work;      // combined, waiting
    AddressArray m_foundDevices;
    std::list<DevInfo> m_devInfos;
    BOOL m_bStarted = FALSE;
    BOOL m_bTracing = FALSE;
    int32_t m_nPath = kBackground;
    int16_t m_nSubPath = 0;
    Packet m_packet;
    std::unique_ptr<ProtocolItem> m_pCurrent;
    BOOL m_bFullScan = FALSE;
    int m_nBurst = 0;
    std::vector<WORD> m_failedDevices;
    int m_nExpectedCount = 0;
    size_t m_nDeviceIndex = 0;
    std::list<std::unique_ptr<ProtocolItem>>::iterator m_sendPos;
    DWORD m_nMsgTimeoutBase = 500;
    WORD m_nSearchAddress = 1;
    int m_nPendingSteps = 0;
    std::list<WORD> m_searchList;
    bool m_bListSearch = false;
    DevInfo m_scratch;
    int16_t m_nMaxNode = -1;
    DWORD m_nLastResponseTime = 0;
    DWORD m_nLastAddress = 255;
    DWORD m_nRequests = 0, m_nCompressed = 0, m_nInitiated = 0, m_nAcknowledged = 0, m_nCompleteResponses = 0, m_nRejects = 0;
    int32_t m_nLastTimeoutLimit = 0;
    DWORD m_nLastResponse = 0, m_nMaxResponse = 0;
    int m_nRetriesExecuted = 0, m_nErrorCount = 0;
    int m_statusCounts[kStatusCounters] = {};
    int m_nExtraMsgTimeout = 0, m_nExtraPacketTimeout = 0, m_nInterPacketDelayOverride = 0, m_nErrorFlushTime = 200,
        m_nExtraRetries = 0, m_nExtraPacketDelayOverride = 80;
    std::unique_ptr<SerialDevice> m_pSerial;
    std::unique_ptr<ProtocolStatsWnd> m_pStatsWnd;
};
