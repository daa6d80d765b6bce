// A document's stream: it stands between the document's parameter registry
// and the device transport. The registry writes request datagrams through
// IStreamIO, flushes them as one packet and reads the answers from the in
// buffer; pages read and write drive parameters through ICmp. The stream
// opens and closes the transport, keeps a state word and the last status,
// counts the traffic and runs posted requests (purge, parameter reads) on
// its own thread.
//
// Threads: the GUI thread opens, closes, purges and reads parameters; the
// registry's thread writes, flushes (the transmission runs on it) and reads
// answers; the stream thread handles the posted messages. Every wait of the
// stream is cancelled by EndThread, which also waits for callers still
// inside a flush or a parameter read, so the owner may delete the stream
// while a request is in flight from another thread. A parameter read on the
// GUI thread keeps the window running while it waits (IsReadWaiting): the
// owner must not delete the stream then, since the read is further up the
// same thread's stack; it ends the read with CancelReads and deletes the
// stream once the read has returned. Going offline ends it too.
#pragma once
#include "drivelink/CTransportLayer.h"
#include "drivelink/CTransportLayerItem.h"
#include "platform/event.h"
#include "platform/wintypes.h"
#include "zentar/ICmp.h"
#include "registry/IStreamIO.h"
#include "zentar/InBuffer.h"
#include "zentar/OutBuffer.h"
#include "zentar/StreamOpenRecord.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IRegistryIO;
class cKor3Transport;

class cBaseStream {
public:
    // Thread messages: the application message base plus 1 to 10; each has
    // an auto-reset event of the same number.
    enum : UINT {
        WM_STREAM_INIT = 32769,
        WM_STREAM_GO_ONLINE = 32770,
        WM_STREAM_GO_OFFLINE = 32771,
        WM_STREAM_PURGE = 32772,
        WM_STREAM_SEND = 32773,
        WM_STREAM_RESYNC = 32774,
        WM_STREAM_PURGE_END = 32775,
        WM_STREAM_UNIT_TEST = 32776,
        WM_STREAM_NOTIFY_IDLE = 32777,
        WM_STREAM_READ_PARAMETER = 32778,
    };
    // State word: connection state in the low byte, modifier in the high byte.
    enum : DWORD {
        STATE_UNINITIALIZED = 0,
        STATE_OFFLINE = 1,
        STATE_ONLINE = 2,
        STATE_SHUTTING_DOWN = 0xFFFF,
        _MOD_CLEAR = 0x0000,
        _IDLE = 0x0100,
        _HOLD = 0x0200,
        _SEND = 0x0300,
        STATE_RECV = 0x0400,
        _ERROR = 0x0500,
        _PURGE = 0x0600,
    };
    // Statuses of the last command.
    enum : int {
        STATUS_OK = 0,
        STATUS_DISPATCHED = 1,
        STATUS_FAIL = -1,
        STATUS_MSG_FAILURE = -2,
        STATUS_REJECTED = -3,
        STATUS_INTERNAL_ERROR = -9999,
    };
    // Longest wait for the go-offline and parameter-read events.
    static constexpr DWORD kEventWaitMs = 10000;

    virtual ~cBaseStream();
    cBaseStream(const cBaseStream&) = delete;
    cBaseStream& operator=(const cBaseStream&) = delete;

    // Constructs the stream and starts its thread.
    template <class T, class... Args>
    static std::unique_ptr<T> BeginThread(Args&&... args) {
        auto stream = std::make_unique<T>(std::forward<Args>(args)...);
        stream->StartThread();
        return stream;
    }
    // Starts the stream thread; returns once it takes messages. FALSE when
    // it runs already or was ended.
    BOOL StartThread();
    // Cancels every wait of the stream, waits until no caller is inside a
    // flush, a write or a parameter read, refuses new ones and ends the
    // thread. Called by the destructors; the owner may call it earlier.
    void EndThread();
    // Id of the stream thread for PostThreadMessage; 0 when it does not run.
    DWORD GetThreadId() const { return m_threadId.load(); }

    // Virtual operations, in slot order.
    virtual int GetSpareCounter() { return 0; }
    virtual int GetSpareStatus() { return -1; }
    virtual int OpenSerial(WORD deviceId, WORD port, DWORD baud, BOOL useCmp);
    virtual int OpenTcp(WORD deviceId, const char* ipAddress, BOOL useCmp);
    virtual int OpenStream();
    // Goes offline on the caller's thread: 0, or -1 when neither online nor connected.
    virtual int CloseStream();
    virtual int Purge();
    virtual int Resync();
    virtual int NotifyIdle();
    virtual int ReconnectStream();
    // Waits for the go-offline event: 0 when set, -1 on time-out or cancel.
    virtual int WaitOffline();
    virtual int Hold();
    // One hold less (never below 0); at 0 the collected requests are flushed.
    virtual int Unhold();
    virtual int ReadArray(std::vector<BYTE>* target, int n);
    // E_FAIL when fewer than n bytes are received.
    virtual int Read(BYTE* target, int n);
    virtual int Peek(BYTE* target, int n);
    // Appends in chunks of the out buffer's free space, flushing after each.
    virtual int WriteArray(const std::vector<BYTE>* data);
    // Appends, flushing only whenever the out buffer is full.
    virtual int Write(const BYTE* data, int n);
    // Sends the out buffer as one packet on the caller's thread; the last status.
    virtual int Flush();
    virtual void OnInit(WPARAM, LPARAM);
    virtual void OnGoOnline(WPARAM, LPARAM);
    virtual void OnGoOffline(WPARAM, LPARAM);
    virtual void OnPurge(WPARAM, LPARAM);
    virtual void OnPurgeEnd(WPARAM, LPARAM);
    virtual void OnSend(WPARAM, std::vector<BYTE> packet);
    virtual void OnResync(WPARAM, LPARAM);
    // OnResync, where the stream knows its numbering may be out of step.
    virtual void OnResyncUnlessInStep() { OnResync(0, 0); }
    virtual void OnReadParameter(WPARAM, LPARAM);
    virtual void OnUnitTest(WPARAM, LPARAM) {}
    virtual void SetIdle(WPARAM, LPARAM) { m_idle = 1; }
    virtual int TransmitMsg(const std::vector<BYTE>& packet, int* status);
    virtual int GetSpareFlag() { return 0; }
    virtual int ReadParameter(BYTE menu, BYTE parameter, int* type, int* value);
    virtual int WriteParameter(BYTE menu, BYTE parameter, int reserved, UINT value);
    virtual int GetLastErrorCode(int* code);
    virtual int GetLastErrorText(std::string* text);

    // True while a parameter read waits for the device on the GUI thread,
    // with the window running.
    bool IsReadWaiting() const { return m_readsWaiting.load() > 0; }
    // Ends every parameter read waiting now, on any thread: each fails at
    // once, and its late answer is dropped.
    void CancelReads() { ++m_readCancels; }

    // Waits up to ms for the event of a thread message; FALSE on time-out
    // or when the stream is ending.
    BOOL WaitForEvent(UINT message, DWORD ms);
    // True from a purge's request until the stream thread has ended it: the
    // line is not idle yet, whatever the thread's idle mark says.
    BOOL IsPurgePending() const;
    BOOL IsEventSet(UINT message) const;

    std::string GetStateText() const;
    static std::string GetStateText(DWORD state);
    static std::string GetCommandName(UINT message);
    static std::string GetStatusName(int status);
    // "<status name>: <text>".
    std::string GetLastStatusText() const;
    int GetLastStatus() const { return m_eLastStatus.load(); }
    UINT GetLastCommand() const { return m_lastCommand.load(); }
    DWORD GetState() const { return m_state.load(); }
    int GetHoldCount() const { return m_holdCount.load(); }
    void SuspendErrorMsgs(BOOL suspend, const char* who);
    int GetSuspendErrorMsgs() const { return m_suspendErrorMsgs.load(); }
    void LoadDefaultPort();
    void LoadDefaultBaudRate();
    void SetTcpPath(const char* path);
    void SetSerialPath(const char* path);
    std::string GetPath();

    // The stream's interfaces (the nested objects; not reference counted).
    IStreamIO* GetStreamIO() { return &m_xStreamIO; }
    ICmp* GetICmp() { return &m_xCmp; }

    // Read and written by the documents.
    StreamOpenRecord m_open;
    std::atomic<BOOL> m_idle{0};
    std::unique_ptr<CTransportLayer> m_pTransport;
    // Not owned; set by the document before any traffic.
    std::atomic<IRegistryIO*> m_pRegistryIO{nullptr};

    // What ended the first request that failed on this stream since
    // ClearLinkFailure (the line, the device's refusal or a wrong answer),
    // as the stream's transport told it; None until one fails. A transfer
    // clears it first and words its failure by it.
    CTransportLayer::StreamFailure LastLinkFailure() const;
    void ClearLinkFailure() { _KeepLinkFailure({}); }
    // What ended a read outside the stream's requests (the identity block).
    void KeepLinkFailure(CTransportLayer::StreamFailure failure) { _KeepLinkFailure(std::move(failure)); }

protected:
    // The subclass hands over the transport the stream owns.
    explicit cBaseStream(std::unique_ptr<CTransportLayer> transport);
    // Written on the stream thread, read by the document.
    void _KeepLinkFailure(CTransportLayer::StreamFailure failure);

    // Holds one use of the stream by a caller from another thread; false
    // once the stream is ending.
    class StreamUse {
    public:
        explicit StreamUse(cBaseStream& s);
        ~StreamUse();
        StreamUse(const StreamUse&) = delete;
        StreamUse& operator=(const StreamUse&) = delete;
        explicit operator bool() const { return m_ok; }

    private:
        cBaseStream& m_s;
        bool m_ok;
    };

    int _OpenTransport(StreamOpenRecord& record);
    void _SetModState(DWORD mod);
    int _SetLastStatus(UINT command, int status, const std::string& text);
    int _SetLastStatus(int status, const std::string& text);
    void _SetEvent(UINT message);
    void _ResetEvent(UINT message);
    BOOL _Post(UINT message, WPARAM w = 0, LPARAM l = 0);
    // Asks the stream thread for a purge and counts it as pending until its
    // end; a send waits for the purges asked for before it.
    void _PostPurge();
    // True while the owner is ending the stream; long loops give up early.
    bool _IsEnding() const { return m_ending.load(); }
    IRegistryIO* _RegistryIO() const { return m_pRegistryIO.load(); }
    // The connection a packet goes out on: it changes whenever the stream
    // closes or opens its transport.
    unsigned _Connection() const { return m_connection.load(); }
    // Tells the registry the line failed, which ends the connection. A
    // failure seen on a connection closed since `connection` was taken is
    // that connection's own: it is traced, and a later connection (the
    // line opened again meanwhile) goes on.
    void _ReportLineFailure(const std::string& message, unsigned connection);
    // A drive-parameter read handed to the stream thread. Each read carries
    // its own result and completion event, so that a read whose caller gave
    // up can never complete a later one; an abandoned read that has not
    // started yet is skipped.
    struct ParameterRead {
        ParameterRead(cKor3Transport* transport, BYTE menu, BYTE parameter);
        CTransportLayerItem item;
        plat::Event done{true, false};
        std::atomic<bool> abandoned{false};
    };
    // Queues the read for the stream thread and waits for it up to waitMs,
    // on the GUI thread with the window running; null when the stream is
    // ending, has no thread, the wait ran out, the reads were cancelled or
    // the connection closed meanwhile (the read is then abandoned).
    std::shared_ptr<ParameterRead> _ReadOnStreamThread(BYTE menu, BYTE parameter, DWORD waitMs);
    // Serialises the transmission of a packet with a purge of what it uses.
    std::recursive_mutex& _SendLock() { return m_sendLock; }
    DWORD _ConnectionState() const { return m_state.load() & 0xFF; }
    DWORD _ModState() const { return m_state.load() & 0xFF00; }

    std::atomic<int> m_suspendErrorMsgs{0};
    std::atomic<DWORD> m_state{STATE_UNINITIALIZED};
    std::atomic<int> m_eLastStatus{0};
    std::atomic<UINT> m_lastCommand{0};
    std::atomic<UINT> m_uiDispatched{0};
    std::atomic<UINT> m_uiPending{0};
    std::atomic<int> m_holdCount{0};
    std::atomic<unsigned> m_connection{0};
    std::atomic<DWORD> m_dwBytesXfered{0};
    InBuffer m_in;
    OutBuffer m_out;

private:
    mutable std::mutex m_failureLock;
    CTransportLayer::StreamFailure m_linkFailure;
    class XStreamIOCls : public IStreamIO {
    public:
        explicit XStreamIOCls(cBaseStream& s) : m_s(s) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT GetInSize(int* size) override;
        HRESULT ReadArray(std::vector<BYTE>* out, int n) override;
        HRESULT Read(BYTE* out, int n) override;
        HRESULT Peek(BYTE* out, int n) override;
        HRESULT WriteArray(const std::vector<BYTE>* data) override;
        HRESULT Write(const BYTE* data, int n) override;
        HRESULT Reserved1() override { return S_OK; }
        HRESULT Reserved2() override { return S_OK; }
        HRESULT Flush() override;
        HRESULT Reserved3() override { return S_OK; }
        HRESULT GetQueueCounts(UINT* dispatched, UINT* pending) override;
        HRESULT ResetQueueCounters() override;
        HRESULT ResetQueueCountersUnlessInStep() override;
        HRESULT GetStatistics(int* inSize, int* outCount, UINT* dispatched, UINT* pending, int* spare,
                              DWORD* bytes) override;
        HRESULT GetBlocksAnswered(DWORD* count) override;

    private:
        // The queue counters zeroed, and the registry stream's numbering
        // restarted (unless in step, with unlessInStep).
        HRESULT ResetCounters(bool unlessInStep);
        cBaseStream& m_s;
    };
    class XCmpCls : public ICmp {
    public:
        explicit XCmpCls(cBaseStream& s) : m_s(s) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        BOOL IsUsingCmp() override;
        HRESULT ReadParameter(BYTE menu, BYTE parameter, int* type, int* value) override;
        HRESULT WriteParameter(BYTE menu, BYTE parameter, int reserved, UINT value) override;
        HRESULT GetLastErrorCode(int* code) override;
        HRESULT GetLastErrorText(std::string* text) override;

    private:
        cBaseStream& m_s;
    };
    HRESULT _QueryInterface(const GUID& iid, void** out);
    void _ThreadMain(plat::Event* started);
    void _Dispatch(UINT message, WPARAM w, LPARAM l);
    void OnIdle() { m_idle = 1; }

    mutable std::mutex m_statusLock;
    std::string m_lastText;
    std::mutex m_holdLock;
    std::recursive_mutex m_sendLock;
    // What the packet trace carries over to the next packet, whose first
    // bytes may continue a guarded write: the last bytes sent, and whether
    // the mask ran to the end of the packet (under m_traceLock).
    std::mutex m_traceLock;
    std::vector<BYTE> m_traceTail;
    bool m_traceMaskedToEnd = false;
    std::map<UINT, std::unique_ptr<plat::Event>> m_events;
    // Set by EndThread: every wait of the stream returns at once.
    plat::Event m_cancel{true, false};
    // The purges asked for and not yet ended (under m_purgeLock), and the
    // event that is set while there are none.
    mutable std::mutex m_purgeLock;
    int m_purgesPending = 0;
    plat::Event m_noPurgePending{true, true};
    std::atomic<bool> m_ending{false};
    std::mutex m_useLock;
    std::condition_variable m_useDone;
    int m_uses = 0;
    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    bool m_quit = false;
    std::mutex m_readsLock;
    std::deque<std::shared_ptr<ParameterRead>> m_reads;
    std::atomic<int> m_readsWaiting{0};
    std::atomic<unsigned> m_readCancels{0};
    XStreamIOCls m_xStreamIO{*this};
    XCmpCls m_xCmp{*this};
};
