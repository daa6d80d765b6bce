// The parameter registry of one device document: a description tree built
// from the description database of a registry type and interface revision,
// a data tree holding the project's values, their state, and the history of
// changes made through pages.
//
// Threads. One registry-wide recursive mutex (Lock()) guards both trees, the
// calculation objects, every node's subscriber list, the history and the
// state word. Every get, set, subscribe, create and delete takes it, from
// the GUI thread and from the registry thread alike. Interface subscribers
// (calculation and units objects) are called inside it, on the thread that
// made the change, and may set further nodes of the same registry. Nothing
// waits while holding it: windows learn of changes only by posted messages,
// handled after it is released, and a window of another thread is never sent
// to. No caller keeps a node pointer across a message: it asks again.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corelib/ICalculationObject.h"
#include "corelib/LockedBoxes.h"
#include "corelib/TqlVariant.h"
#include "drivelink/MotorFile.h"
#include "drivelink/MotorFileXol4.h"
#include "platform/archive.h"
#include "registry/calc/CalcClassFactory.h"
#include "registry/DescNode.h"
#include "registry/HeldNode.h"
#include "registry/NodeHandleTable.h"
#include "registry/NodeHistory.h"
#include "registry/RegNode.h"
#include "platform/event.h"
#include "platform/syncobjects.h"
#include "registry/DatagramDecoder.h"
#include "registry/RegStream.h"
#include "registry/RegistryTypes.h"
#include "registry/TraceLog.h"
#include "registry/XRegistryCls.h"
#include "registry/XRegistryIOCls.h"
#include "xmlwrap/XmlBounds.h"

class CDumpContext;
class DbSource;
class CXMLDOMNode;
class CXMLDOMDocument2;
class IKor3Variables;
class DevInfo;
class StatusWnd;

enum enumRegistryState : uint32_t {
    REGSTATE_NONE = 0x00000,
    REGSTATE_BUILDING = 0x10000,
    REGSTATE_CREATED = 0x20000,
    REGSTATE_DOWNLOADING = 0x30000,
    REGSTATE_UPLOADING = 0x40000,
};
enum enumRegistrySubstate : uint32_t {
    REGSUB_OFFLINE = 0,
    REGSUB_ONLINE = 1,
    REGSUB_RAM_UPDATE = 2,
    REGSUB_FULL_UPDATE = 3,
};

class CoRegistry : public CObject {
    CALDX_DECLARE_DYNAMIC(CoRegistry)

public:
    // The highest interface revision a registry is built for.
    static constexpr int kHighestInterfaceRev = 36;
    // The bounds of an XML parameter file, checked before it is parsed: the
    // program writes 3 attributes at most to an element, 3 levels of
    // elements and values of some dozens of characters; the largest registry
    // writes some 3 MB. A file beyond them is refused, named with the bound.
    static constexpr xmlbounds::Bounds kParmFileBounds{size_t{64} << 20, 64, 32, size_t{1} << 20};
    // Success, but the registry was built at kHighestInterfaceRev because a
    // higher revision was asked for.
    static constexpr HRESULT S_REG_REVISION_LIMITED = 0x00040202;
    // Refused: the registry is waiting for its device and dispatching GUI
    // messages meanwhile; a download, an upload, or building or destroying
    // the trees, asked for by one of those messages, would pull the trees
    // from under the wait.
    static constexpr HRESULT E_REG_BUSY = static_cast<HRESULT>(0x80040203);
    // Refused before anything reached the device: the project gives no
    // Modbus register on the drive for a parameter the transfer must move
    // (a box has named them).
    static constexpr HRESULT E_REG_UNMAPPED = static_cast<HRESULT>(0x80040204);
    // Refused before anything reached the device: a value the transfer would
    // send lies outside its parameter's range (a box has named them).
    static constexpr HRESULT E_REG_OUT_OF_RANGE = static_cast<HRESULT>(0x80040205);

    // ---- values outside their parameters' ranges (CoRegistryRanges.cpp) ----
    // The project's values that lie outside their parameters' ranges, one
    // line each ("Torque Level (MotorAxis.TorqueLevel): 250.0, outside 0.0 to
    // 200.0"). changedOnly: only the changes made online that wait for the
    // update to the drive's RAM. A value still at the parameter's default is
    // the data's own and is not named.
    std::vector<std::string> ValuesOutOfRange(bool changedOnly);
    // After a project file was read: a line for each value its parameter's
    // limits refused while reading (the parameter kept its default), and for
    // each value found outside its range, which is put back to the default
    // (the nearest limit when the default lies outside too).
    std::vector<std::string> TakeBackValuesOutOfRange();
    // Refuses a transfer for values outside their ranges: a box names them;
    // E_REG_OUT_OF_RANGE. S_OK when there are none. changedOnly as above.
    HRESULT RefuseValuesOutOfRange(const char* transfer, bool changedOnly);

    // The lock keeps the boxes its holder asks for through
    // lockedboxes::ShowBox until the holder has let go (corelib/LockedBoxes.h).
    using Mutex = BoxDeferringMutex;
    using Guard = std::unique_lock<Mutex>;

    // The calculation and units objects come from factory (the default
    // factory when null). A poll cycle without all its replies is given up
    // after pollTimeoutMs.
    explicit CoRegistry(const CalcClassFactory* factory = nullptr, DWORD pollTimeoutMs = kPollTimeoutMs);
    ~CoRegistry() override;
    CoRegistry(const CoRegistry&) = delete;
    CoRegistry& operator=(const CoRegistry&) = delete;
    static CObject* CreateObject();

    // The IRegistry part: the interface everything outside the registry uses.
    IRegistry* GetRegistryInterface() { return &m_xRegistry; }
    // Both parts answer QueryInterface here: IID_IRegistry and IID_IRegistryIO
    // give their part with S_OK; any other id gives null and E_FAIL.
    HRESULT _QueryInterface(const GUID& iid, void*& out);
    // The datagram stream over the document's device stream (IRegistryIO::SetStreamIO).
    RegStream& GetRegStream() { return m_regStream; }
    // Interface revision of the drive base that the registry was made for.
    unsigned short GetBaseInterfaceRev() const { return m_nBaseInterfaceRev; }
    void SetBaseInterfaceRev(unsigned short rev) { m_nBaseInterfaceRev = rev; }
    // State that the interface keeps for other parts of the registry.
    void SetSuppressGoOffline(int suppress) { m_nSuppressGoOffline = suppress; }
    int GetSuppressGoOffline() const { return m_nSuppressGoOffline; }
    // Flips the debug poll stop; true when polling was stopped before.
    bool ToggleDbgPollStop() { return m_bDbgPollStopped.exchange(!m_bDbgPollStopped.load()); }
    bool IsDbgPollStopped() const { return m_bDbgPollStopped; }
    void AddSysProgramInstance(unsigned short instance);
    const std::vector<unsigned short>& GetSysProgramInstances() const { return m_sysProgramInstances; }
    // Option-slot types of slots 1 to 3; false for any other slot.
    bool SetXol4SlotType(int slot, int type);
    bool GetXol4SlotType(int slot, int& type) const;
    // A mutex that callers lock themselves; the registry never does.
    CMutex& GetUserMutex() { return m_userMutex; }

    // The registry-wide lock (see the top of this file).
    Guard Lock() const { return Guard(*m_mutex); }
    // The lock itself, for the node publishers that pages hold: they outlive
    // their node and may outlive the registry.
    std::shared_ptr<Mutex> SharedLock() const { return m_mutex; }

    // Lifecycle. Create builds both trees and leaves the registry not yet
    // created: the caller finishes with _SetCreated.
    HRESULT Create(RegTypeEnum type, RevEnum interfaceRev);
    // Rebuilds at another revision keeping the values by name. When the new
    // trees cannot be built the old ones stay, values and all. The names of
    // parameters that the new revision lacks are in GetMissingParameters().
    HRESULT Recreate(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseRev, int force);
    const std::vector<std::string>& GetMissingParameters() const { return m_missing; }
    // E_REG_BUSY while IsWaiting().
    HRESULT Destroy();
    // True while a wait of the registry dispatches GUI messages: download,
    // upload and direct commands that wait. The owner deletes the registry
    // only when this is false.
    bool IsWaiting() const { return m_nPumping.load() > 0; }
    // Dispatches one GUI message for a wait (IsWaiting is true meanwhile).
    void _PumpMessages();
    void AddChildDescNodes(DescNode* node);
    void _SetRegistryInterfaceRevsion(RegTypeEnum type, RevEnum interfaceRev);
    void _SetCreated();
    void _ClearCreated();
    BOOL IsCreated() const;

    // Registry type, category, depth and drive type.
    std::string _GetStrRegistryType() const;
    static RegTypeEnum _GetRegistryTypeFromString(const std::string& text);
    static HRESULT _GetRegistryTypeString(RegTypeEnum& type, std::string& text);
    static HRESULT _GetRegistryType(RegTypeEnum& type, DevInfo& device);
    void _SetRegistryCategory(RegTypeEnum type);
    int GetRegistryCategory() const { return m_nCategory; }
    RegTypeEnum GetCurrentRegistryType() const { return m_eRegType; }
    unsigned GetRegistryDepth() const;
    HRESULT GetDriveType(unsigned short& driveType);
    HRESULT SetDriveType(unsigned short driveType);
    RevEnum GetInterfaceRevision() const { return m_eInterfaceRev; }

    // Nodes and attributes by address and by dotted name.
    DescNode* GetDescRoot() const { return m_pDescRoot.get(); }
    RegNode* GetDataRoot() const { return m_pDataRoot.get(); }
    DbSource* GetReader() const { return m_pReader.get(); }
    DbSource* GetDb() const { return m_pReader.get(); }
    RegNode* GetRegNode(const RegistryIdType* address);
    RegNode* GetRegNode(const char* name, int length);
    DescNode* GetDescNode(const RegistryIdType* address);
    DescNode* GetDescNode(const char* name, int length);
    HRESULT GetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value);
    HRESULT GetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value);
    HRESULT SetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value);
    HRESULT SetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value);
    HRESULT GetPublisher(const RegistryIdType* address, IDataPublisher*& publisher);

    // Instances of collections.
    HRESULT CreateInstance(const RegistryIdType* collection, RegistryIdType placeholder, RegistryIdType& newInstance);
    HRESULT CreateSpecificInstance(const RegistryIdType* collection, RegistryIdType placeholder, short number);
    HRESULT DeleteInstance(const RegistryIdType* instance);
    HRESULT RenumberInstance(const RegistryIdType* instance, short& number);

    // Calculation and units objects, one per data node whose description
    // names a support class, kept under the node's key.
    HRESULT InitializeCalc(RegNode* node, int classId, int invokeNow);
    // No reference is added; E_FAIL when the key holds no object.
    HRESULT GetCalculationObject(int key, ICalculationObject** object);
    HRESULT DeleteCalc(int key);
    // Deletes the object of a node that goes away, unless another node's
    // object has since taken the key.
    void DeleteCalcOf(RegNode* node);
    HRESULT RenumberCalcObjects(RegNode* instance, short number);
    HRESULT _InvokeCreateCalcObjects();
    HRESULT _InvokeNewCalcObjects();
    HRESULT _InvokeAllCalcs(int initialize);
    HRESULT _DestroyCalcs();
    size_t GetCalcCount() const { return m_calcs.size(); }
    size_t GetNewCalcCount() const { return m_newCalcs.size(); }
    // The encoder-count object that every registry holds beside the others;
    // it runs with them (and again after an option-slot swap).
    KorBaseCalculationObject* GetEncoderCounts() { return m_pEncoderCounts.get(); }

    // Target modified and the state word. onDrive: the change that marks it
    // is one an update to RAM carries to the device (a node marked for it).
    void SetTargetModified(bool onDrive = false);
    void ClearTargetModified();
    BOOL IsTargetModified() const;
    // A value of the project was changed outside a load or a transfer (the
    // project's file no longer holds it); the document clears the mark when
    // project and file agree again.
    void MarkProjectChanged() { m_bProjectChanged = true; }
    void ClearProjectChanged() { m_bProjectChanged = false; }
    bool IsProjectChanged() const { return m_bProjectChanged.load(); }
    uint32_t GetRegistryStateAndSubstate() const { return m_nState; }
    uint32_t GetRegistryState() const { return m_nState & 0xFFFF0000u; }
    uint32_t GetRegistrySubstate() const { return m_nState & 0xFFFFu; }
    void SetRegistryState(enumRegistryState state, enumRegistrySubstate substate) { m_nState = static_cast<uint32_t>(state) | static_cast<uint32_t>(substate); }
    void SetRegistryState(enumRegistryState state) { m_nState = state | GetRegistrySubstate(); }
    void SetRegistrySubstate(enumRegistrySubstate substate) { m_nState = GetRegistryState() | substate; }
    // Online: connected (the enabled event is set) and no end of the
    // connection requested.
    BOOL IsOnline() const;
    HRESULT _ResetUpdateFlags();
    HRESULT _RecalculateEnumRegistrySubstate();

    // The registry trace log. _SetTracing opens a log (a bare file name goes
    // into the user's own log folder, TraceLog::UserLogFolder) or closes it;
    // the flag says it is open, and every writer tests it first.
    HRESULT _SetTracing(int on, const char* fileName);
    void SetTracing() { m_nFlags |= FLAG_TRACING; }
    void ClearTracing() { m_nFlags &= static_cast<uint16_t>(~FLAG_TRACING); }
    BOOL IsTracing() const { return (m_nFlags & FLAG_TRACING) ? TRUE : FALSE; }
    TraceLog& GetTraceLog() { return m_traceLog; }
    // Appends " %04x" to text.
    static void _DebugAddto(std::string& text, unsigned short value);
    void _Thread_DumpInfo() {}
    // Type, revisions and both trees, guarded values masked.
    HRESULT Dump(CDumpContext& dc);

    // History of node changes made through pages.
    HRESULT RecordNodeChange(DescNode* node, TqlVariant previous);
    int GetFirstHistoryVarHandle(POSITION& position);
    int GetNextHistoryVarHandle(POSITION& position);
    HRESULT GetHistory(int handle, std::vector<TqlVariant>& values);
    HRESULT PurgeHistory();
    void SetHistoryCallback(HWND window, int message);
    void ClearHistoryCallback();

    // Variable handles: small integers naming nodes; a deleted node's handle
    // resolves to null.
    int GetVarHandle(DescNode* node) { return m_handles.HandleOf(node); }
    DescNode* NodeFromVarHandle(int handle) const { return m_handles.NodeOf(handle); }
    // The handle's node when it is a node of the data tree whose address fits
    // MAX_REGISTRY_DEPTH, else null.
    RegNode* DataNodeOfHandle(int handle);

    // Program blobs (CoRegistryPrograms.cpp). Packing puts each program's
    // cabinet in front of its code (ProgramBlob.h); a program that is
    // already packed is left as it stands, so packing twice gives the same
    // blob. Unpacking marks the program not packed (IPStartOffset 0xFFFF).
    HRESULT EncodePrograms(RegistryIdType object);
    HRESULT DecodePrograms(RegistryIdType object);
    // The SysProgram instance of a system program (0 to 254), made when
    // missing; E_INVALIDARG for another number.
    HRESULT GetEncodeProgramInstance(unsigned short program, RegistryIdType& instance);
    HRESULT _DeleteSystemPrograms();
    HRESULT _CreateProgramInstances(RegistryIdType object, int count);
    // Writes the auto-start program 0 from the system-program table.
    HRESULT _EncodeAutoStartProgram();
    // Instance ids of the system programs by program number (0: none).
    std::vector<RegistryIdType> GetSysProgramTable() const;
    // The system programs (CoRegistryEncode.cpp). Encode writes each
    // top-level object with an encode group, as create datagrams, into the
    // system program of that group (groups added by AddSysProgramInstance
    // are left out), builds program 0 and packs every program. Decode
    // unpacks them and replays the system programs' datagrams into the
    // registry; a program name that gives no number 0 to 254 fails it.
    HRESULT Encode();
    HRESULT Decode();
    // Decodes registry datagrams until the stream is used up.
    HRESULT _ReadPrograms(TqlStream& stream);
    void ClearSysProgramInstances() { m_sysProgramInstances.clear(); }
    // The registry's share of a binary project (CoRegistryArchive.cpp):
    // the program objects as one counted block of create datagrams. Loading
    // leaves the registry created only when every step succeeded.
    HRESULT _Serialize(CArchive& archive);
    bool _HoldsEncodedGroups() const;
    // After a binary project was loaded: whether it held the parameter
    // values (system programs of the objects' encode groups) or, written by
    // an earlier version, its programs only.
    bool ArchiveHeldValues() const { return m_archiveHeldValues; }
    // Whether the values came from a project file (an XML project was
    // opened): what the calculations derive from other values then stands
    // as the file keeps it, typed over or not.
    bool ValuesFromFile() const { return m_valuesFromFile.load(); }
    // How often the values were loaded whole, from a project file (binary or
    // XML) or by an upload: a calculation whose result a page lets the user
    // type over leaves it as loaded until what it derives it from changes.
    unsigned ValuesLoaded() const { return m_valuesLoaded.load(); }

    // The XML parameter file (CoRegistryXml.cpp). Parsing never loads
    // anything from outside and refuses documents that declare entities.
    // Writing replaces the file only once the whole document is written;
    // a failure of the XML layer is thrown (CComException) to the caller.
    void _EncodeFile(const char* path);
    // Builds this registry from a file. FALSE, with the reason in errors,
    // when the file can't be read as a whole: the registry is then left
    // not created. Problems of single parameters are lines in errors.
    BOOL _DecodeFile(const char* path, std::string& errors);
    // Applies a file to this registry; a file of another registry type or
    // revision is applied after a warning to the user.
    BOOL _XMLMergeFile(const char* path, std::string& errors);
    HRESULT _ProcessParm(IKor3Variables* variables, CXMLDOMNode& parm, std::string& errors, int strict);
    BOOL _TryToFixEnum(const std::string& name, int selection, int& value);
    // Sets a collection's TableSize from its instances.
    void UpdateTableSize(RegNode* collection);

    // ---- Device I/O: the registry thread, polling and the online state ----
    // The thread runs from construction to destruction and carries all
    // device traffic: queued requests, the poll cycle, decoding replies.
    enum RequestOfflineEnum : int { REQ_ONLINE = 0, REQ_GO_OFFLINE = 1, REQ_GOING_OFFLINE = 2, REQ_OFFLINE = 3 };
    static constexpr DWORD kPollTimeoutMs = 10000;
    static constexpr DWORD kNoDeadline = 0xFFFFFFFF;
    // Request bytes the thread sends in one packet at most.
    static constexpr int kBatchBytes = 1200;
    static int OutputStream(void* registry);
    // The stream that requests go to and replies come from (not owned).
    void SetStreamIO(IStreamIO* stream);
    BOOL _Thread_IsIdle() const;
    BOOL IsCommIdle() const { return _Thread_IsIdle(); }
    BOOL IsPoll() const { return m_nSuspendCount.load() == 0 || m_bForcePoll.load(); }
    void SuspendPolling(int suspend, const char* caller);
    int GetSuspendCount() const { return m_nSuspendCount.load(); }
    // Going online suspends polling once, as a holder of its own, until the
    // document has run its calculations: this gives that hold back, and
    // nothing when it was given back already or never taken (another holder
    // had polling suspended when the registry went online).
    void ReleaseOnlineHold(const char* caller);
    bool HasOnlineHold() const { return m_bOnlineHold.load(); }
    // The download sequence's own suspension, given back at its end.
    void HoldForDownload();
    int ForcePolling(int force);
    BOOL HasPollFinished() const { return !m_bPollInProgress.load(); }
    // S_OK when the current poll cycle has all its replies, S_FALSE on time-out.
    HRESULT WaitForPollToFinish(DWORD ms);
    unsigned IncrementPollCount();
    unsigned DecrementPollCount();
    unsigned GetPollCount() const { return m_nPollCount.load(); }
    void SetDataPending() { m_receivedEvent.Set(); }
    void ClearDataPending() { m_receivedEvent.Reset(); }
    BOOL IsImmediateIoRequestWaiting() const { return m_requestEvent.IsSet(); }
    int GetRequestOffline() const { return m_eRequestOffline.load(); }
    // A go-offline request: IsOnline() is false from now on; the user hears
    // of it at the next heartbeat.
    void SetStreamError(const std::string& message, int isError);
    BOOL _CheckForGoOffineRequest();
    HRESULT OnSysTimer(UINT, LONG);
    HRESULT _SetOnlineStatus(int online);
    // Collects the device error codes of a subtree (the whole tree for an
    // empty address) as lines of text and clears them; S_OK when none.
    HRESULT ClearAllCommunicationErrorCodes(const RegistryIdType* address, std::string& messages);
    // Bytes in, bytes out, dispatched, pending, spare, transferred, blocks answered.
    void RefreshStreamStatistics();
    DWORD GetStreamStatistic(int index) const { return m_streamStats[index].load(); }
    // Queues a node for the registry thread (request-list lock inside).
    void QueueRequest(RegNode* node);
    // The request-list lock, held by a sequence that queues many requests
    // so that the thread sends nothing before all are queued.
    std::unique_lock<std::mutex> LockRequestList() { return std::unique_lock<std::mutex>(m_requestMutex); }
    void QueueRequestLocked(RegNode* node);
    // Requests sent and not yet answered, in the order they went out (the
    // device answers in that order). Under the registry's lock.
    // NoteSent: the node's pending command went out in a request.
    void NoteSent(RegNode* node);
    // A reply for the node came in: true when it answers the node's pending
    // command, false for the reply to a command given up or cleared since
    // (its value and result are dropped). Requests sent before the one it
    // answers got no reply and never will.
    bool TakeReply(RegNode* node);
    // Before the next packet is built, with every answer in and decoded:
    // the requests still unanswered lost their reply.
    void ForgetUnanswered();

    // ---- Datagrams ----
    HRESULT GetDataPending();
    std::string _GetDataGramState() const { return m_decoder.StateLetter(); }
    HRESULT _DecodeRegNode(TqlStream& stream);
    HRESULT _GetAddrCommand(TqlStream& stream, std::vector<DWORD>& address, RegistryIdType& command);
    HRESULT _GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type, UINT& size);
    DatagramDecoder& GetDecoder() { return m_decoder; }

    // ---- Direct device access (GUI thread) ----
    static constexpr OnlineValueStorageEnum ONLINE_CVX_VALUE = static_cast<OnlineValueStorageEnum>(0);
    static constexpr OnlineValueStorageEnum ONLINE_KOR_VALUE = static_cast<OnlineValueStorageEnum>(1);
    // DirectReadTimeout of section Commhub, read anew for every command.
    static DWORD DirectReadTimeout();
    // S_OK when the device answered; E_ACCESSDENIED when the node is busy;
    // E_FAIL on a device error reply, a time-out or going offline; E_ABORT
    // when cancelled; E_HANDLE when the node was deleted meanwhile (the
    // caller must not touch it then). A command given up leaves the queue.
    HRESULT _PutCmdDirect(RegNode& node, RegistryIdType command, int wait);
    // S_FALSE: the node was busy and the value it holds was taken instead.
    HRESULT _PutReadCmdDirect(RegNode& node, OnlineValueStorageEnum storage, int wait, int takeWhatWeCanGet);
    HRESULT _ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum storage, int wait,
                        int takeWhatWeCanGet);
    // Reads sent together, in one message where their bytes fit, and waited
    // for: each read's value and result are those _ReadDirect gives with a
    // wait (E_FAIL for a busy node), under one time-out for them all.
    struct DirectRead {
        std::array<RegistryIdType, MAX_REGISTRY_DEPTH> address{};
        OnlineValueStorageEnum storage = ONLINE_CVX_VALUE;
        TqlVariant value;
        HRESULT result = E_FAIL;
    };
    void _ReadDirectTogether(std::vector<DirectRead>& reads);
    // Only an atomic parameter takes a value (E_INVALIDARG otherwise).
    HRESULT _WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait);
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait);
    HRESULT WriteNodeDirect(RegNode* node, int wait);
    // Ends every direct wait now running with E_ABORT.
    void CancelWaits();
    // Throw CDisconnectException3 on failure, SequenceCancelled when the
    // transfer's Cancel ended the wait.
    struct SequenceCancelled {};
    void Insta_Read(const std::string& name, RegistryIdType object, RegistryIdType parameter, DWORD& value);
    void Insta_Write(const std::string& name, RegistryIdType object, RegistryIdType parameter, DWORD value, int wait);
    void Insta_Wait(const std::string& name, RegistryIdType object, RegistryIdType parameter, DWORD writeValue,
                    DWORD expected, DWORD timeoutMs);
    HRESULT _WriteGraphAttribute(RegistryIdType parameter);
    HRESULT _UpdateGraphCommands();

    // "name = value" script lines (CoRegistryScript.cpp). Blanks around the
    // name and the value are ignored; a value the parameter refuses is a
    // failed line (S_FALSE and its error line), never a silent success.
    HRESULT _SetVariable(int line, std::string text, std::string& errors);
    // The program texts of a new project of the Xol4 family. The drive-mode
    // file is a plain file name of the program folder; neither file is read
    // where other users can change it.
    HRESULT _SetNewFileRkMode();
    HRESULT _SetNewFileRkInitialize();
    HRESULT _StoreSpecialProgram(RegistryIdType instance, std::string text);

    // Option slots of the Xol4 family (CoRegistrySlots.cpp).
    HRESULT _GetXol4SlotType(int slot, EnumXol4SlotType& type);
    HRESULT _GetXol4SlotRID(int slot, RegistryIdType& id);
    HRESULT _GetXol4SlotFunctionalTypeByNode(RegNode* slot, EnumXol4SlotType& type);
    HRESULT _GetXol4SlotFunctionalType(int slot, EnumXol4SlotType& type);
    HRESULT _Xol4SlotXIORenumber(RegNode* slot);
    HRESULT _SwapXol4SlotType(int slot);

    // Copying values by registry id from another tree (CoRegistryCopy.cpp).
    // What finds no place in the destination is added to missing.
    void _Transfer(RegNode* destination, RegNode* source, std::vector<std::string>& missing, int topLevel);
    // S_FALSE when values found no place; their names are then in
    // GetMissingParameters().
    HRESULT _TransferIn(IRegistry* source);

    // ---- Download, upload, update to RAM (GUI thread) ----
    // What "Yes" to a full download does (the document's download command).
    void SetFullDownloadHandler(std::function<void()> handler) { m_onFullDownload = std::move(handler); }
    // Progress and Cancel in the status window; E_ABORT when cancelled.
    // Throws CDisconnectException2 after a disconnect was shown.
    HRESULT Download(StatusWnd* progress);
    HRESULT _DownloadKor3(StatusWnd* progress);
    // Parameters that were busy and not sent are added to skipped; the
    // project's changed values that the sequence cannot send (see
    // _ChangedValuesNotSent) to unsent, which the download reports.
    HRESULT _DownloadQd(StatusWnd* progress, std::vector<std::string>& skipped, std::vector<std::string>& unsent);
    // The values of the project (those its file keeps, and those a download
    // moves) that a parameter download does not send, each as "name: why",
    // where they differ from the value the drive holds after its set-up was
    // erased: the description's value, as a new registry of the same type
    // and revision holds it. The drive's type and address are the drive's
    // own: the download checks the one and reaches the drive at the other.
    void _ChangedValuesNotSent(std::vector<std::string>& unsent);
    HRESULT _ErasePrograms(RegistryIdType programObject);
    // Queues the command for every parameter of the priority below node;
    // with mappedOnly, a parameter without a Modbus register (which cannot
    // be sent) is passed by.
    HRESULT _WalkTree(RegNode* node, RegistryIdType command, int priority, std::vector<std::string>* skipped,
                      bool mappedOnly = false);
    // The parameters a register-mapped transfer cannot do without that the
    // project gives no Modbus register: the sequence's own (the key, and for
    // a download its erase and save commands and the fault bitmap) and, for
    // an upload, every parameter it reads. Empty when all have one.
    std::vector<std::string> _UnmappedTransferParameters(bool download);
    // Shows that the transfer was refused for them; E_REG_UNMAPPED.
    HRESULT _RefuseUnmapped(const char* transfer, const std::vector<std::string>& names);
    HRESULT Upload(StatusWnd* progress);
    HRESULT _UploadKor3(StatusWnd* progress);
    // The reads of the program tables' sizes that an upload of this registry
    // makes first (the device's values, which leave the project's alone).
    std::vector<DirectRead> UploadTableSizeReads() const;
    // Table sizes the caller read from the device on this connection right
    // before the upload, with nothing sent to it since: the next upload takes
    // those the device answered instead of asking again, and reads the rest.
    void KeepTableSizesRead(std::vector<DirectRead> reads) { m_tableSizesRead = std::move(reads); }
    // Reads that go behind the next program download's creates, in their
    // message, instead of in a message of their own: each takes its value and
    // result once the creates are answered, and stays failed (E_FAIL) when
    // the download stops before. For that download alone; the caller keeps
    // the reads until it has returned.
    void ReadBehindTheDownload(std::vector<DirectRead>* reads) { m_readsBehindDownload = reads; }
    // The reads the check for motion and running programs of a program
    // download makes first (the device's values, which change nothing on
    // it); empty where the download makes no such check.
    std::vector<DirectRead> PreDownloadTestReads() const;
    // Those reads as the caller made them on this connection right before
    // the download, with nothing run since that could have waited on the
    // user: the next download's check takes them when the device answered
    // every one, and asks the device again otherwise. For that download
    // alone.
    void KeepPreDownloadTestReads(std::vector<DirectRead> reads) { m_preDownloadTestReads = std::move(reads); }
    // The reads kept for the check, handed over once.
    std::vector<DirectRead> TakePreDownloadTestReads() { return std::exchange(m_preDownloadTestReads, {}); }
    HRESULT _UploadQd(StatusWnd* progress);
    HRESULT _UploadSubsetQd(StatusWnd* progress, int priority);
    HRESULT _SetUpdateToRam(RegistryIdType* address, int needsModuleUpdate);
    HRESULT _UpdateModule();
    HRESULT _UpdateModuleWithPrivilegedKey();
    // Online: the values changed and not yet sent (marked for the update)
    // are read back from the device, and the device's sequence id with them:
    // the project holds again what the device does, and nothing is left to
    // send. Fails (and leaves the marks) when the device does not answer.
    HRESULT DropUnsentChanges();
    // Whether a change made online is not on the device: one marked for the
    // update, or one no update carries.
    bool HasUnsentChanges();
    // Completes every queued request as failed and empties the list.
    void DropQueuedRequests();

    // ---- Motors (CoRegistryMotors.cpp, CoRegistryVerifyMotor.cpp,
    // CoRegistryMotorSelect.cpp) ----
    // The motor files are read once per registry object; every call rebuilds
    // the custom-motor instances from the lists in memory, those whose
    // base-revision window holds baseRevision. E_FAIL when the registry has
    // no motor-type list.
    HRESULT LoadCustomMotors(unsigned short baseRevision);
    HRESULT AddCustomMotorInstance(MotorDesc& motor);
    HRESULT AddCustomMotorInstanceXol4(MotorDescXol4& motor);
    HRESULT AddCustomMotorInstanceXol4Vector(MotorDescXol4Vector& motor);
    // Fill an existing instance (its id in instance) from a description.
    HRESULT LoadCustomServoMotorInstanceKor(MotorDesc& motor, RegistryIdType instance);
    HRESULT LoadCustomServoMotorInstanceXol4(MotorDescXol4& motor, RegistryIdType instance);
    HRESULT LoadCustomServoMotorInstanceXol4Vector(MotorDescXol4Vector& motor, RegistryIdType instance);
    // Fill a description from the user-defined motor record.
    HRESULT GetUserDefinedMotor(MotorDesc& motor);
    HRESULT GetUserDefinedMotorXol4(MotorDescXol4& motor);
    HRESULT GetUserDefinedMotorXol4Vector(MotorDescXol4Vector& motor);
    // The instance whose motor name is the same (ddf::SameMotorName); every
    // instance is looked at, whatever gaps the numbering has.
    BOOL _FindCustomServoMotorInstance(const std::string& name, RegistryIdType& instance);
    BOOL _FindVectorMotorInstanceXol4(const std::string& name, RegistryIdType& instance);
    BOOL IsCustomMotor();
    HRESULT SetCustomMotorFlag(bool custom);
    HRESULT SetUserDefinedMotorName(const std::string& name);
    // "Unknown" when the name can't be read.
    HRESULT _GetUserDefinedMotorName(std::string& name);
    BOOL _IsVectorMode();
    // Addresses of the motor-type list, the user-defined motor record and
    // the axis object of this registry's category; FALSE outside 1 to 5.
    BOOL GetRIDEnumMotorType(RegistryIdType* address) const;
    BOOL GetRIDUserDefinedMotorData(RegistryIdType* address) const;
    BOOL GetRIDAxis(RegistryIdType* address) const;
    // The motor descriptions read from the motor files (servo motors of the
    // option-module family in the second list, its vector motors in the third).
    MotorDescList& GetMotorList() { return m_motorList; }
    MotorDescXol4List& GetMotorListXol4() { return m_motorListXol4; }
    MotorDescXol4VectorList& GetVectorMotorList() { return m_vectorMotorList; }

    // Motor verification against the motor files. It shows message boxes
    // and the motor dialog, so it runs on the GUI thread.
    HRESULT VerifyMotor(BOOL uploaded, BOOL onlyIfUseDDF);
    // The end of loading a project or file: trace, verify the motor, mark
    // the registry created. The caller holds no lock: the check may ask the
    // user in a dialog.
    void _FinishLoadWithMotorCheck(const char* trace);
    HRESULT _SaveDDFValues();
    HRESULT _VerifyMotorKor3(BOOL uploaded);
    HRESULT _VerifyMotorXol4(BOOL uploaded);
    HRESULT _VerifyMotorXol4Vector(BOOL uploaded);
    // Before a download: S_OK when the device's base firmware can hold the motor.
    HRESULT _IsMotorFirmwareSupported();
    HRESULT _IsMotorFirmwareSupportedKor3();
    HRESULT _IsMotorFirmwareSupportedXol4();
    HRESULT _IsMotorFirmwareSupportedXol4Vector();
    BOOL _IsUseDDF();
    BOOL _SetUseDDF(BOOL use);

    // Motor-type selections by name and the standard-motor names.
    HRESULT _SetcvxMotorType(const std::string& name);
    HRESULT _SetXol4cvxMotorType(const std::string& name);
    BOOL _SetcvxMotortypeUpload();
    HRESULT _SetXol4DefaultMotor();
    HRESULT _SetXol4DefaultCustomMotorName();
    HRESULT _LoadListStdMotorNames(std::vector<std::string>& names);

private:
    // The Code blob of a SysProgram instance; null when it has none.
    CByteArray* _SysProgramCode(RegistryIdType instance);
    // Stamps the interface revision into the revision parameters.
    HRESULT _StoreInterfaceRevision();
    // E_REG_BUSY with a trace naming who was refused, or S_OK.
    HRESULT _RefuseWhileWaiting(const char* who) const;
    HRESULT _DestroyTrees();
    std::atomic<int> m_nPumping{0};
    static constexpr uint16_t FLAG_CREATED = 0x0004;
    static constexpr uint16_t FLAG_TARGET_MODIFIED = 0x0010;
    static constexpr uint16_t FLAG_TRACING = 0x8000;

    HRESULT BuildTrees(RegTypeEnum type, RevEnum interfaceRev);
    void SetValueAt(std::initializer_list<RegistryIdType> address, const TqlVariant& value);
    void _InitializeThreads();
    void StopThread();
    void _Thread_ProcessRequest();
    void _Thread_Poll();
    void _Thread_ProcessReceived(DWORD& pollDeadline);
    // S_OK once the node has no pending command, S_FALSE after limitMs,
    // E_FAIL when the registry goes offline.
    // E_HANDLE when the node is deleted meanwhile.
    HRESULT WaitWhilePending(const HeldNode& node, long long limitMs);
    // readBack: a write goes out with a read of the node behind it, in the
    // same request, and completes with the read's reply (RegNode::SetReadBack).
    HRESULT PutCmdDirect(const HeldNode& node, RegistryIdType command, int wait, bool readBack = false);
    // The two halves of PutCmdDirect: the command queued (S_OK, E_HANDLE or
    // E_ACCESSDENIED), then its wait with the time-out counted from start.
    HRESULT QueueCmdDirect(const HeldNode& node, RegistryIdType command, std::shared_ptr<plat::Event>& event,
                           std::string& name, bool readBack = false);
    HRESULT WaitCmdDirect(const HeldNode& node, const std::shared_ptr<plat::Event>& event, const std::string& name,
                          std::chrono::steady_clock::time_point start, uint64_t cancelSeen);
    HRESULT TakeReadValue(const HeldNode& node, const RegistryIdType* address, OnlineValueStorageEnum storage,
                          HRESULT hr, TqlVariant& value);
    HRESULT PutReadCmdDirect(const HeldNode& node, OnlineValueStorageEnum storage, int wait, int takeWhatWeCanGet);
    // Takes a node's requests out of the queue.
    void ForgetQueuedRequest(const HeldNode& node);
    // The two halves of _ReadDirectTogether: the reads queued (under the
    // caller's HoldRequests when they are to travel with other requests),
    // then waited for and their values taken.
    struct QueuedRead {
        std::optional<HeldNode> held;
        std::shared_ptr<plat::Event> event;
        std::string name;
        bool queued = false;
        bool taken = false;
    };
    std::vector<QueuedRead> QueueReads(std::vector<DirectRead>& reads);
    void TakeReads(std::vector<DirectRead>& reads, std::vector<QueuedRead>& queued,
                   std::chrono::steady_clock::time_point start, uint64_t cancelSeen);
    // Reads queued and never taken leave the queue; they stay failed.
    void GiveUpReads(std::vector<QueuedRead>& queued);
    // The thread sends nothing while a sequence queues its requests.
    class HoldRequests {
    public:
        explicit HoldRequests(CoRegistry& reg);
        ~HoldRequests();
        HoldRequests(const HoldRequests&) = delete;
        HoldRequests& operator=(const HoldRequests&) = delete;

    private:
        CoRegistry& m_reg;
    };
    HRESULT WaitForIdle(StatusWnd* progress, const char* who, bool showCounts);
    // Waits for each event in turn: E_FAIL when offline() or when nothing
    // moved for the direct-command time-out, E_ABORT when cancelled.
    HRESULT WaitEach(const std::vector<std::shared_ptr<plat::Event>>& events, StatusWnd* progress,
                     const std::function<bool()>& offline, const std::function<void(size_t)>& onDone);
    bool HasPendingCommands();
    void StampSequenceId(const char* who);

    struct CalcEntry {
        std::unique_ptr<KorBaseCalculationObject> object;
        RegNode* node;  // the node the object belongs to
    };
    // Runs the queued objects, head first; with log, names each in the trace log.
    void RunNewCalcs(bool log = false);
    // Gives the nodes of a kept tree their objects again, queued.
    void RemakeCalcs(RegNode* node);
    std::unique_ptr<KorBaseCalculationObject> TakeCalc(int key);

    // Motor descriptions of the motor files: read once, appended to when a
    // new motor is stored.
    MotorDescList m_motorList;
    MotorDescXol4List m_motorListXol4;
    MotorDescXol4VectorList m_vectorMotorList;
    bool m_bMotorFilesLoaded = false;
    // Motor helpers (CoRegistryMotors.cpp).
    BOOL _FindMotorInstance(const RegistryIdType* list, RegistryIdType base, const std::string& name,
                            RegistryIdType& instance);
    // The record that holds the motor name; FALSE when the drive mode names none.
    BOOL _MotorNameRecord(RegistryIdType& record);
    // Integer value of the node at a path of ids; false when it has none.
    bool _ReadInt(std::initializer_list<RegistryIdType> path, int64_t& value);
    HRESULT _WriteInt(std::initializer_list<RegistryIdType> path, int64_t value);
    // The option-module family's drive mode (3 when it can't be read).
    int _DriveModeOr(int fallback);
    std::shared_ptr<Mutex> m_mutex = std::make_shared<Mutex>();
    const CalcClassFactory* m_pFactory;
    std::map<int, CalcEntry> m_calcs;
    // Objects awaiting their first run: units objects at the head.
    std::deque<KorBaseCalculationObject*> m_newCalcs;
    // While above 0 (an instance being made) new objects are queued even on
    // a created registry.
    int m_nHeldCalcs = 0;
    std::unique_ptr<KorBaseCalculationObject> m_pEncoderCounts;
    std::unique_ptr<DbSource> m_pReader;
    std::unique_ptr<DescNode> m_pDescRoot;
    std::unique_ptr<RegNode> m_pDataRoot;
    // Read without the lock by either thread.
    std::atomic<uint32_t> m_nState{REGSTATE_NONE};
    std::atomic<uint16_t> m_nFlags{0};
    BOOL m_bStamping = FALSE;
    // Since going online the user changed something no update to RAM
    // carries (a compiled program, a wiring): the device, updated, still
    // holds another application than the project, and so keeps the sequence
    // stamp it was given.
    std::atomic<bool> m_bEditNotOnDevice{false};
    RegTypeEnum m_eRegType = REG_INVALID;
    int m_nCategory = 0;
    RevEnum m_eInterfaceRev = REV_UNSET;
    int m_nXol4SlotTypes[3] = {2, 1, 1};
    std::vector<std::string> m_missing;
    unsigned short m_nBaseInterfaceRev = 0;
    int m_nSuppressGoOffline = 0;
    std::atomic<bool> m_bDbgPollStopped{false};
    std::vector<unsigned short> m_sysProgramInstances;
    bool m_archiveHeldValues = true;
    std::atomic<bool> m_valuesFromFile{false};
    std::atomic<unsigned> m_valuesLoaded{0};
    std::vector<RegistryIdType> m_sysProgramTable{0x8400};
    CMutex m_userMutex;
    XRegistryCls m_xRegistry{this};
    XRegistryIOCls m_xRegistryIO{this};
    RegStream m_regStream;
    TraceLog m_traceLog;
    NodeHistory m_history;
    NodeHandleTable m_handles;

    // Device I/O. Flags and counts are read by both threads without a lock.
    // Held by the thread for each step that uses the stream, and by
    // SetStreamIO, so that the stream is never replaced under a step.
    std::mutex m_streamMutex;
    DatagramDecoder m_decoder{*this};
    std::atomic<int> m_eRequestOffline{REQ_OFFLINE};
    plat::Event m_enabledEvent{true, false};
    plat::Event m_stopEvent{true, false};  // set once, when the thread is to end
    plat::Event m_requestEvent{true, false};
    plat::Event m_receivedEvent{true, false};
    plat::Event m_pollFinishedEvent{true, true};
    std::mutex m_requestMutex;
    // Queued nodes with their serial numbers: a node deleted meanwhile (or
    // another node at its address) is never written.
    std::deque<std::pair<RegNode*, uint64_t>> m_requests;
    struct SentRequest {
        RegNode* node;
        uint64_t serial;  // the node's, as for m_requests
        uint64_t tag;     // the command's
    };
    std::deque<SentRequest> m_sent;
    std::atomic<unsigned> m_nRemainingRequests{0};
    std::atomic<unsigned> m_nPollCount{0};
    std::atomic<int> m_nSuspendCount{0};
    std::atomic<bool> m_bOnlineHold{false};  // going online's own suspension is held
    std::atomic<bool> m_bDownloadHold{false};  // the download sequence's is
    std::atomic<bool> m_bProjectChanged{false};
    std::atomic<bool> m_bForcePoll{false};
    std::atomic<bool> m_bPollInProgress{false};
    std::atomic<bool> m_bPollFlushed{false};
    std::atomic<bool> m_bEndThread{false};
    std::atomic<uint64_t> m_nCancelCount{0};
    std::atomic<bool> m_bHoldRequests{false};
    StatusWnd* m_pProgress = nullptr;
    // Set once a download has begun to change the device's configuration.
    bool m_bConfigurationTouched = false;
    // KeepTableSizesRead's, for the next upload alone (GUI thread).
    std::vector<DirectRead> m_tableSizesRead;
    // ReadBehindTheDownload's, for the next download alone (GUI thread).
    std::vector<DirectRead>* m_readsBehindDownload = nullptr;
    // KeepPreDownloadTestReads', for the next download alone (GUI thread).
    std::vector<DirectRead> m_preDownloadTestReads;
    std::function<void()> m_onFullDownload;
    std::atomic<DWORD> m_streamStats[7] = {};
    std::atomic<DWORD> m_nPollPeriod{0};  // 0 until first read
    const DWORD m_nPollTimeoutMs;
    std::mutex m_errorMutex;
    std::string m_strStreamError;
    std::thread m_thread;
};
