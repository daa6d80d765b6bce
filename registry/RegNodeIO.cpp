// The device-traffic side of a data node: request datagrams, read replies,
// the pending command with its event, the poll walk and the subtree walks
// that clear the per-node state of device traffic.
#include "corelib/BlobStream.h"
#include "corelib/TqlStream.h"
#include "registry/CoRegistry.h"
#include "registry/DescTables.h"
#include "registry/db/DbSource.h"
#include "registry/GuardedValues.h"
#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

CoRegistry::Guard LockOf(const DescNode* node) {
    return node->GetOwner() ? node->GetOwner()->Lock() : CoRegistry::Guard();
}

// The ids of the children a datagram's data is decoded into, taken before
// any is decoded: a decoded value can make its subscribers add or remove
// instances of the very node being decoded (a count makes its instances).
template <class Selected>
std::vector<RegistryIdType> ChildIds(const RegNode& node, Selected selected) {
    std::vector<RegistryIdType> ids;
    for (const auto& child : node.Children())
        if (selected(static_cast<const RegNode&>(*child))) ids.push_back(child->GetId());
    return ids;
}

bool IsCountedType(int type) { return type == DTA_BLOB2 || type == DTA_REGADDR || type == DTA_BLOB4; }

// The width in bytes of the count that heads a counted array in a reply.
int CountWidth(int type) { return type == DTA_BLOB4 ? 4 : 2; }

// The count that heads a counted array of the type, read where the stream
// stands and left there; false when the reply is too short to hold it.
bool PeekCount(TqlStream& stream, int type, int remaining, unsigned int& n) {
    const int width = CountWidth(type);
    n = 0;
    if (remaining < width || stream.GetSize() < width) return false;
    if (width == 4) stream.Peak(n);
    else {
        unsigned short w = 0;
        stream.Peak(w);
        n = w;
    }
    return true;
}

std::string FullName(RegNode* node) {
    std::string name;
    node->GetFullName(name);
    return name;
}

// The function flag that selects the children a command moves.
uint32_t FunctionFlagOf(int command) {
    switch (command) {
    case RID_Create: return FUNCTION_CREATE;
    case RID_Read: return FUNCTION_READ;
    case RID_Write: return FUNCTION_WRITE;
    default: return 0;
    }
}

// A device error code as the error summary names it.
std::string ErrorCodeText(uint16_t code) {
    switch (code) {
    case 0x7100: return "\"Illegal data address\"";
    case 0x7101: return "\"Illegal function\"";
    case 0x711B: return "\"Illegal Data Value\"";
    default: return std::to_string(code);
    }
}

}  // namespace

bool RegNode::SelectedBy(int command) const {
    const uint32_t flag = FunctionFlagOf(command);
    return flag != 0 && (GetFunctionFlags() & flag) != 0;
}

// ---- pending command and its event ----

void RegNode::SetCmdPending(RegistryIdType command, int origin) {
    static std::atomic<uint64_t> lastTag{0};
    auto guard = LockOf(this);
    m_eCmdPending = command;
    m_nCmdOrigin = origin;
    m_bCmdFailed = FALSE;
    m_nCmdTag = ++lastTag;
    m_bCmdSent = FALSE;
    m_eCmdThen = RID_NULL;
    m_bThenReached = FALSE;
    if (origin == CMD_POLL && GetOwner()) {
        const unsigned count = GetOwner()->IncrementPollCount();
        tqlTraceDlg::PostMsgWithFilter(TRACE_POLLING,
                                       "[RegNode::SetCmdPending(Thread: OutputStream)]Increment PollCount(%u) for %s",
                                       count, FullName(this).c_str());
    }
    if (!m_peventCommandComplete) m_peventCommandComplete = std::make_shared<plat::Event>(true, true);
    m_peventCommandComplete->Reset();
}

void RegNode::SetReadBack() {
    auto guard = LockOf(this);
    if (m_eCmdPending == RID_Write) m_eCmdThen = RID_Read;
}

void RegNode::CompleteCmd(RegistryIdType command) {
    auto guard = LockOf(this);
    if (command != m_eCmdPending && command != RID_Error) return;
    if (command != RID_Error && m_eCmdThen != RID_NULL) {
        // The write is done; its waiter waits on for the read sent behind it.
        m_eCmdPending = m_eCmdThen;
        m_eCmdThen = RID_NULL;
        m_bThenReached = TRUE;
        m_nCmdOrigin = CMD_DIRECT_READ;
        return;
    }
    m_eCmdThen = RID_NULL;
    if (command == RID_Error) m_bCmdFailed = TRUE;
    m_eCmdPending = RID_NULL;
    m_nCmdOrigin = CMD_OTHER;
    if (m_peventCommandComplete) m_peventCommandComplete->Set();
}

std::shared_ptr<plat::Event> RegNode::GetCmdEventHandle() {
    auto guard = LockOf(this);
    return m_peventCommandComplete;
}

void RegNode::SignalCmdEvent() {
    auto guard = LockOf(this);
    if (m_peventCommandComplete) m_peventCommandComplete->Set();
}

int RegNode::EnsureCmdEvent() {
    auto guard = LockOf(this);
    if (GetOwner() && GetOwner()->IsOnline() && !m_peventCommandComplete && m_iPollCount > 0) {
        m_peventCommandComplete = std::make_shared<plat::Event>(true, true);
        m_peventCommandComplete->Reset();
    }
    return 1;
}

void RegNode::ReleaseCmdEvent() {
    auto guard = LockOf(this);
    // A command still pending keeps its event: a direct command may wait on it.
    if (m_peventCommandComplete && m_iPollCount == 0 && m_eCmdPending == RID_NULL) m_peventCommandComplete.reset();
}

void RegNode::MarkForUpdate() {
    auto guard = LockOf(this);
    m_nUpdateFlag = 2;
    StoreAttribute(ATTR_cvxDirty, TqlVariant(static_cast<short>(2)));
}

void RegNode::SetValueStorage(int storage) {
    auto guard = LockOf(this);
    m_eValueStorage = storage;
}

void RegNode::MarkNodeBadForPolling(BOOL bad) {
    auto guard = LockOf(this);
    // Whatever is pending ends here, a read meant to follow it too.
    m_eCmdThen = RID_NULL;
    CompleteCmd(m_eCmdPending);
    if (GetOwner()) GetOwner()->DecrementPollCount();
    m_bBadPoll = bad;
    tqlTraceDlg::PostMsg("[RegNode::MarkNodeBadForPolling]Marked bad for polling - %s", FullName(this).c_str());
}

// ---- writing requests ----

void RegNode::PutAddress(TqlStream& stream) {
    if (auto* parent = dynamic_cast<RegNode*>(GetParent())) parent->PutAddress(stream);
    else return;  // the root contributes nothing
    stream.Put(static_cast<unsigned short>(GetId()));
}

void RegNode::PutValue(CByteArray& out, RegistryIdType command) {
    auto guard = LockOf(this);
    if (IsAtomic()) {
        TqlVariant value;
        if (!GetAttribute(ATTR_cvxValue, value)) return;
        const int type = GetDataType();
        if (value.vt == VT_TQLBYTEARRAY) {
            const CByteArray* bytes = value.pTqlBytes;
            const size_t n = bytes ? bytes->size() : 0;
            if (IsCountedType(type)) {
                out.push_back(static_cast<BYTE>(n >> 8));
                out.push_back(static_cast<BYTE>(n & 0xFF));
            }
            if (bytes) out.insert(out.end(), bytes->begin(), bytes->end());
            return;
        }
        value.Put(out);
        return;
    }
    if (!IsContainer()) return;
    for (const auto& child : Children()) {
        auto* node = static_cast<RegNode*>(child.get());
        if (node->SelectedBy(command) && command != RID_Read) node->PutValue(out, command);
    }
}

void RegNode::TraceValues(TraceLog& log, int command) {
    auto guard = LockOf(this);
    if (IsAtomic()) {
        log.EndLine();
        TqlVariant value;
        if (!GetAttribute(ATTR_cvxValue, value)) {
            log.Add("error! no cvxValue");
            return;
        }
        RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
        RegistryIdType* cursor = address;
        GetRegAddr(cursor, MAX_REGISTRY_DEPTH);
        log.AddValueOf(address, value);
        return;
    }
    for (const auto& child : Children()) {
        auto* node = static_cast<RegNode*>(child.get());
        if (node->SelectedBy(command)) node->TraceValues(log, command);
    }
}

namespace {
// The command, the data length, the node's dotted name and the command's name.
void TraceEncoded(RegNode& node, int command, size_t length) {
    CoRegistry* owner = node.GetOwner();
    if (!owner || !owner->IsTracing()) return;
    TraceLog& log = owner->GetTraceLog();
    std::string name;
    node.GetFullName(name);
    DbSource* db = owner->GetReader();
    const char* commandName = db ? db->RidToName(static_cast<RegistryIdType>(command)) : nullptr;
    log.EndLine();
    log.Add(static_cast<uint16_t>(command), 1);
    if (command != RID_Read) log.Add(static_cast<uint32_t>(length), 1);
    log.Add(name, 1);
    log.Add(commandName ? commandName : "");
    if (command != RID_Read) node.TraceValues(log, command);
    log.EndLine();
}
}  // namespace

BOOL RegNode::EncodeNode(TqlStream& stream, int command) {
    auto guard = LockOf(this);
    if (command == RID_Read) {
        PutAddress(stream);
        stream.Put(static_cast<unsigned short>(RID_Read));
        TraceEncoded(*this, command, 0);
        return TRUE;
    }
    if (command != RID_Create && command != RID_Write) return FALSE;
    CByteArray data;
    PutValue(data, static_cast<RegistryIdType>(command));
    if (!data.empty()) {
        PutAddress(stream);
        stream.Put(static_cast<unsigned short>(command));
        if (!IsAtomic()) stream.Put(static_cast<unsigned short>(data.size()));
        stream.Put(data);
        TraceEncoded(*this, command, data.size());
        if (command == RID_Write && m_eCmdThen == RID_Read) {
            PutAddress(stream);
            stream.Put(static_cast<unsigned short>(RID_Read));
            TraceEncoded(*this, RID_Read, 0);
        }
    } else {
        // Nothing to send: no reply will come, the command is done here (and
        // no read goes behind it).
        m_eCmdThen = RID_NULL;
        CompleteCmd(static_cast<RegistryIdType>(command));
    }
    // Sent (or nothing to send): the node is in step with the device.
    m_nUpdateFlag = 1;
    StoreAttribute(ATTR_cvxDirty, TqlVariant(static_cast<short>(1)));
    NotifySubscribers(ATTR_cvxValue, static_cast<IDataSubscriber*>(nullptr));
    return TRUE;
}

int RegNode::EncodeObject(TqlStream& stream) {
    EncodeObjectDatagrams([&stream](const CByteArray& datagram) {
        stream.PutUChar(datagram.data(), static_cast<int>(datagram.size()));
    });
    return 0;
}

void RegNode::EncodeObjectDatagrams(const std::function<void(const CByteArray&)>& take) {
    auto guard = LockOf(this);
    if (GetOwner()) GetOwner()->UpdateTableSize(this);
    const auto one = [&take](RegNode* node) {
        CByteArray bytes;
        BlobStream datagram(&bytes);
        node->EncodeNode(datagram, RID_Create);
        if (!bytes.empty()) take(bytes);
    };
    // An instance's own numbered instances (a jog's select lines) are
    // created after it, each by a datagram of its own: its create data
    // hold its parameters only.
    std::function<void(RegNode*)> instance = [&](RegNode* node) {
        one(node);
        for (const auto& child : node->Children())
            if (IsInstanceId(child->GetId())) instance(static_cast<RegNode*>(child.get()));
    };
    one(this);
    for (const auto& child : Children()) {
        auto* node = static_cast<RegNode*>(child.get());
        if (IsInstanceId(node->GetId())) instance(node);
        else if (node->GetFlags() & DESCKIND_OBJECT) node->EncodeObjectDatagrams(take);
    }
}

void RegNode::AddPendingDataSize(int command, int& size) {
    auto guard = LockOf(this);
    if (IsAtomic()) {
        TqlVariant value;
        if (GetAttribute(ATTR_cvxValue, value)) size += value.GetSize();
        return;
    }
    if (!IsContainer()) return;
    for (const auto& child : Children()) {
        auto* node = static_cast<RegNode*>(child.get());
        if (command != RID_Write && node->SelectedBy(command)) node->AddPendingDataSize(command, size);
    }
}

int RegNode::ReplyDataSize() {
    auto guard = LockOf(this);
    if (IsCountedType(GetDataType())) return -1;
    TqlVariant value;
    const AttributeIdEnum target = m_eValueStorage == 1 ? ATTR_korValue : ATTR_cvxValue;
    if (!GetAttribute(target, value) && !GetAttribute(ATTR_cvxValue, value)) return 0;
    // A byte array set from outside is held as a copy: it reads at its length too.
    if (value.vt == (VT_ARRAY | VT_UI1)) return static_cast<int>(value.parray.size());
    if (value.vt == VT_BSTR) {
        // A text travels at the length its description gives it, whatever
        // the local value holds now.
        TqlVariant limit;
        int64_t max = 0;
        if (GetAttribute(ATTR_Max, limit) && VariantToInt64(limit, max) && max > 0 && max <= 256)
            return static_cast<int>(max);
    }
    return value.GetSize();
}

// ---- decoding replies ----

HRESULT RegNode::GetAtomicValue(TqlStream& stream, int& remaining) {
    CoRegistry* owner = GetOwner();
    AttributeIdEnum target = ATTR_cvxValue;
    const bool poll = m_nCmdOrigin == CMD_POLL;
    if (poll) {
        target = m_bPollKorValue ? ATTR_korValue : ATTR_cvxValue;
        if (owner) {
            const unsigned count = owner->DecrementPollCount();
            tqlTraceDlg::PostMsgWithFilter(TRACE_POLLING,
                                           "[RegNode::GetValue(Thread: OutputStream)]Decrement PollCount(%u) for %s",
                                           count, FullName(this).c_str());
        }
    } else if (m_nCmdOrigin >= CMD_DIRECT_READ && m_nCmdOrigin <= CMD_DIRECT_CREATE) {
        target = m_eValueStorage == 1 ? ATTR_korValue : ATTR_cvxValue;
    } else if (m_nCmdOrigin > CMD_DIRECT_CREATE) {
        target = ATTR_korValue;
    }
    TqlVariant value;
    if (!GetAttribute(target, value)) {
        if (GetId() == 0x218B || GetId() == 0x218C) {  // ProducedPath, ConsumedPath
            TqlVariant limit;
            int64_t max = 0;
            if (GetAttribute(ATTR_Max, limit) && VariantToInt64(limit, max) && max > 0 && max <= remaining &&
                stream.GetSize() >= max) {
                CByteArray skip;
                stream.Get(skip, static_cast<int>(max));
                remaining -= static_cast<int>(max);
            }
        }
        return S_OK;
    }
    const int type = GetDataType();
    TqlVariant decoded;
    if (value.vt == VT_TQLBYTEARRAY || value.vt == (VT_ARRAY | VT_UI1)) {
        CByteArray bytes;
        if (IsCountedType(type)) {
            const int width = CountWidth(type);
            unsigned int n = 0;
            if (!PeekCount(stream, type, remaining, n)) return E_FAIL;
            // The count the device gives must fit in what the reply holds.
            if (static_cast<int64_t>(n) > remaining - width || static_cast<int64_t>(n) > stream.GetSize() - width)
                return E_FAIL;
            CByteArray head;
            stream.Get(head, width);
            if (n > 0 && !stream.Get(bytes, static_cast<int>(n))) return E_FAIL;
            remaining -= width + static_cast<int>(n);
        } else {
            // A plain byte array takes the rest of the reply.
            if (remaining < 0 || stream.GetSize() < remaining) return E_FAIL;
            if (remaining > 0 && !stream.Get(bytes, remaining)) return E_FAIL;
            remaining = 0;
        }
        decoded = bytes;  // a byte safe array; the setter stores it into the node's array
        if (value.vt == VT_TQLBYTEARRAY) {
            CByteArray* held = value.pTqlBytes;
            if (!held) return E_FAIL;
            *held = bytes;
            DescNode::SetAttribute(target, value);
        } else {
            // A copy held in the node's place (a value set from outside) takes the reply as a copy.
            DescNode::SetAttribute(target, decoded);
        }
        if (owner && owner->IsCreated()) NotifySubscribers(target, static_cast<IDataSubscriber*>(nullptr));
        return S_OK;
    }
    decoded = value;
    if (decoded.vt == VT_BSTR) {
        const int size = ReplyDataSize();
        decoded.bstrVal.assign(static_cast<size_t>(size), ' ');
    }
    const int size = decoded.GetSize();
    if (remaining < size || stream.GetSize() < size) return E_FAIL;
    if (!stream.Get(decoded)) return E_FAIL;
    remaining -= size;
    if (decoded.vt == VT_BSTR && decoded.bstrVal.size() < value.bstrVal.size())
        decoded.bstrVal.resize(value.bstrVal.size(), ' ');
    if (tqlTraceDlg::GetFilter() & TRACE_COMMS_LEVEL1) {
        std::string text = decoded.vt == VT_BSTR ? decoded.bstrVal : std::to_string(static_cast<long long>(static_cast<int>(decoded)));
        tqlTraceDlg::PostMsgWithFilter(TRACE_COMMS_LEVEL1, "[RegNode::GetValue] from stream> %s = %s",
                                       FullName(this).c_str(), GuardedValues::Shown(this, target, text).c_str());
    }
    // A value changed here and not yet sent to the device (marked for the
    // update) stays as the user set it: a poll reply does not take it back.
    const bool unsent = poll && target == ATTR_cvxValue && m_nUpdateFlag == 2;
    if (!(poll && target == ATTR_cvxValue && !m_bPollCvxValue) && !unsent) {
        TqlVariant offered = decoded;
        if (SetAttribute(target, decoded, static_cast<IDataSubscriber*>(nullptr), TRUE) == E_INVALIDARG) {
            int64_t n = 0;
            const std::string text = offered.vt == VT_BSTR      ? offered.bstrVal
                                     : VariantToInt64(offered, n) ? std::to_string(n)
                                                                  : std::string("?");
            m_strRefusedValue = GuardedValues::Shown(this, target, text);
            // A direct reader must not take the value kept as the device's.
            if (m_nCmdOrigin == CMD_DIRECT_READ) m_bCmdFailed = TRUE;
        }
    }
    if (poll) {
        const AttributeIdEnum other = target == ATTR_korValue ? ATTR_cvxValue : ATTR_korValue;
        const bool otherPolled = other == ATTR_cvxValue ? m_bPollCvxValue : m_bPollKorValue;
        TqlVariant there;
        if (otherPolled && (!GetAttribute(other, there) || there.vt == decoded.vt))
            SetAttribute(other, decoded, static_cast<IDataSubscriber*>(nullptr), TRUE);
    }
    return S_OK;
}

HRESULT RegNode::GetValue(TqlStream& stream, RegistryIdType command, int& remaining) {
    auto guard = LockOf(this);
    if (IsAtomic()) return GetAtomicValue(stream, remaining);
    if (!IsContainer()) return S_OK;
    if (m_nCmdOrigin == CMD_POLL && GetOwner()) GetOwner()->DecrementPollCount();
    for (RegistryIdType id : ChildIds(*this, [command](const RegNode& c) { return c.SelectedBy(command); })) {
        auto* node = static_cast<RegNode*>(FindChild(id));
        if (!node) continue;
        // A child decodes as its parent's reply, not as a command of its own.
        const int origin = node->m_nCmdOrigin;
        node->m_nCmdOrigin = m_nCmdOrigin == CMD_POLL ? CMD_OTHER : m_nCmdOrigin;
        const HRESULT hr = node->GetValue(stream, command, remaining);
        node->m_nCmdOrigin = origin;
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

bool RegNode::CreatedBefore(const RegNode& child) const {
    if (!child.IsAtomic() || (child.GetFunctionFlags() & FUNCTION_CREATE) != 0) return false;
    RegistryIdType parent = GetId();
    if (parent & 0x8000) parent |= 0xFF;  // an instance: its kind's placeholder
    return desc::CreatedBefore(parent, child.GetId());
}

unsigned RegNode::CreatedSince(const RegNode& child) const {
    if (!child.IsAtomic() || (child.GetFunctionFlags() & FUNCTION_CREATE) == 0) return 0;
    RegistryIdType parent = GetId();
    if (parent & 0x8000) parent |= 0xFF;  // an instance: its kind's placeholder
    return desc::CreatedSince(parent, child.GetId());
}

bool RegNode::InOlderCreateData(const RegNode& child, unsigned generation) const {
    const unsigned since = CreatedSince(child);
    return (child.SelectedBy(RID_Create) && (since == 0 || since < generation)) || CreatedBefore(child);
}

HRESULT RegNode::SkipCreateValue(TqlStream& stream, int& remaining) {
    auto guard = LockOf(this);
    if (!IsAtomic()) {
        for (RegistryIdType id : ChildIds(*this, [](const RegNode& c) { return c.SelectedBy(RID_Create); })) {
            auto* node = static_cast<RegNode*>(FindChild(id));
            if (!node) continue;
            const HRESULT hr = node->SkipCreateValue(stream, remaining);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    TqlVariant value;
    if (!GetAttribute(ATTR_cvxValue, value)) return S_OK;  // as GetAtomicValue: a node without a value reads none
    int size = 0;
    if (value.vt == VT_TQLBYTEARRAY || value.vt == (VT_ARRAY | VT_UI1)) {
        if (!IsCountedType(GetDataType())) {
            size = remaining;  // a plain byte array takes the rest
        } else {
            const int width = CountWidth(GetDataType());
            unsigned int n = 0;
            if (!PeekCount(stream, GetDataType(), remaining, n)) return E_FAIL;
            if (static_cast<int64_t>(n) > remaining - width) return E_FAIL;
            size = width + static_cast<int>(n);
        }
    } else {
        if (value.vt == VT_BSTR) value.bstrVal.assign(static_cast<size_t>(ReplyDataSize()), ' ');
        size = value.GetSize();
    }
    if (size < 0 || remaining < size || stream.GetSize() < size) return E_FAIL;
    CByteArray past;
    if (size > 0 && !stream.Get(past, size)) return E_FAIL;
    remaining -= size;
    return S_OK;
}

unsigned RegNode::IsOlderCreateData(TqlStream& in, int length) {
    auto guard = LockOf(this);
    if (length <= 0) return 0;
    // The newest generation a child's value came with: data of that
    // generation and of every one before may have been written.
    unsigned newest = 0;
    bool before = false;
    for (const auto& child : Children()) {
        const auto& c = static_cast<const RegNode&>(*child);
        newest = std::max(newest, CreatedSince(c));
        before = before || CreatedBefore(c);
    }
    if (newest == 0 && !before) return 0;
    if (newest == 0) newest = 1;  // states kept out: one older generation holds them
    CByteArray data(static_cast<size_t>(length));
    if (in.GetSize() < length || !in.PeakUChar(data.data(), length)) return 0;
    auto fits = [&](unsigned older) {
        CByteArray copy = data;
        BlobStream stream(&copy);
        int remaining = static_cast<int>(data.size());
        for (RegistryIdType id : ChildIds(*this, [&](const RegNode& c) {
                 return older ? InOlderCreateData(c, older) : c.SelectedBy(RID_Create);
             })) {
            auto* node = static_cast<RegNode*>(FindChild(id));
            if (node && FAILED(node->SkipCreateValue(stream, remaining))) return false;
        }
        return remaining == 0;
    };
    if (fits(0)) return 0;
    for (unsigned generation = newest; generation >= 1; --generation)
        if (fits(generation)) return generation;
    return 0;
}

HRESULT RegNode::DecodeChildren(TqlStream& stream, int& remaining, unsigned olderData) {
    auto guard = LockOf(this);
    for (RegistryIdType id : ChildIds(*this, [&](const RegNode& c) {
             return olderData ? InOlderCreateData(c, olderData) : (c.GetFunctionFlags() & FUNCTION_CREATE) != 0;
         })) {
        auto* node = static_cast<RegNode*>(FindChild(id));
        if (!node) continue;
        // A state older data still hold is the drive's, not the project's: read past.
        const HRESULT hr = (node->GetFunctionFlags() & FUNCTION_CREATE) != 0
                               ? node->GetValue(stream, RID_Create, remaining)
                               : node->SkipCreateValue(stream, remaining);
        if (FAILED(hr)) return hr;
    }
    return remaining != 0 ? E_FAIL : S_OK;
}

// ---- polling and subtree walks ----

void RegNode::Poll(TqlStream& stream) {
    auto guard = LockOf(this);
    if (!m_bBadPoll && !m_bBlockPoll && m_iPollCount > 0 && !m_subscribers.empty()) {
        EnsureCmdEvent();
        if (m_eCmdPending == RID_NULL) {
            SetCmdPending(RID_Read, CMD_POLL);
            EncodeNode(stream, RID_Read);
            if (GetOwner()) GetOwner()->NoteSent(this);
        }
        return;
    }
    if (m_iPollCount > 0 && m_subscribers.empty()) m_iPollCount = 0;
    if (m_iPollCount == 0) ReleaseCmdEvent();
    for (const auto& child : Children()) {
        if (m_bBadPoll || (GetOwner() && GetOwner()->IsImmediateIoRequestWaiting())) break;
        static_cast<RegNode*>(child.get())->Poll(stream);
    }
}

void RegNode::ClearAllCmdPending(BOOL pollOnly) {
    auto guard = LockOf(this);
    if (m_eCmdPending != RID_NULL && (!pollOnly || m_nCmdOrigin == CMD_POLL)) {
        tqlTraceDlg::PostMsg("[RegNode::ClearAllCmdPending] - DescNode (Id=0x%04X, Name=%s)",
                             static_cast<unsigned>(GetId()), GetTraceName());
        // Cleared without a reply: a waiter must not take it as done.
        CompleteCmd(RID_Error);
        ReleaseCmdEvent();
    }
    for (const auto& child : Children()) static_cast<RegNode*>(child.get())->ClearAllCmdPending(pollOnly);
}

void RegNode::ForgetPendingPolls() {
    auto guard = LockOf(this);
    if (m_eCmdPending != RID_NULL && m_nCmdOrigin == CMD_POLL) {
        CompleteCmd(RID_Error);
        if (GetOwner()) GetOwner()->DecrementPollCount();
    }
    for (const auto& child : Children()) static_cast<RegNode*>(child.get())->ForgetPendingPolls();
}

void RegNode::ClearAllBadPoll() {
    auto guard = LockOf(this);
    if (m_bBadPoll) {
        tqlTraceDlg::PostMsg("[RegNode::ClearAllBadPoll] Bad Poll flag was cleared for (Id=0x%04X, Name=%s)",
                             static_cast<unsigned>(GetId()), GetTraceName());
        m_bBadPoll = FALSE;
    }
    for (const auto& child : Children()) static_cast<RegNode*>(child.get())->ClearAllBadPoll();
}

void RegNode::CollectRefusedDeviceValues(std::string& lines) {
    auto guard = LockOf(this);
    if (!m_strRefusedValue.empty()) {
        std::string line = "Parameter " + FullName(this) + ": the device's value " + m_strRefusedValue +
                           " is outside its limits";
        TqlVariant limit;
        int64_t min = 0, max = 0;
        if (GetAttribute(ATTR_Min, limit) && VariantToInt64(limit, min) && GetAttribute(ATTR_Max, limit) &&
            VariantToInt64(limit, max))
            line += " (" + std::to_string(min) + " to " + std::to_string(max) + ")";
        lines += "\n" + line;
        m_strRefusedValue.clear();
    }
    for (const auto& child : Children()) static_cast<RegNode*>(child.get())->CollectRefusedDeviceValues(lines);
}

void RegNode::ClearAllCommunicationErrorCodes(std::string& messages) {
    auto guard = LockOf(this);
    if (m_eErrorCode != 0) {
        const std::string line =
            "Parameter " + FullName(this) + " had communication error: " + ErrorCodeText(m_eErrorCode);
        messages += "\n" + line;
        tqlTraceDlg::PostMsg("[RegNode::ClearAllCommunicationErrorCodes]%s", line.c_str());
        m_eErrorCode = 0;
    }
    for (const auto& child : Children())
        static_cast<RegNode*>(child.get())->ClearAllCommunicationErrorCodes(messages);
}
