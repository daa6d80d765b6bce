// A data node: the value-carrying image of one description node, and the
// publisher that pages, controls, calculation objects and units objects read,
// write and subscribe to. It answers an attribute from its own store first
// and otherwise from its description node.
//
// Every public entry takes the owning registry's lock (see CoRegistry.h);
// interface subscribers are called on the changing thread inside it, windows
// only hear of changes by posted messages.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "registry/DescNode.h"
#include "registry/SubscriberInfo.h"

class TqlStream;
class NodePublisher;

// Success, but the text had to be corrected (a name's illegal characters, a
// text longer than its maximum): the corrected text was stored, subscribers
// were told and the target is marked modified.
constexpr HRESULT S_REG_CORRECTED = 0x00040201;

// Origins of a pending device command.
enum CmdOrigin : int { CMD_OTHER = 0, CMD_POLL = 1, CMD_DIRECT_READ = 2, CMD_DIRECT_WRITE = 3, CMD_DIRECT_CREATE = 4 };

class TraceLog;

// Appends text as a parameter file holds it: in UTF-8 (the program's texts
// are in the Windows-1252 code page), with the characters XML reserves
// escaped as the XML library writes them (in an attribute, white space
// other than the space too).
void XmlEscapeInto(std::string& out, std::string_view text, bool attribute);

class RegNode : public DescNode {
    CALDX_DECLARE_DYNAMIC(RegNode)

public:
    RegNode();
    ~RegNode() override;

    void Dump(CDumpContext& dc) override;
    BOOL GetAttribute(AttributeIdEnum id, TqlVariant& value) override;
    // The interface form with no originator, not from the device.
    HRESULT SetAttribute(AttributeIdEnum id, const TqlVariant& value) override;
    // For an instance id (0x8000-0xFEFF) the id becomes its high byte plus
    // the instance number.
    RegistryIdType Initialize(RegistryIdType id, int instanceNumber) override;
    HRESULT GetPublisherPart(IDataPublisher*& publisher) override;
    BOOL BindUnitsObject() override;
    void ReleaseUnitsObject() override;
    // Window form: windows other than the originator are told by posted
    // message; a module parameter's previous value goes into the history.
    virtual HRESULT SetAttribute(AttributeIdEnum id, TqlVariant& value, HWND originator, BOOL fromDevice);
    // Interface form: every interface subscriber but the originator is called.
    virtual HRESULT SetAttribute(AttributeIdEnum id, TqlVariant& value, IDataSubscriber* originator,
                                 BOOL fromDevice);

    // The value read from a parameter file, stored as the interface form
    // with no originator stores it (same checks, result and notices), with
    // the old value and the limits read in place rather than copied through
    // GetAttribute. The caller holds the registry's lock.
    HRESULT SetLoadedValue(TqlVariant& value);

    HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie);
    HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie);
    HRESULT _UnSubscribe(HWND window, AttributeIdEnum attribute);
    HRESULT _UnSubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute);
    void NotifySubscribers(AttributeIdEnum changed, IDataSubscriber* originator);
    void NotifySubscribers(AttributeIdEnum changed, HWND originator);
    HRESULT IsPolled();
    // Whether a poll stores the device's value as the node's own value (the
    // project's, for a setting the project keeps).
    bool PollsValue();
    // Whether a poll stores the device's value as the node's device value.
    bool PollsDeviceValue();
    HRESULT ClearPollSubscriptions();

    // Building the data tree and its instances.
    void CreateFromDesc(DescNode* desc, int instanceNumber);
    HRESULT CreateSpecificInstance(RegistryIdType instanceId, DescNode* placeholder);
    HRESULT CreateInstance(RegistryIdType placeholderId, RegistryIdType& newId);
    HRESULT RenumberInstance(short& number);
    void Transfer(RegNode* source);

    // The Parm lines of a parameter file below this node, one text for each
    // encode priority group (RegNodeXml.cpp), each line's value one that the
    // parameter-file reader reads back. Objects between parameters part them
    // with a blank line, which may fall at a group's start: JoinXmlGroups
    // gives the texts as the file holds them, one after the other.
    struct XmlGroupText {
        std::string text;
        bool eventSeen = false;         // a parameter or object was met
        bool separatorAtStart = false;  // the first met was an object
        bool separatorDue = false;
    };
    void WriteXmlGroups(XmlGroupText (&groups)[3]);
    static void JoinXmlGroups(XmlGroupText (&groups)[3], std::string out[3]);
    // The encode priority of a parameter (1 to 3), 0 when it is not written.
    int GetEncodePriority();
    // The value text a parameter file holds for this parameter.
    void FormatFileValue(std::string& text);

    // Subtree walks of the update-to-RAM state.
    void FindUpdateState(int& state);
    void ResetUpdateFlags();
    // Forgets every calculation key of the subtree (before the registry
    // deletes all its objects).
    void ClearCalcKeys();

    // Device traffic: the registry thread writes requests, the datagram
    // decoder completes them, direct access waits for them. The pending
    // command and the command-complete event change under the registry's
    // lock; a waiter holds its own reference to the event, which stays
    // alive while any command is pending on the node.
    // Every command set pending gets a tag of its own, so that a reply is
    // matched to the request it answers (see CoRegistry::TakeReply).
    void SetCmdPending(RegistryIdType command, int origin);
    // Clears the pending command when command is it (or RID_Error) and
    // signals the event.
    void CompleteCmd(RegistryIdType command);
    // A read of the node sent right behind the pending write, in the same
    // request (set after SetCmdPending, before the write is encoded): the
    // write's reply then leaves the read pending, and the read's reply, or
    // an error reply to either, completes the command.
    void SetReadBack();
    BOOL HasReadBack() const { return m_eCmdThen != RID_NULL; }
    // The write was answered: what was pending last is the read behind it.
    BOOL ReadBackReached() const { return m_bThenReached; }
    // The tag of the command set pending last; 0 before any.
    uint64_t GetCmdTag() const { return m_nCmdTag; }
    // The pending command's request went to the device.
    void MarkCmdSent() { m_bCmdSent = TRUE; }
    BOOL IsCmdSent() const { return m_bCmdSent; }
    std::shared_ptr<plat::Event> GetCmdEventHandle();
    void SignalCmdEvent();
    int EnsureCmdEvent();
    void ReleaseCmdEvent();
    void SetValueStorage(int storage);
    int GetCmdOrigin() const { return m_nCmdOrigin; }
    // The last command ended with a device error reply (or a reply the node
    // could not decode): its waiter must not take it as done.
    BOOL LastCmdFailed() const { return m_bCmdFailed; }
    // Decodes a read (or create) reply of remaining bytes into the node and,
    // for an object or instance, its children. E_FAIL, with nothing stored,
    // when the bytes do not hold the value.
    HRESULT GetValue(TqlStream& stream, RegistryIdType command, int& remaining);
    // Appends the node's value in stream form (for an object or instance the
    // values of the children that the command selects).
    void PutValue(CByteArray& out, RegistryIdType command);
    void PutAddress(TqlStream& stream);
    // Writes one request datagram (create, write or read); FALSE for any
    // other command. A write or create with no data writes nothing.
    BOOL EncodeNode(TqlStream& stream, int command);
    // Writes the values of the subtree that command carries to the registry
    // trace log: a parameter its value on a line of its own (masked when it
    // is guarded), "error! no cvxValue" when it has none.
    void TraceValues(TraceLog& log, int command);
    // Creates the object, its instances and nested objects in tree order.
    int EncodeObject(TqlStream& stream);
    // The same datagrams one by one (the object's, each instance's, then
    // those of the objects below it), so that a caller can spread them.
    void EncodeObjectDatagrams(const std::function<void(const CByteArray&)>& take);
    // Takes the values of the node's create data. Older data (olderData, a
    // generation from 1; 0: the present data): written before a present
    // state of the device was kept out of them, they hold its value in its
    // place, which is read past and not kept; written before a parameter
    // travelled (its generation olderData or later), they lack it, and it
    // keeps its value.
    HRESULT DecodeChildren(TqlStream& stream, int& remaining, unsigned olderData = 0);
    // The generation of older create data that the next length bytes of
    // stream, the create data of one datagram, fit, the newest first: 0 when
    // they fit what the node creates now, or fit none. Nothing is taken from
    // the stream.
    unsigned IsOlderCreateData(TqlStream& stream, int length);
    // Bytes that the command would move: a parameter's value, an object's
    // selected children.
    void AddPendingDataSize(int command, int& size);
    // Bytes a read reply of this parameter carries after the command: its
    // size as its description frames it (text at its maximum length), or
    // -1 for a byte array whose count comes first in the reply.
    int ReplyDataSize();
    void Poll(TqlStream& stream);
    void MarkNodeBadForPolling(BOOL bad);
    void ClearAllCmdPending(BOOL pollOnly);
    // Before the subtree leaves the registry: the poll reads it still awaits
    // are given up and no longer counted in the poll cycle, since no reply
    // can find their nodes any more.
    void ForgetPendingPolls();
    void ClearAllBadPoll();
    void ClearAllCommunicationErrorCodes(std::string& messages);
    // A value from the device that the node's limits refused is not stored
    // (the old value stays) but remembered; this walk appends a line for
    // each such parameter of the subtree and forgets them.
    void CollectRefusedDeviceValues(std::string& lines);
    // A value read from a project file that the node's limits refused is
    // remembered the same way (text: the value as the file gives it); the
    // open names them (CoRegistry::TakeRefusedFileValues).
    void NoteRefusedValue(const std::string& text);
    const std::string& RefusedValue() const { return m_strRefusedValue; }
    // Whether n is the parameter's default (its DefaultNum, else 0): the
    // data's own value, which no range refuses (a Modbus Id's 0, "no
    // address yet", that a new project holds, saves and sends).
    bool IsDefaultNumber(int64_t n);
    void ForgetRefusedValue() { m_strRefusedValue.clear(); }
    HRESULT UpdateModule();
    // Marks the node for the update to RAM (update flag and cvxDirty 2).
    void MarkForUpdate();
    BOOL IsBadPoll() const { return m_bBadPoll; }
    void SetBlockPoll(BOOL block) { m_bBlockPoll = block; }
    uint16_t GetErrorCode() const { return m_eErrorCode; }
    void SetErrorCode(uint16_t code) { m_eErrorCode = code; }
    bool IsAtomic() const { return (GetFlags() & DESCKIND_ATOMIC) != 0; }
    // Object or instance: a node whose children travel with it.
    bool IsContainer() const { return (GetFlags() & (DESCKIND_OBJECT | DESCKIND_INSTANCE)) != 0; }

    DescNode* GetDesc() const { return m_pDesc; }
    int GetUpdateFlag() const { return m_nUpdateFlag; }
    int GetPollCount() const { return m_iPollCount; }
    size_t GetSubscriberCount() const { return m_subscribers.size(); }
    RegistryIdType GetCmdPending() const { return m_eCmdPending; }
    int GetCalcKey() const { return m_nCalcKey; }
    void SetCalcKey(int key) { m_nCalcKey = key; }
    // The publisher that pages hold (see NodePublisher.h); made on first use.
    IDataPublisher* GetIDataPublisher();
    IDataSubscriber* GetIDataSubscriber() { return &m_xDataSubscriber; }

    // Whether the value is part of the project: downloaded with it and kept
    // in its file (the module family's created values, a register-mapped
    // project's parameters of its three steps).
    bool IsKeptByProject();
    // Whether a change of the value made online waits for the update to the
    // device's RAM (the Update command).
    bool IsUpdatedToRam();

    // While one lives, the values this thread sets are no edits of the
    // user's: what the device reported set off (a calculation object
    // recomputing from a polled or read value), a run of all the calculation
    // objects, a value written straight to the device, the online state
    // going in. None of them waits for the update to the device's RAM.
    class NotAnEdit {
    public:
        NotAnEdit();
        ~NotAnEdit();
        NotAnEdit(const NotAnEdit&) = delete;
        NotAnEdit& operator=(const NotAnEdit&) = delete;
        static bool Active();
    };

protected:
    DescNode* DescriptionOf() override { return m_pDesc; }
    std::unique_lock<BoxDeferringMutex> ReadGuard() override;

private:
    class XDataSubscriberCls : public IDataSubscriber {
    public:
        explicit XDataSubscriberCls(RegNode* outer) : m_pOuter(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
        HRESULT OnClose(ULONG cookie) override;

    private:
        RegNode* m_pOuter;
    };

    struct Subscription {
        IDataSubscriber* subscriber;
        HWND window;
    };
    // held: the old value and the limits are read in place (the caller
    // holds the lock), giving what GetAttribute gives.
    HRESULT SetValue(AttributeIdEnum id, TqlVariant& value, Subscription originator, BOOL fromDevice, bool held);
    // GetAttribute of ATTR_Min and of ATTR_Max as numbers, read in place;
    // type is the node's data type (HeldDataType). A limit not given (or
    // not a number) leaves its number as it was.
    void HeldLimits(int type, bool& hasMin, int64_t& min, bool& hasMax, int64_t& max);
    HRESULT AddSubscription(Subscription who, AttributeIdEnum attribute, int poll, ULONG cookie);
    HRESULT RemoveSubscription(Subscription who, AttributeIdEnum attribute);
    void RecomputePollFlags();
    // Whether the node only exists in the device (DataAccess present, not 2 or 3)
    bool HasDeviceOnlyAccess();
    bool IsLiveOnly();
    bool AttributeIsTrue(AttributeIdEnum id);
    RegNode* MakeChild(DescNode* desc, RegistryIdType id, int number, int orderKey);
    CByteArray* NewByteArray();
    void StoreDefault(DescNode* desc);
    void FinishInstance();
    RegNode* TableSizeNode();
    bool SelectedBy(int command) const;
    HRESULT GetAtomicValue(TqlStream& stream, int& remaining);
    // Reads past the node's value in create data (a container: its created
    // children's), keeping nothing.
    HRESULT SkipCreateValue(TqlStream& stream, int& remaining);
    // Whether older create data hold the child's value in its place.
    bool CreatedBefore(const RegNode& child) const;
    // The generation of create data that first held the child's value (it
    // travels since), 0 when every older generation holds it.
    unsigned CreatedSince(const RegNode& child) const;
    // Whether create data older than the generation carry the child's value
    // (in its place).
    bool InOlderCreateData(const RegNode& child, unsigned generation) const;

    DescNode* m_pDesc = nullptr;
    int m_nUpdateFlag = 0;
    BOOL m_bBlockPoll = FALSE;
    BOOL m_bBadPoll = FALSE;
    int m_nCritical = 0;
    RegistryIdType m_eCmdPending = RID_NULL;
    RegistryIdType m_eCmdThen = RID_NULL;
    BOOL m_bThenReached = FALSE;
    int m_eValueStorage = 0;
    BOOL m_bPollKorValue = FALSE;
    BOOL m_bPollCvxValue = FALSE;
    int m_nCmdOrigin = CMD_OTHER;
    uint16_t m_eErrorCode = 0;
    std::string m_strRefusedValue;  // the device value refused, as text; empty when none
    BOOL m_bCmdFailed = FALSE;
    uint64_t m_nCmdTag = 0;
    BOOL m_bCmdSent = FALSE;
    int m_nCalcKey = 0;
    int m_iPollCount = 0;
    std::shared_ptr<plat::Event> m_peventCommandComplete;
    std::vector<std::shared_ptr<SubscriberInfo>> m_subscribers;
    // Byte arrays that the stored attributes borrow (VT_TQLBYTEARRAY).
    std::vector<std::unique_ptr<CByteArray>> m_byteArrays;
    NodePublisher* m_pPublisher = nullptr;  // cut from the node (not deleted) when the node goes
    XDataSubscriberCls m_xDataSubscriber{this};
};
