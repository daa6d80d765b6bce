/*
 * Keeps a tree of registry nodes in which each node owns its children and holds its attributes in
 * a small slot table. An attribute read takes the stored value, or else a computed one, and then
 * clamps limits to the data type; names, units and printed values are built from such reads.
 * Addresses and dotted names are resolved downwards through FindChild, while full names are
 * collected upwards through the parents. All nodes are entered in one process-wide table under a
 * lock, which lets a handle be checked. Names and units come from the owner, so a node without one
 * resolves neither.
 */
#include "registry/DescNode.h"
#include "platform/trim.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <thread>

#include "corelib/COleException.h"
#include "corelib/ICalculationObject.h"
#include "platform/profile.h"
#include "registry/CoRegistry.h"
#include "registry/db/DbSource.h"
#include "registry/GuardedValues.h"
#include "registry/VariantInt.h"
#include "trace/Utils.h"

CALDX_IMPLEMENT_DYNAMIC(DescNode, CObject)

namespace {

// Every node alive in the process, so that a handle can be checked without
// touching the memory it names.
struct LiveNodes {
    // Guards the node set and lastSerial. The two counters are atomic, so they can be read without
    // it.
    std::mutex lock;
    std::unordered_set<const CObject*> nodes;
    uint64_t lastSerial = 0;
    std::atomic<uint64_t> deaths{0};
    // Counts every change to which nodes there are, where they hang and
    // which ids they have.
    std::atomic<uint64_t> shapeChanges{0};
};
LiveNodes& Live() {
    static LiveNodes* live = new LiveNodes;  // outlives every node, even static ones
    return *live;
}

// Compares byte by byte. The casts to unsigned char are needed because toupper is undefined for
// negative char values.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The top bit marks an instance: 0x8103 is one, 0x5003 is not.
bool IsInstance(RegistryIdType id) { return (id & 0x8000) != 0; }

}  // namespace

// Enters the node under its CObject address, the pointer type in which handles are checked. The
// serial is never reused, so a later node at the same address can still be told from this one.
DescNode::DescNode() {
    std::lock_guard<std::mutex> guard(Live().lock);
    Live().nodes.insert(static_cast<const CObject*>(this));
    m_serial = ++Live().lastSerial;
    ++Live().shapeChanges;
}

DescNode::~DescNode() {
    {
        // The node leaves the table before its children are torn down. The block must end here,
        // because each child's destructor takes the same lock and a std::mutex can't be locked
        // twice by one thread.
        std::lock_guard<std::mutex> guard(Live().lock);
        Live().nodes.erase(static_cast<const CObject*>(this));
        ++Live().deaths;
        ++Live().shapeChanges;
    }
    m_owner = nullptr;
    m_pUnitsObject = nullptr;
    m_pUnitsPublisher = nullptr;
    // Children go deepest first, as the vector's elements are destroyed.
    while (!m_children.empty()) {
        // Both vectors shrink together, since an index into one must name the same child in the
        // other.
        m_childIds.pop_back();
        m_children.pop_back();
    }
}

// Looks up the pointer's value and never reads through it, so a dangling pointer may be passed.
// The answer holds for the moment of the call only, as the lock is released on return.
BOOL DescNode::IsDescNode(const CObject* handle) {
    if (!handle) return FALSE;
    std::lock_guard<std::mutex> guard(Live().lock);
    return Live().nodes.count(handle) ? TRUE : FALSE;
}

// Needs both a live address and the right serial: if node 7 dies and node 12 is created at its
// address, asking for serial 7 gives null. The lock does not outlast the call, so the caller must
// keep the node from being destroyed while using it.
DescNode* DescNode::FromLiveHandle(const CObject* handle, uint64_t serial) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> guard(Live().lock);
    if (!Live().nodes.count(handle)) return nullptr;
    // The handle is a live node, so the cast is sound.
    DescNode* node = const_cast<DescNode*>(static_cast<const DescNode*>(handle));
    return node->m_serial == serial ? node : nullptr;
}

// An equal count at two moments means that no node left the table in between.
uint64_t DescNode::Deaths() { return Live().deaths.load(); }

uint64_t DescNode::ShapeChanges() { return Live().shapeChanges.load(); }

void DescNode::GetAttributeName(std::string& text, AttributeIdEnum id) { text = AttributeIdName(id); }

// The parent keeps a copy of each child's id, and FindChild searches that copy. Without the update
// here the node would still be found under its old id. Its place among the siblings does not
// change, even where AddChild would have sorted the new id elsewhere.
void DescNode::AssignId(RegistryIdType id) {
    m_id = id;
    ++Live().shapeChanges;
    if (!m_parent) return;
    const auto& siblings = m_parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) {
            m_parent->m_childIds[i] = id;
            return;
        }
}

// Gives back the top nibble of the id, so 0x5012 returns 0x5000. The kind flag is added to those
// already set.
RegistryIdType DescNode::Initialize(RegistryIdType id, int) {
    AssignId(id);
    m_flags |= GetDescKindFlag(id);
    return id & 0xF000;
}

// m_storedAt holds positions in m_stored counted from one, so that 0 can mean unset. The first
// attribute stored gets position 1; storing the same id again overwrites m_stored[0] and adds
// nothing. An id that is not storable is dropped silently. Positions are single bytes, so a node
// can hold at most 255 attributes.
void DescNode::StoreAttribute(AttributeIdEnum id, const TqlVariant& value) {
    if (!IsStorable(id)) return;
    uint8_t& at = m_storedAt[AttributeSlot(id)];
    if (at) {
        *m_stored[at - 1] = value;
        return;
    }
    // Each value has its own allocation, so a pointer from StoredAttribute stays valid when the
    // vector grows. A later store of the same id changes the value behind that pointer.
    m_stored.push_back(std::make_unique<TqlVariant>(value));
    at = static_cast<uint8_t>(m_stored.size());
}

const TqlVariant* DescNode::StoredAttribute(AttributeIdEnum id) const {
    if (!IsStorable(id)) return nullptr;
    const uint8_t at = m_storedAt[AttributeSlot(id)];
    return at ? m_stored[at - 1].get() : nullptr;
}

bool DescNode::HasStoredAttribute(AttributeIdEnum id) const { return StoredAttribute(id) != nullptr; }

// Sorts attributes into two groups. Those kept as function bits or user levels return early
// without being stored, and ComputeAttribute rebuilds them on a read. The others reach
// StoreAttribute at the end, some after also setting a flag.
HRESULT DescNode::SetAttribute(AttributeIdEnum id, const TqlVariant& value) {
    // Integers are tried first and the variant's own cast second. A value that converts neither
    // way counts as false here and as 0 in asInt, so bad input does not throw out of SetAttribute.
    auto asBool = [&]() {
        int64_t n = 0;
        if (VariantToInt64(value, n)) return n != 0;
        try {
            return static_cast<bool>(value);
        } catch (const COleException&) {
            return false;
        }
    };
    auto asInt = [&]() -> int64_t {
        int64_t n = 0;
        if (VariantToInt64(value, n)) return n;
        try {
            return static_cast<int>(value);
        } catch (const COleException&) {
            return 0;
        }
    };
    auto setFunction = [&](uint32_t bit) {
        if (asBool()) m_functionFlags |= bit;
        else m_functionFlags &= ~bit;
    };
    switch (id) {
    case ATTR_AtomicDataType: {
        // Indexed by the data type number. Signed and unsigned types of one size share a flag, as
        // entries 1 and 3 do, so the flag alone does not tell the sign.
        static const uint32_t kTypeFlags[22] = {
            0, DESCFLAG_INT16, DESCFLAG_INT32, DESCFLAG_INT16, DESCFLAG_INT32, DESCFLAG_INPUT_EVENT,
            DESCFLAG_OUTPUT_EVENT, DESCFLAG_BOOL, DESCFLAG_TEXT, DESCFLAG_BLOB, DESCFLAG_SELECTION, 0,
            0, 0, 0, 0, DESCFLAG_INT8, DESCFLAG_INT8, DESCFLAG_TEXT, DESCFLAG_BLOB2, DESCFLAG_REGADDR,
            DESCFLAG_BLOB4};
        int64_t t = asInt();
        // Refused before any flag or value is touched, so a bad type leaves the node as it was.
        // Types 11, 12 and 14 pass, though their table entry adds no flag.
        if (t < 1 || t > 21 || t == 13 || t == 15) return E_FAIL;
        m_flags |= kTypeFlags[t];
        StoreAttribute(id, value);
        return S_OK;
    }
    // Accepted with success but not kept, so this node stores no value for them.
    case ATTR_QuadrelParmId:
    case ATTR_NVMAllowed:
    case ATTR_ProgAcc: return S_OK;
    case ATTR_FnCreate: setFunction(FUNCTION_CREATE); return S_OK;
    case ATTR_FnRead: setFunction(FUNCTION_READ); return S_OK;
    case ATTR_FnWrite: setFunction(FUNCTION_WRITE); return S_OK;
    // The access flag is an extra beside the stored number. A number other than 1 to 3 sets no
    // flag but is still stored.
    case ATTR_DataAccess: {
        int64_t a = asInt();
        if (a == 1) m_accessFlags |= ACCESS_DATA1;
        else if (a == 2) m_accessFlags |= ACCESS_DATA2;
        else if (a == 3) m_accessFlags |= ACCESS_DATA3;
        break;
    }
    case ATTR_UserLevelPgm: m_userLevels[ULEVEL_PGM] = static_cast<uint16_t>(asInt()); return S_OK;
    case ATTR_UserLevelAssn: m_userLevels[ULEVEL_ASSN] = static_cast<uint16_t>(asInt()); return S_OK;
    case ATTR_UserLevelMb: m_userLevels[ULEVEL_MB] = static_cast<uint16_t>(asInt()); return S_OK;
    case ATTR_UserLevelNVM: m_userLevels[ULEVEL_NVM] = static_cast<uint16_t>(asInt()); return S_OK;
    case ATTR_UserLevelKbd: m_userLevels[ULEVEL_KBD] = static_cast<uint16_t>(asInt()); return S_OK;
    case ATTR_UserLevelWatch: m_userLevels[ULEVEL_WATCH] = static_cast<uint16_t>(asInt()); return S_OK;
    case ATTR_ModbusAccess:
        if (asBool()) m_accessFlags |= ACCESS_MODBUS;
        break;
    // Setting one flag clears the other, so this case never leaves both set.
    case ATTR_UserVisible:
        if (asBool()) m_flags = (m_flags | DESCFLAG_VISIBLE) & ~DESCFLAG_HIDDEN;
        else m_flags = (m_flags | DESCFLAG_HIDDEN) & ~DESCFLAG_VISIBLE;
        break;
    case ATTR_CmdOpcode: m_flags |= DESCKIND_COMMAND; break;
    // Drives the same bit as ATTR_FnCreate, so the later of the two decides. Unlike that one, it
    // is stored as well.
    case ATTR_cvxUserApplication: setFunction(FUNCTION_CREATE); break;
    case ATTR_DefaultInstance:
    case ATTR_cvxNameRequired:
    case ATTR_DefaultAtomic:
    case ATTR_ParentOptional:
        // These decide which node a name finds (FindByName).
        ++Live().shapeChanges;
        break;
    default: break;
    }
    StoreAttribute(id, value);
    return S_OK;
}

BOOL DescNode::GetAttribute(AttributeIdEnum id, TqlVariant& value) { return OwnAttribute(id, value); }

// A stored value wins, and ComputeAttribute is asked only when the slot is unset. An empty variant
// is the one sign of a missing value: if one was stored, it hides the computed value and the
// result is FALSE. Clearing first keeps the caller's old content from passing as an answer.
BOOL DescNode::OwnAttribute(AttributeIdEnum id, TqlVariant& value) {
    value.Clear();
    if (const TqlVariant* stored = StoredAttribute(id)) value = *stored;
    else ComputeAttribute(id, value);
    if (value.vt != VT_EMPTY) ApplyLimits(id, value);
    return value.vt != VT_EMPTY;
}

// Takes the read guard around HeldDataType, which takes none itself. BindUnitsObject calls that
// form directly because it already holds the guard.
int DescNode::GetDataType() {
    auto guard = ReadGuard();
    return HeldDataType();
}

// Gives 0 when neither the node nor its descriptions have a type. The valid type numbers start at
// 1, so 0 can't be mistaken for one.
int DescNode::HeldDataType() {
    int64_t n = 0;
    return PlainInt(ATTR_AtomicDataType, n) ? static_cast<int>(n) : 0;
}

// Returns the value in place instead of copying it; the node keeps ownership, and a later store
// changes what the pointer shows. Nothing is computed or clamped on this path, so it suits only
// attributes for which IsPlainAttribute is true.
const TqlVariant* DescNode::PlainAttribute(AttributeIdEnum id) {
    // As OwnAttribute then the description's GetAttribute: a stored empty
    // value counts as none.
    for (DescNode* node = this; node; node = node->DescriptionOf())
        if (const TqlVariant* stored = node->StoredAttribute(id); stored && stored->vt != VT_EMPTY) return stored;
    return nullptr;
}

// Asks the processor to load the node's 64-byte cache lines and then the array of value pointers.
// It is a hint only and changes no result. The size is that of DescNode, so fields added by a
// derived class are not covered.
void DescNode::PrefetchStore() const {
    const char* at = reinterpret_cast<const char*>(this);
    for (size_t line = 0; line < sizeof(DescNode); line += 64) __builtin_prefetch(at + line);
    if (!m_stored.empty()) __builtin_prefetch(m_stored.data());
}

bool DescNode::PlainInt(AttributeIdEnum id, int64_t& out) {
    const TqlVariant* value = PlainAttribute(id);
    return value && VariantToInt64(*value, out);
}

// Clamps what is handed out, not what is stored. An INT16 minimum of -40000 reads as -32768, and a
// UINT16 maximum of 70000 reads as 65535. Values that are not integers pass unchanged, as do upper
// limits of the 32-bit types.
void DescNode::ApplyLimits(AttributeIdEnum id, TqlVariant& value) {
    if (id != ATTR_Min && id != ATTR_Max) return;
    int64_t n = 0;
    if (!VariantToInt64(value, n)) return;
    int type = HeldDataType();
    if (id == ATTR_Min) {
        if (type == DTA_INT16 && n < -32768) value = -32768;
        else if ((type == DTA_UINT16 || type == DTA_UINT32) && n < 0) value = 0;
    } else {
        if (type == DTA_INT16 && n > 32767) value = 32767;
        else if (type == DTA_UINT16 && n > 65535) value = 65535;
    }
}

// Every attribute that ComputeAttribute answers, and the values that a data
// node hides while offline, is not plain: keep the two lists in step.
bool DescNode::IsPlainAttribute(AttributeIdEnum id) {
    // An id that is missing here counts as plain, and PlainAttribute would then skip the value
    // that ComputeAttribute has for it.
    switch (id) {
    case ATTR_cvxValue:
    case ATTR_korValue:
    case ATTR_Min:
    case ATTR_Max:
    case ATTR_UnitString:
    case ATTR_LSBDigits:
    case ATTR_FnCreate:
    case ATTR_FnRead:
    case ATTR_FnWrite:
    case ATTR_UserLevelPgm:
    case ATTR_UserLevelAssn:
    case ATTR_UserLevelMb:
    case ATTR_UserLevelNVM:
    case ATTR_UserLevelKbd:
    case ATTR_UserLevelWatch:
    case ATTR_cvxRegId:
    case ATTR_cvxUserName:
    case ATTR_cvxUserAddr:
    case ATTR_cvxRegName:
    case ATTR_cvxInstanceId:
    case ATTR_cvxFunctionalId:
    case ATTR_cvxUnitsObject:
    case ATTR_TreeLabel:
    case ATTR_DragString:
    case ATTR_cvxValueString:
    case ATTR_cvxKorValueString:
    case ATTR_cvxKorValueStringNoUnits:
    case ATTR_CmdOpcode: return false;
    default: return true;
    }
}

// Expects value to be empty on entry and leaves it empty when no rule gives an answer. Several
// cases test for VT_EMPTY to decide whether to go on to their next source, so an old value would
// cut them short.
bool DescNode::ComputeAttribute(AttributeIdEnum id, TqlVariant& value) {
    DescNode* desc = DescriptionOf();
    auto fromDesc = [&]() {
        if (desc)
            if (const TqlVariant* stored = desc->StoredAttribute(id)) value = *stored;
    };
    switch (id) {
    case ATTR_Min:
    case ATTR_Max:
    case ATTR_UnitString:
    case ATTR_LSBDigits:
        // The sources are tried in order: the description's stored value, the units object, and
        // for ATTR_Max of an output event a default. Each later one is used only if the value is
        // still empty.
        fromDesc();
        if (value.vt == VT_EMPTY && BindUnitsObject() && m_pUnitsPublisher)
            if (FAILED(m_pUnitsPublisher->GetAttribute(static_cast<IDataSubscriber*>(nullptr), id, value)))
                value.Clear();
        // Data nodes never get this default. With an owner whose interface revision is below 8 the
        // limit is 4; otherwise, and also without an owner, it comes from the INI setting.
        if (id == ATTR_Max && value.vt == VT_EMPTY && !IsDataNode() && (m_flags & DESCFLAG_OUTPUT_EVENT)) {
            if (m_owner && m_owner->GetInterfaceRevision() < 8) {
                value = 4u;
            } else {
                std::string ini;
                GetINIFileName(ini);
                value = static_cast<unsigned int>(plat::ProfileIntIn("GENERAL", "MAX_WIRE", 10, 0, 0xFFFF, ini.c_str()));
            }
        }
        break;
    case ATTR_FnCreate: value = (m_functionFlags & FUNCTION_CREATE) != 0; break;
    case ATTR_FnRead: value = (m_functionFlags & FUNCTION_READ) != 0; break;
    case ATTR_FnWrite: value = (m_functionFlags & FUNCTION_WRITE) != 0; break;
    case ATTR_UserLevelPgm: value = m_userLevels[ULEVEL_PGM]; break;
    case ATTR_UserLevelAssn: value = m_userLevels[ULEVEL_ASSN]; break;
    case ATTR_UserLevelMb: value = m_userLevels[ULEVEL_MB]; break;
    case ATTR_UserLevelNVM: value = m_userLevels[ULEVEL_NVM]; break;
    case ATTR_UserLevelKbd: value = m_userLevels[ULEVEL_KBD]; break;
    case ATTR_UserLevelWatch: value = m_userLevels[ULEVEL_WATCH]; break;
    case ATTR_cvxRegId: value = static_cast<int>(m_id); break;
    case ATTR_cvxUserName: {
        std::string name;
        GetUserName(name);
        value = name;
        break;
    }
    case ATTR_cvxUserAddr: {
        std::string name;
        GetFullName(name);
        value = name;
        break;
    }
    case ATTR_cvxRegName:
        value = (m_owner && m_owner->GetReader()) ? m_owner->GetReader()->RidToText(m_id) : nullptr;
        break;
    // Climbs from this node to the nearest instance, so an item 0x5010 below instance 0x8103
    // answers 0x8103. Ids with the high byte 0xFF have the instance bit too but are passed over.
    case ATTR_cvxInstanceId:
        for (DescNode* n = this; n; n = n->m_parent)
            if (IsInstance(n->m_id) && (n->m_id & 0xFF00) != 0xFF00) {
                value = static_cast<int>(n->m_id);
                break;
            }
        break;
    // Works the same way for the nearest id, this node's included, whose top nibble is 5.
    case ATTR_cvxFunctionalId:
        for (DescNode* n = this; n; n = n->m_parent)
            if ((n->m_id & 0xF000) == 0x5000) {
                value = static_cast<int>(n->m_id);
                break;
            }
        break;
    case ATTR_cvxUnitsObject:
        if (BindUnitsObject() && m_pUnitsObject) value = static_cast<IUnknown*>(m_pUnitsObject);
        break;
    case ATTR_TreeLabel:
        fromDesc();
        if (value.vt == VT_EMPTY) ComputeAttribute(ATTR_cvxUserName, value);
        break;
    // A description's drag string that contains ".$" is dropped when the parent is an instance,
    // and the full name takes its place. Under other parents the string is kept.
    case ATTR_DragString: {
        fromDesc();
        bool parentInstance = m_parent && IsInstance(m_parent->m_id);
        if (value.vt == VT_BSTR && value.bstrVal.find(".$") != std::string::npos && parentInstance) value.Clear();
        if (value.vt == VT_EMPTY) ComputeAttribute(ATTR_cvxUserAddr, value);
        break;
    }
    case ATTR_cvxValueString:
    case ATTR_cvxKorValueString:
    case ATTR_cvxKorValueStringNoUnits: {
        std::string text;
        FormatValue(text, id != ATTR_cvxValueString, id != ATTR_cvxKorValueStringNoUnits);
        value = text;
        break;
    }
    // Without a stored opcode, a description node whose id has top nibble 0 is a command and its
    // id serves as the opcode: 0x0012 gives 18.
    case ATTR_CmdOpcode:
        if (!IsDataNode() && (m_id & 0xF000) == 0) value = static_cast<int>(m_id);
        break;
    default: break;
    }
    return value.vt != VT_EMPTY;
}

// The text lives in one string per thread. The pointer is good until the next call on the same
// thread, for whichever node, so copy it before asking for a second name.
const char* DescNode::GetTraceName() {
    thread_local std::string text;
    DbSource* reader = m_owner ? m_owner->GetReader() : nullptr;
    if (!IsInstance(m_id)) {
        const char* t = reader ? reader->RidToText(m_id) : nullptr;
        text = t ? t : "";
    } else {
        // The tables name the instance kind under its placeholder id: 0x8103 is looked up as
        // 0x81FF and gets "[3]" appended.
        const char* t = reader ? reader->RidToText(m_id | 0xFF) : nullptr;
        char buf[600];
        std::snprintf(buf, sizeof buf, "%s[%d]", t ? t : "", static_cast<int>(m_id & 0xFF));
        text = buf;
    }
    return text.c_str();
}

HRESULT DescNode::GetPublisherPart(IDataPublisher*& publisher) {
    publisher = nullptr;
    return E_FAIL;
}

// Binds on first need and then answers from the cached pointer until ReleaseUnitsObject clears it.
// A failed attempt is not remembered, so the next call tries again.
BOOL DescNode::BindUnitsObject() {
    if (m_pUnitsObject) return TRUE;
    int64_t key = 0;
    {
        // Asked on every limit read of a node without units: no copies.
        auto guard = ReadGuard();
        // Without a units selection only the boolean and event types go on, with RID_EnumBool as
        // the key. The guard's block ends before the owner is called, so it is not held while the
        // owner's code runs.
        if (!PlainInt(ATTR_UnitsSelection, key)) {
            int type = HeldDataType();
            if (type != DTA_BOOL && type != DTA_INPUT_EVENT && type != DTA_OUTPUT_EVENT) return FALSE;
            key = RID_EnumBool;
        }
    }
    ICalculationObject* object = nullptr;
    if (!m_owner || FAILED(m_owner->GetCalculationObject(static_cast<int>(key), &object)) || !object) {
        ReleaseUnitsObject();
        return FALSE;
    }
    void* publisher = nullptr;
    void* units = nullptr;
    object->QueryInterface(IID_IDataPublisher, &publisher);
    object->QueryInterface(IID_IUnitsObject, &units);
    object->Release();
    // The two pointers are set only as a pair, which is why the test at the top can look at just
    // one of them.
    if (!publisher || !units) {
        ReleaseUnitsObject();
        return FALSE;
    }
    m_pUnitsPublisher = static_cast<IDataPublisher*>(publisher);
    m_pUnitsObject = static_cast<IUnitsObject*>(units);
    return TRUE;
}

void DescNode::ReleaseUnitsObject() {
    m_pUnitsObject = nullptr;
    m_pUnitsPublisher = nullptr;
}

// Every node caches its own binding, so the whole subtree must be walked. The next BindUnitsObject
// then asks the owner afresh.
void DescNode::ReleaseUnitsTree() {
    ReleaseUnitsObject();
    for (auto& child : m_children) child->ReleaseUnitsTree();
}

// Copies the id, order key, owner, flags and user levels, but no stored attributes, parent or
// children. The id goes through AssignId so that the parent's list of ids follows.
void DescNode::CopyIdentity(const DescNode& from) {
    AssignId(from.m_id);
    m_orderKey = from.m_orderKey;
    m_owner = from.m_owner;
    m_flags = from.m_flags;
    m_accessFlags = from.m_accessFlags;
    m_functionFlags = from.m_functionFlags;
    std::memcpy(m_userLevels, from.m_userLevels, sizeof m_userLevels);
}

// Takes ownership and keeps the children sorted by order key, then by id. A child equal in both
// goes behind those already there, since only a strictly greater one counts as after it. With keys
// 1 and 3 present, key 2 lands between them.
DescNode* DescNode::AddChild(std::unique_ptr<DescNode> child, int orderKey) {
    child->m_orderKey = orderKey;
    child->m_parent = this;
    auto after = [&](const std::unique_ptr<DescNode>& c) {
        return c->m_orderKey > orderKey || (c->m_orderKey == orderKey && c->m_id > child->m_id);
    };
    auto it = m_children.begin();
    while (it != m_children.end() && !after(*it)) ++it;
    // The id must go in first: the insert into m_children empties child and may invalidate the
    // iterator from which this position is computed.
    m_childIds.insert(m_childIds.begin() + (it - m_children.begin()), child->m_id);
    ++Live().shapeChanges;
    return m_children.insert(it, std::move(child))->get();
}

// Passes ownership back to the caller. A node that is not a direct child gives null and changes
// nothing.
std::unique_ptr<DescNode> DescNode::RemoveChild(DescNode* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == child) {
            // Moved out before the erase, which would otherwise destroy the node. The id is erased
            // while the iterator still gives the right index.
            std::unique_ptr<DescNode> out = std::move(*it);
            m_childIds.erase(m_childIds.begin() + (it - m_children.begin()));
            m_children.erase(it);
            out->m_parent = nullptr;
            ++Live().shapeChanges;
            return out;
        }
    return nullptr;
}

// Looks at the direct children first, and the first match in their order wins. A match further
// down counts only if the found node is marked ATTR_ParentOptional, and this is checked again at
// each level on the way up. Other grandchildren must be reached through their parent.
DescNode* DescNode::FindChild(RegistryIdType id) {
    if (id == 0) return nullptr;
    for (size_t i = 0; i < m_childIds.size(); ++i)
        if (m_childIds[i] == id) return m_children[i].get();
    for (auto& child : m_children) {
        DescNode* found = child->FindChild(id);
        TqlVariant optional;
        if (found && found->GetAttribute(ATTR_ParentOptional, optional)) {
            int64_t n = 0;
            if (VariantToInt64(optional, n) && n != 0) return found;
        }
    }
    return nullptr;
}

// Walks down one id at a time and moves the caller's path along. The array must end with a word
// whose top nibble is 0, as nothing else stops the loop except an id that is not found. In that
// case path is left just behind the missing id.
DescNode* DescNode::FindByAddress(const RegistryIdType*& path) {
    DescNode* node = this;
    for (;;) {
        RegistryIdType element = *path++;
        if ((element & 0xF000) != 0) {
            node = node->FindChild(element);
            if (!node) return nullptr;
            continue;
        }
        // A word with top nibble 0 ends the address. If it names a command child, the word behind
        // it is stepped over too. A 0 finds no child, so 0x5001, 0x8103, 0 returns the node of
        // 0x8103.
        if (DescNode* command = node->FindChild(element)) {
            ++path;
            return command;
        }
        return node;
    }
}

// Tries each child's user name and, for instances on a data node, also the text held by their
// RID_Name child. Case is ignored, as are blanks at the end of a held name. The first child that
// matches by either way is returned.
DescNode* DescNode::FindNamedChild(const std::string& token) {
    for (auto& child : m_children) {
        TqlVariant name;
        if (child->GetAttribute(ATTR_cvxUserName, name) && name.vt == VT_BSTR && EqualNoCase(name.bstrVal, token))
            return child.get();
        if (IsDataNode() && IsInstance(child->m_id)) {
            DescNode* nameNode = nullptr;
            for (auto& grand : child->m_children)
                if (grand->m_id == RID_Name) nameNode = grand.get();
            TqlVariant text;
            if (nameNode && nameNode->GetAttribute(ATTR_cvxValue, text) && text.vt == VT_BSTR) {
                std::string s = text.bstrVal;
                s = plat::TrimRight(s);
                if (EqualNoCase(s, token)) return child.get();
            }
        }
    }
    return nullptr;
}

// Reads one segment, such as Name, Name[3], #, #[3] or 3, and leaves p on the first character it
// did not use. The caller checks there for a dot or the end. Null means either bad syntax or no
// such child.
DescNode* DescNode::ResolveSegment(const char*& p, const char* end, bool& byId) {
    auto digit = [&](const char* q) { return q < end && std::isdigit(static_cast<unsigned char>(*q)); };
    std::string token;
    int number = -1;
    // An instance number no table can hold names nothing (and never overflows).
    constexpr int kLargestNumber = 0xFFFF;
    auto readNumber = [&]() -> bool {
        number = 0;
        while (digit(p)) {
            number = number * 10 + (*p++ - '0');
            if (number > kLargestNumber) return false;
        }
        return true;
    };
    // The bracket may be absent, but once opened it needs digits and a closing bracket, so "Name["
    // and "Name[]" both fail.
    auto readBracket = [&]() -> bool {
        if (p >= end || *p != '[') return true;
        ++p;
        if (!digit(p)) return false;
        if (!readNumber()) return false;
        if (p >= end || *p != ']') return false;
        ++p;
        return true;
    };
    if (p < end && (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) {
        const char* first = p;
        while (p < end && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) ++p;
        token.assign(first, p);
        if (!readBracket()) return nullptr;
    } else if (p < end && *p == '#') {
        token = "#";
        ++p;
        if (!readBracket()) return nullptr;
    } else if (digit(p)) {
        // A bare number is short for the bracket form: "3" and "#[3]" are resolved alike.
        token = "#";
        if (!readNumber()) return nullptr;
    } else {
        return nullptr;
    }

    RegistryIdType id = 0;
    // The id decides which search follows: a nonzero id goes to FindChild, 0 goes to
    // FindNamedChild. A collection that requires names therefore sets the default kind's id back
    // to 0.
    if (token == "#") {
        TqlVariant def, required;
        int64_t n = 0, req = 0;
        if (GetAttribute(ATTR_DefaultInstance, def) && VariantToInt64(def, n)) id = static_cast<RegistryIdType>(n);
        if (GetAttribute(ATTR_cvxNameRequired, required) && VariantToInt64(required, req) && req) id = 0;
    } else if (DbSource* reader = m_owner ? m_owner->GetReader() : nullptr) {
        // A word that the reader does not know, or knows as a selection, is tried as a user name
        // instead.
        if (FAILED(reader->NameToRid(token, id)) || IsSelectionId(id)) id = 0;
    }

    DescNode* child = nullptr;
    // Found by ids (a registry name, or a number of the default instance's
    // kind), not by a user name that a value holds.
    byId = id != 0;
    if (id != 0) {
        if (IsInstance(id) && IsDataNode()) {
            // The kind comes from the high byte and the number from the low one: kind 0x81FF with
            // number 3 looks for 0x8103. If the data node lacks that instance, the description's
            // child for the kind is returned, which belongs to the description's tree.
            if (number >= 0) child = FindChild((id & 0xFF00) + static_cast<RegistryIdType>(number & 0xFF));
            if (!child && DescriptionOf()) child = DescriptionOf()->FindChild(id);
        } else {
            child = FindChild(id);
        }
    } else {
        child = FindNamedChild(token);
    }
    // An instance may be named by a word the registry also knows (an I/O
    // function named "ifnStop"): where the word's id finds no child, the
    // name finds the instance.
    if (!child && id != 0 && !IsInstance(id) && IsDataNode()) {
        child = FindNamedChild(token);
        if (child) byId = false;
    }
    return child;
}

// A full name leaves out an instance's default item (GetFullName): the name
// of an instance that has one finds that item, as the name was made from it.
DescNode* DescNode::WithDefaultItem(DescNode* node) {
    TqlVariant item;
    int64_t id = 0;
    if (!node || IsAtomicId(node->GetId()) || !node->GetAttribute(ATTR_DefaultAtomic, item) || !VariantToInt64(item, id))
        return node;
    // An instance that lacks its default item stands for itself.
    DescNode* found = node->FindChild(static_cast<RegistryIdType>(id));
    return found ? found : node;
}

DescNode* DescNode::FindByName(const char*& text, int length) {
    bool byIds = false;
    return FindByName(text, length, byIds);
}

// Resolves one segment after another, each below the node found before. On return text points to
// where reading stopped, on success and failure alike, but it is untouched if the text is null or
// its length is out of range. A dot at the end is accepted, so "A.B." finds the same node as
// "A.B". byIds stays true only as long as every segment was found by id.
DescNode* DescNode::FindByName(const char*& text, int length, bool& byIds) {
    byIds = true;
    if (!text) return nullptr;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    if (length < 1 || length > kMaxNameLength) return nullptr;
    const char* p = text;
    const char* end = text + length;
    DescNode* node = this;
    for (;;) {
        bool byId = false;
        DescNode* child = node->ResolveSegment(p, end, byId);
        byIds = byIds && byId;
        if (!child) {
            text = p;
            return nullptr;
        }
        if (p == end) {
            text = p;
            return WithDefaultItem(child);
        }
        if (*p != '.') {
            text = p;
            return nullptr;
        }
        ++p;
        if (p == end) {
            text = p;
            return WithDefaultItem(child);
        }
        node = child;
    }
}

// Recursion builds the parent's name first, and FullNameUnder then adds this node's part. The
// climb is skipped where the parent's name would not be used: for ids with the high byte 0xFF,
// whose name is empty, and for nodes whose parent is optional.
void DescNode::GetFullName(std::string& name) {
    std::string parent;
    if (m_parent && (m_id & 0xFF00) != 0xFF00 && !IsParentOptional()) m_parent->GetFullName(parent);
    FullNameUnder(parent, name);
}

// The plain settings that shape a full name are read in place, as
// GetAttribute then VariantToInt64 give them: a name reads a few for every
// node above it.
bool DescNode::IsParentOptional() {
    auto guard = ReadGuard();
    int64_t opt = 0;
    return PlainInt(ATTR_ParentOptional, opt) && opt;
}

void DescNode::FullNameUnder(const std::string& parentName, std::string& name) {
    name.clear();
    if ((m_id & 0xFF00) == 0xFF00) return;
    auto parentInt = [this](AttributeIdEnum id, int64_t& out) {
        auto guard = m_parent->ReadGuard();
        return m_parent->PlainInt(id, out);
    };
    if (m_parent && !IsParentOptional()) {
        name = parentName;
        int64_t da = 0;
        // The parent's default item shares its parent's name: below "A.3" it is also called "A.3".
        // WithDefaultItem undoes this when such a name is looked up.
        if (parentInt(ATTR_DefaultAtomic, da) && static_cast<RegistryIdType>(da) == m_id) return;
    }
    // No dot is added after an empty parent name, so a name never starts with one.
    if (!name.empty()) name += ".";
    // A bare number names an instance of the collection's default kind: an
    // instance of another kind (the selections beside a selector's lines) is
    // named by its kind and number, or its name would find another node.
    if (IsDataNode() && IsInstance(m_id) && !IsInstancePlaceholder(m_id) && m_parent) {
        int64_t n = 0, req = 0;
        const bool byName = parentInt(ATTR_cvxNameRequired, req) && req;
        const bool ofDefaultKind = parentInt(ATTR_DefaultInstance, n) &&
                                   InstanceKindOf(static_cast<RegistryIdType>(n)) == InstanceKindOf(m_id);
        DbSource* reader = m_owner ? m_owner->GetReader() : nullptr;
        const char* kind = reader ? reader->RidToName(static_cast<RegistryIdType>(m_id | INSTANCE_PLACEHOLDER)) : nullptr;
        if (!byName && !ofDefaultKind && kind && *kind) {
            name += std::string(kind) + "[" + std::to_string(InstanceNumberOf(m_id)) + "]";
            return;
        }
    }
    TqlVariant own;
    if (GetAttribute(ATTR_cvxUserName, own)) name += own.GetText();
}

void DescNode::GetUserName(std::string& name) {
    if (!IsInstance(m_id)) {
        DbSource* reader = m_owner ? m_owner->GetReader() : nullptr;
        const char* n = reader ? reader->RidToName(m_id) : nullptr;
        name = n ? n : "";
        return;
    }
    // A low byte of 0xFF stands for any instance of the kind and not for number 255.
    if ((m_id & 0xFF) == 0xFF) {
        name = "#";
        return;
    }
    name = std::to_string(m_id & 0xFF);
    if (!IsDataNode() || !m_parent) return;
    TqlVariant required;
    int64_t req = 0;
    // Only data nodes in a collection that requires names go on to the RID_Name child; the others
    // keep their number. If that child has no value the name is empty, and if the child is absent
    // a marker text shows it.
    if (!(m_parent->GetAttribute(ATTR_cvxNameRequired, required) && VariantToInt64(required, req) && req)) return;
    for (auto& child : m_children)
        if (child->m_id == RID_Name) {
            TqlVariant text;
            name = child->GetAttribute(ATTR_cvxValue, text) ? text.GetText() : std::string();
            name = plat::TrimRight(name);
            return;
        }
    name = "?RID_Name";
}

// Writes the ids from just below the root down to this node. depth is the room in the caller's
// buffer, the end word included: 3 is enough for two ids and RID_NULL. out is left on the end
// word, so the next level overwrites it. On failure nothing has been written, and for the root
// itself nothing is written either, not even the end word.
HRESULT DescNode::GetRegAddr(RegistryIdType*& out, int depth) {
    if (m_id == RID_Root) return S_OK;
    if (depth < 2 || !m_parent) return E_FAIL;
    HRESULT hr = m_parent->GetRegAddr(out, depth - 1);
    if (FAILED(hr)) return hr;
    *out++ = m_id;
    *out = RID_NULL;
    return S_OK;
}

// The units object formats the value if there is one; otherwise a data node goes by its data type
// and a description node shows the plain text. A value that is not an integer reaches the units
// object as 0, and -1 tells it that no digit count is known.
void DescNode::FormatValue(std::string& text, int deviceValue, int withUnits) {
    TqlVariant value;
    if (!GetAttribute(deviceValue ? ATTR_korValue : ATTR_cvxValue, value)) {
        text = "<Null>";
        return;
    }
    if (BindUnitsObject() && m_pUnitsObject) {
        TqlVariant digits;
        int64_t decimals = -1, raw = 0;
        if (!(GetAttribute(ATTR_LSBDigits, digits) && VariantToInt64(digits, decimals))) decimals = -1;
        VariantToInt64(value, raw);
        m_pUnitsObject->FormatValue(static_cast<int>(raw), text, withUnits, static_cast<int>(decimals));
        return;
    }
    if (!IsDataNode()) text = value.GetText();
    else FormatByDataType(value, text, 1);
}

// A type outside 1 to 21 gives FALSE and leaves text untouched. A number within that range that
// has no case still succeeds, with the default text.
BOOL DescNode::FormatByDataType(const TqlVariant& value, std::string& text, int withUnits) {
    int type = GetDataType();
    if (type < 1 || type > 21) return FALSE;
    int64_t n = 0;
    switch (type) {
    case DTA_INT16:
    case DTA_INT32:
    case DTA_INT8: FormatNumber(value, 0, text, withUnits); break;
    case DTA_UINT16:
    case DTA_UINT32:
    case DTA_UINT8: FormatNumber(value, 1, text, withUnits); break;
    case DTA_INPUT_EVENT:
    case DTA_OUTPUT_EVENT:
    case DTA_BOOL: text = (VariantToInt64(value, n) && n) ? "True..." : "False..."; break;
    case DTA_STRING:
    case DTA_TEXT: text = value.GetText(); break;
    case DTA_BLOB: text = "Binary Large Object"; break;
    case DTA_SELECTION: {
        VariantToInt64(value, n);
        text = "Raw ENUM: " + std::to_string(static_cast<int>(n));
        break;
    }
    case DTA_NODATA: text = "No Data"; break;
    case DTA_BLOB2: text = "Binary Large Object - 2"; break;
    case DTA_REGADDR: text = "Registry Address"; break;
    case DTA_BLOB4: text = "Binary Large Object - 4"; break;
    default: text = "Unknown Data Type"; break;
    }
    text = plat::TrimRight(text);
    return TRUE;
}

// The value is an integer that counts the last shown digit: 1234 with two digits prints as 12.34.
// Unsigned types are cut to 32 bits first, so -1 prints as 4294967295.
void DescNode::FormatNumber(const TqlVariant& value, int asUnsigned, std::string& text, int withUnits) {
    int64_t n = 0;
    VariantToInt64(value, n);
    TqlVariant digits;
    int64_t decimals = 0;
    char buf[64];
    if (GetAttribute(ATTR_LSBDigits, digits) && VariantToInt64(digits, decimals) && decimals > 0) {
        double x = asUnsigned ? static_cast<double>(static_cast<uint32_t>(n)) : static_cast<double>(n);
        for (int64_t i = 0; i < decimals; ++i) x /= 10.0;
        // At most 30 places are printed, so a 32-bit number needs 10 digits, a point and 30
        // places, which fits the buffer.
        std::snprintf(buf, sizeof buf, "%#.*f", static_cast<int>(decimals > 30 ? 30 : decimals), x);
        text = buf;
    } else {
        // Whole numbers, the most of every file: as "%u" or "%d" would give them.
        const auto end = asUnsigned ? std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(n)).ptr
                                    : std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(n)).ptr;
        text.assign(buf, end);
    }
    TqlVariant units;
    if (withUnits && GetAttribute(ATTR_UnitString, units)) text += units.GetText();
}

int DescNode::FirstAttributeSlot() const {
    for (int i = 0; i < kSlotCount; ++i)
        if (m_storedAt[i]) return i;
    return -1;
}

// Reads one slot and returns the next used one, for a loop begun with FirstAttributeSlot. The last
// attribute also comes back with -1, so its value must be used before the result is tested. For an
// unused slot id and value are left alone. Slot 0x12 stands for id 0x3012.
int DescNode::GetAttributeAt(int slot, AttributeIdEnum& id, TqlVariant& value) const {
    if (slot < 0 || slot >= kSlotCount || !m_storedAt[slot]) return -1;
    id = static_cast<AttributeIdEnum>(0x3000 | slot);
    value = *m_stored[m_storedAt[slot] - 1];
    for (int i = slot + 1; i < kSlotCount; ++i)
        if (m_storedAt[i]) return i;
    return -1;
}

void DescNode::Dump(CDumpContext& dc) {
    const int depth = dc.GetDepth();
    const std::string indent(static_cast<size_t>(depth) * 3 + 6, ' ');
    char buf[700];
    std::snprintf(buf, sizeof buf, "%s%4.4d. DescNode (Id=0x%04X, Name=%s)\n",
                  std::string(static_cast<size_t>(depth) * 3, ' ').c_str(), m_orderKey, m_id, GetTraceName());
    dc << buf;
    if (m_functionFlags) {
        dc << indent;
        if (m_functionFlags & FUNCTION_CREATE) dc << "ATTR_FnCreate: Set ";
        if (m_functionFlags & FUNCTION_READ) dc << "ATTR_FnRead: Set ";
        if (m_functionFlags & FUNCTION_WRITE) dc << "ATTR_FnWrite: Set ";
    }
    static const struct {
        UserLevelSlot slot;
        const char* label;
    } kLevels[] = {{ULEVEL_ASSN, "UserLevelGroupAssn"}, {ULEVEL_PGM, "UserLevelGroupPgm"},
                   {ULEVEL_MB, "UserLevelGroupMb"},     {ULEVEL_NVM, "UserLevelGroupNVM"},
                   {ULEVEL_KBD, "UserLevelGroupKbd"},   {ULEVEL_WATCH, "UserLevelGroupWatch"}};
    for (const auto& level : kLevels)
        if (m_userLevels[level.slot]) {
            std::snprintf(buf, sizeof buf, "%s%s: %d\n", indent.c_str(), level.label, m_userLevels[level.slot]);
            dc << buf;
        }
    DumpAttributes(dc, indent, false);
    // The depth sets the children's indent, three blanks a level. It is put back afterwards so
    // that the next sibling lines up with this node.
    dc.SetDepth(depth + 1);
    for (auto& child : m_children) child->Dump(dc);
    dc.SetDepth(depth);
}

void DescNode::DumpAttributes(CDumpContext& dc, const std::string& indent, bool yieldEachLine) {
    char buf[700];
    AttributeIdEnum id = ATTR_NULL;
    TqlVariant value;
    for (int slot = FirstAttributeSlot(); slot >= 0;) {
        int next = GetAttributeAt(slot, id, value);
        std::string name, text;
        GetAttributeName(name, id);
        // Byte arrays are shown by size only, and a text that can't be converted becomes "?", so
        // one odd value does not end the dump.
        if (value.vt == VT_TQLBYTEARRAY || value.vt == (VT_ARRAY | VT_UI1)) {
            size_t size = value.vt == VT_TQLBYTEARRAY ? (value.pTqlBytes ? value.pTqlBytes->size() : 0)
                                                      : value.parray.size();
            text = "Blob size = " + std::to_string(size);
        } else {
            try {
                text = value.GetText();
            } catch (const COleException&) {
                text = "?";
            }
        }
        // What gets printed is the text that GuardedValues returns, not the raw value. Any new
        // output of attribute values needs the same call.
        text = GuardedValues::Shown(this, id, text);
        // The value is cut to 500 characters to leave room in the buffer for the indent and the
        // name; snprintf cuts off whatever still does not fit.
        std::snprintf(buf, sizeof buf, "%sAttrId: 0x%04X (%10s),  Value: %s\n", indent.c_str(),
                      static_cast<unsigned>(id), name.c_str(), text.substr(0, 500).c_str());
        dc << buf;
        if (yieldEachLine) std::this_thread::yield();
        slot = next;
    }
}
