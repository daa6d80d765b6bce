/*
 * Turns variable names, registry addresses and encoded program words into integer handles and
 * back, and answers questions about the node behind a handle. Methods that start from a handle go
 * through Enter, which locks the registry and resolves the handle, and they return its error when
 * there is no node. Many failures leave a text in m_error, which GetErrorMessage hands out. An
 * enumeration keeps its state in the object: SetXolAdvSysMode sets level and group,
 * GetFirstVarHandle the filters and the start, and GetNextVarHandle continues from there, so one
 * object can run only one walk at a time.
 */
#include "registry/CoHandleProxy.h"

#include <cstdio>
#include <cstring>

#include "corelib/CoreInterfaceIds.h"
#include "registry/CoRegistry.h"
#include "registry/db/DbSource.h"
#include "registry/VariantInt.h"

namespace {

// Three separate groups of node flag bits. Matches wants a common bit in the visibility and the
// kind group, and for a parameter in the type group too; GetFirstVarHandle fills a group that the
// caller left empty.
constexpr uint32_t kVisibilityBits = DESCFLAG_VISIBLE | DESCFLAG_HIDDEN;
constexpr uint32_t kKindBits = 0x3F0000;
constexpr uint32_t kTypeBits = 0x7FF;
// In a node's flags this bit makes AtomicHandle refuse the instance. In the mask given to
// GetFirstVarHandle the same bit instead chooses the description tree.
constexpr uint32_t kNotExisting = 0x80000000u;

// A null node counts as a missing attribute, so callers can pass the result of a node look-up
// without testing it first.
bool IntAttr(DescNode* node, AttributeIdEnum id, int64_t& out) {
    TqlVariant v;
    return node && node->GetAttribute(id, v) && VariantToInt64(v, out);
}

// Appends the low 16 bits, high byte first: 0x3002 becomes 0x30, 0x02. DecodeShort reads the same
// order, so the two must change together.
void PutWord(CByteArray& code, int value) {
    code.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
    code.push_back(static_cast<BYTE>(value & 0xFF));
}

// The format must hold exactly one %s. A result longer than 599 characters is cut to fit the
// buffer.
std::string Format(const char* format, const std::string& text) {
    char buf[600];
    std::snprintf(buf, sizeof buf, format, text.c_str());
    return buf;
}

// The user-level group of the watch windows, and every user level's bits.
constexpr int kWatchGroup = 5;
constexpr int64_t kEveryLevel = 0xF;

// Indexed by m_nGroup, 0 to 5, so the order matters; the watch attribute must stay at index
// kWatchGroup.
const AttributeIdEnum kUserLevelAttrs[6] = {ATTR_UserLevelPgm, ATTR_UserLevelAssn, ATTR_UserLevelMb,
                                            ATTR_UserLevelNVM, ATTR_UserLevelKbd, ATTR_UserLevelWatch};

}  // namespace

CoHandleProxy* CoHandleProxy::Create() { return new CoHandleProxy; }

// The caller owns the returned interface and must release it. QueryInterface adds that reference
// before Release gives back the one from creation, so the object outlives this call only if the
// query succeeded.
IKor3Variables* CoHandleProxy::MakeVariables(CoRegistry* registry) {
    CoHandleProxy* proxy = Create();
    proxy->GetIHandleProxy()->SetRegistry(registry);
    IKor3Variables* variables = nullptr;
    if (FAILED(proxy->QueryInterface(IID_IKor3Variables, reinterpret_cast<void**>(&variables)))) variables = nullptr;
    proxy->Release();
    return variables;
}

HRESULT CoHandleProxy::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    // Both interfaces are member parts of this object and share its one reference count, so a
    // reference to either part keeps the whole object alive.
    if (IsEqualGUID(iid, IID_IHandleProxy)) *out = static_cast<IHandleProxy*>(&m_xHandleProxy);
    else if (IsEqualGUID(iid, IID_IKor3Variables)) *out = static_cast<IKor3Variables*>(&m_xVariables);
    else return E_FAIL;
    ++m_refs;
    return S_OK;
}

ULONG CoHandleProxy::AddRef() {
    ++m_refs;
    // The return value is a constant, not the count, so callers cannot use it to tell how many
    // references remain.
    return 1;
}

ULONG CoHandleProxy::Release() {
    if (--m_refs == 0) delete this;
    return 1;
}

// Stores the text and passes the code through, so a failing method can report and return in one
// statement. A later failure replaces the text.
HRESULT CoHandleProxy::Fail(HRESULT result, const std::string& message) {
    m_error = message;
    return result;
}

// Sets the result on every path. A null return always comes with E_HANDLE and a message, which
// lets callers return the result as it is.
DescNode* CoHandleProxy::NodeOf(int handle, HRESULT& result) {
    result = S_OK;
    if (handle == 0) {
        result = Fail(E_HANDLE, "Internal Error: varHandle is NULL");
        return nullptr;
    }
    DescNode* node = m_pRegistry ? m_pRegistry->NodeFromVarHandle(handle) : nullptr;
    // A node that belongs to another registry is refused just like an unknown handle.
    if (node && node->GetOwner() == m_pRegistry) return node;
    // A selection id passed by mistake gets its own message. For example, 0x6012 is within 16 bits
    // and has 6 as its top four bits, whereas 0x2012 gets the general text.
    if (handle > 0 && handle <= 0xFFFF && ((handle >> 12) & 0xF) == 0x6)
        result = Fail(E_HANDLE, "Internal Error: A varhandle to a Selection can not be used at his point.");
    else result = Fail(E_HANDLE, "Internal Error: varhandle is not of DescNode Type.");
    return nullptr;
}

// The guard travels inside the returned Entered, so the registry stays locked while the caller's
// local variable lives. Keep that variable for as long as the node is used. Some callers then call
// methods that lock again, so the lock must allow nesting in one thread.
CoHandleProxy::Entered CoHandleProxy::Enter(int handle) {
    Entered at;
    if (m_pRegistry) at.guard = m_pRegistry->Lock();
    at.node = NodeOf(handle, at.result);
    return at;
}

int CoHandleProxy::HandleOf(DescNode* node) { return node && m_pRegistry ? m_pRegistry->GetVarHandle(node) : 0; }

// Gives 0 for a null node or a missing type; no data type has the code 0, so comparisons with the
// DTA values then simply fail.
int CoHandleProxy::TypeOf(DescNode* node) {
    int64_t t = 0;
    return IntAttr(node, ATTR_AtomicDataType, t) ? static_cast<int>(t) : 0;
}

// ---- names, selections and handles ----

HRESULT CoHandleProxy::GetErrorMessage(std::string& text) {
    text = m_error;
    return S_OK;
}

// A negative length means that the text ends with a zero character. A null text is looked up as an
// empty name. The selection is written only on success.
HRESULT CoHandleProxy::GetSelection(const char* text, int length, int& selection) {
    DbSource* reader = m_pRegistry ? m_pRegistry->GetReader() : nullptr;
    std::string name = text ? std::string(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length)) : "";
    RegistryIdType id = 0;
    if (!reader || FAILED(reader->NameToRid(name, id))) return Fail(E_FAIL, "Error: String does not represent a predefined name.");
    if (!IsSelectionId(id)) return Fail(E_FAIL, "Error: String is not a selection.");
    selection = static_cast<int>(id);
    return S_OK;
}

HRESULT CoHandleProxy::GetBoolean(const char* text, int length) {
    const char* message = "FYI: The text does not represent a Boolean selection.";
    int selection = 0;
    if (FAILED(GetSelection(text, length, selection))) return Fail(E_FAIL, message);
    // The registry pointer needs no test here: GetSelection succeeds only with a reader obtained
    // from it.
    auto guard = m_pRegistry->Lock();
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, RID_EnumBool, static_cast<RegistryIdType>(selection), 0, 0};
    int64_t n = 0;
    if (!IntAttr(m_pRegistry->GetDescNode(at), ATTR_DefaultNum, n)) return Fail(E_FAIL, message);
    // S_FALSE means a valid Boolean selection whose number is not 1. It passes SUCCEEDED, so
    // callers must compare with S_OK to tell true from false.
    return n == 1 ? S_OK : S_FALSE;
}

// Translates a selection id into the number it stands for in this variable's units. The same
// selection can be valid for one variable and not for another, because the look-up goes through
// the units node named by the variable's own UnitsSelection.
HRESULT CoHandleProxy::GetSelectionValue(int handle, int selection, int& value) {
    if (!IsSelectionId(static_cast<RegistryIdType>(selection)) || selection > 0xFFFF)
        return Fail(E_HANDLE, "Error: Trying to assign a selection variable with bad selection data.");
    Entered entered = Enter(handle);
    DescNode* node = entered.node;
    if (!node) return entered.result;
    int64_t units = 0;
    if (!IntAttr(node, ATTR_UnitsSelection, units))
        return Fail(E_FAIL, "Error: This variable cannot be assigned a selection value.");
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, static_cast<RegistryIdType>(units),
                                                  static_cast<RegistryIdType>(selection), 0, 0};
    int64_t n = 0;
    // No node at this address, or one without a default number, means that the selection does not
    // belong to these units.
    if (!IntAttr(m_pRegistry->GetDescNode(at), ATTR_DefaultNum, n))
        return Fail(E_FAIL, "Error: The selection is not valid for this variable");
    value = static_cast<int>(n);
    return S_OK;
}

DescNode* CoHandleProxy::NodeByName(const char* name, int length, HRESULT& result) {
    bool byIds = false;
    return NodeByName(name, length, result, byIds);
}

// The caller must hold the registry lock, since the node is returned as a plain pointer. byIds is
// filled by the search and tells AtomicHandle whether the result may be remembered. Success clears
// an earlier error text.
DescNode* CoHandleProxy::NodeByName(const char* name, int length, HRESULT& result, bool& byIds) {
    result = S_OK;
    byIds = false;
    RegNode* root = m_pRegistry ? m_pRegistry->GetDataRoot() : nullptr;
    const char* text = name;
    DescNode* node = root && name ? root->FindByName(text, length, byIds) : nullptr;
    if (!node) {
        result = Fail(E_FAIL, "Error: Parameter name is not valid.  Check spelling.");
        return nullptr;
    }
    m_error.clear();
    return node;
}

HRESULT CoHandleProxy::GetVarHandle(const char* name, int length, int& handle) {
    handle = 0;
    // Without a registry an empty guard is used, and NodeByName then reports the failure.
    auto guard = m_pRegistry ? m_pRegistry->Lock() : CoRegistry::Guard();
    HRESULT result = S_OK;
    DescNode* node = NodeByName(name, length, result);
    if (node) handle = HandleOf(node);
    return result;
}

// The address is a list of ids that starts below the data root. The handle stays 0 on failure.
HRESULT CoHandleProxy::GetVarHandle(const RegistryIdType* address, int& handle) {
    handle = 0;
    RegNode* root = m_pRegistry ? m_pRegistry->GetDataRoot() : nullptr;
    if (!root || !address) return Fail(E_FAIL, "Error: Parameter name is not valid.  Check spelling.");
    auto guard = m_pRegistry->Lock();
    const RegistryIdType* path = address;
    DescNode* node = root->FindByAddress(path);
    if (!node) return Fail(E_FAIL, "Error: Parameter name is not valid.  Check spelling.");
    handle = HandleOf(node);
    return S_OK;
}

// Gives null for a null pointer and for an IKor3Variables that another class implements.
CoHandleProxy* CoHandleProxy::Of(IKor3Variables* variables) {
    auto* part = dynamic_cast<XVariables*>(variables);
    return part ? part->Outer() : nullptr;
}

HRESULT CoHandleProxy::GetVarHandleAtomic(const char* name, int length, int& handle) {
    bool lasting = false;
    return AtomicHandle(name, length, handle, lasting);
}

// Resolves a name down to its atomic variable and checks that programs may use it. The handle and
// lasting are set before these checks, so a failing result can still come with a usable handle.
// The handle stays 0 only if the name itself is not found or the node has no handle.
HRESULT CoHandleProxy::AtomicHandle(const char* name, int length, int& handle, bool& lasting) {
    handle = 0;
    lasting = false;
    auto guard = m_pRegistry ? m_pRegistry->Lock() : CoRegistry::Guard();
    // Read before the look-up: a change after it makes the entry stale.
    const uint64_t shape = DescNode::ShapeChanges();
    // The cached entries hold plain node pointers, so they are all dropped when the shape counter
    // has moved. The size limit empties the whole map too, rather than removing single entries.
    if (shape != m_resolvedShape || m_resolved.size() > kMaxResolvedNames) {
        m_resolved.clear();
        m_resolvedShape = shape;
    }
    const std::string_view key =
        name ? std::string_view(name, length < 0 ? std::strlen(name) : static_cast<size_t>(length)) : std::string_view();
    DescNode* node = nullptr;
    // A hit skips the tree search, but the checks at the end still run, because level, flags and
    // system mode can change without a change of shape.
    if (auto it = name ? m_resolved.find(key) : m_resolved.end(); it != m_resolved.end()) {
        node = it->second.atomic;
        handle = it->second.handle;
        lasting = true;
        m_error.clear();
    } else {
        HRESULT hr = S_OK;
        bool byIds = false;
        DescNode* const named = NodeByName(name, length, hr, byIds);
        if (!named) return hr;
        // The named node has its handle as by GetVarHandle, then the atomic one
        // below it.
        node = named;
        int64_t def = 0;
        // Follows DefaultAtomic from node to node until an atomic id is reached. If an attribute
        // or the named child is missing, the walk stops at the last node found, and the check
        // below then rejects it unless it is a command.
        while (node && !IsAtomicId(node->GetId()) && IntAttr(node, ATTR_DefaultAtomic, def)) {
            DescNode* child = node->FindChild(static_cast<RegistryIdType>(def));
            if (!child) break;
            node = child;
        }
        handle = HandleOf(named);
        if (node != named) handle = HandleOf(node);
        // Only a name that was resolved by ids is remembered; other names are searched again on
        // each call.
        if (byIds) m_resolved.emplace(std::string(key), ResolvedName{node, handle});
        lasting = byIds;
    }
    HRESULT result = S_OK;
    // This failure does not return at once, and a failing level or existence check below replaces
    // its message.
    if (!IsAtomicId(node->GetId()) && !IsCommandId(node->GetId()))
        result = Fail(E_FAIL, "Error: This is not a fully qualified variable.");
    // The level as its attribute gives it, read in place.
    const int64_t level = node->GetUserLevel(ULEVEL_PGM);
    // Level bit 0 counts only in system mode: a level of 1 gives 1 & 0xF = 1 there, but 1 & 0xE =
    // 0 otherwise, which refuses the variable.
    if (!(level & (SystemMode() ? 0xF : 0xE))) result = Fail(E_FAIL, "Error: Variable is not available in user programs.");
    else if (node->GetFlags() & kNotExisting) result = Fail(E_FAIL, "Error: This instance does not exist.");
    return result;
}

// ---- checks ----

HRESULT CoHandleProxy::IsVariableCommand(int handle) {
    // A node counts as a command either by its id or by carrying an opcode attribute, whatever the
    // opcode's value.
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    TqlVariant op;
    return IsCommandId(node->GetId()) || node->GetAttribute(ATTR_CmdOpcode, op) ? S_OK : S_FALSE;
}

HRESULT CoHandleProxy::IsSelector(int handle) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    // Unlike most checks here, a plain mismatch sets no message, so m_error keeps its earlier
    // text.
    return TypeOf(node) == DTA_SELECTION ? S_OK : E_FAIL;
}

HRESULT CoHandleProxy::IsValidText(unsigned length) {
    // A length of 12 passes and 13 fails. The failure is S_FALSE, which passes SUCCEEDED, so
    // callers must compare with S_OK.
    return length > 12 ? Fail(S_FALSE, "Error: Text Strings are limited to 12 characters.") : S_OK;
}

HRESULT CoHandleProxy::IsValidType(int handle, AtomicTypeEnum value) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    TqlVariant t;
    int64_t type = 0;
    if (!node->GetAttribute(ATTR_AtomicDataType, t) || !VariantToInt64(t, type))
        return Fail(E_FAIL, "Error: The destination variable does not accept Data.");
    // The value type is a set of bits, and one bit shared with the rule's mask is enough. For an
    // INT32 variable the mask is 0x40C: a value type of 0x8 gives 0x8 and is accepted, while 0x10
    // gives 0 and is refused.
    const int bits = static_cast<int>(value);
    struct Rule {
        int accepted;
        const char* message;
    };
    // This rule stands for codes from 1 to 21 without a case of their own, such as output events
    // (6) and byte arrays (9). Its mask is 0, so nothing can be assigned to them.
    Rule rule{0, "Error: This variable type cannot be assigned a value."};
    switch (type) {
    case 1: case 2: case 3: case 4: case 16: case 17:
        rule = {0x40C, "Error: A numeric variable can only be assigned a numeric value."};
        break;
    case 5: rule = {0x320, "Error: Input Event variables can only be assigned an Event or Boolean."}; break;
    case 7: rule = {0x320, "Error: The Boolean variables can only be assigned an Event or Boolean value."}; break;
    case 8: case 18: rule = {0x10, "Error: A string variable can only be assigned a quoted text string."}; break;
    case 10: rule = {0x80, "Error: The Selection variable can only be assigned a Selection value."}; break;
    case 20: rule = {0x40C, "Error: A Address reference variable can only be set to a numeric variable."}; break;
    case 13: case 15: rule = {0, "Internal Error: Unknown parameter data type."}; break;
    default:
        if (type < 1 || type > 21) rule = {0, "Internal Error: Unknown parameter data type."};
        break;
    }
    return (bits & rule.accepted) ? S_OK : Fail(E_FAIL, rule.message);
}

HRESULT CoHandleProxy::IsWriteable(int handle) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    int64_t access = 0;
    const bool has = IntAttr(node, ATTR_DataAccess, access);
    // Access 2 is writeable in any mode. Access 3, or no access attribute at all, is writeable
    // only in system mode, and other values are read-only.
    const bool writeable = (has && access == 2) || ((!has || access == 3) && SystemMode());
    return writeable ? S_OK : Fail(S_FALSE, "Error: The destination variable is Read Only.");
}

// ---- program code ----

HRESULT CoHandleProxy::CodeCommand(int command, CByteArray& code) {
    PutWord(code, command);
    return S_OK;
}
HRESULT CoHandleProxy::CodeInteger(int value, CByteArray& code) {
    PutWord(code, value);
    return S_OK;
}
HRESULT CoHandleProxy::CodeShort(int value, CByteArray& code) {
    // The cast does not alter the bytes, as PutWord keeps only the low 16 bits: 70000 is 0x11170
    // and is written as 0x11, 0x70.
    PutWord(code, static_cast<short>(value));
    return S_OK;
}

// Appends the ids of the node's path as words, without an end marker. ReadAddress finds the end by
// itself, from an atomic id or from a word that cannot be an id.
HRESULT CoHandleProxy::CodeAddress(int handle, CByteArray& code) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    // One element longer than the depth asked for, and zeroed, so that the list ends with a zero.
    // The cursor is a separate variable, which leaves the array's start available for the loop.
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    RegistryIdType* cursor = address;
    if (FAILED(node->GetRegAddr(cursor, MAX_REGISTRY_DEPTH))) return E_FAIL;
    for (size_t i = 0; i < MAX_REGISTRY_DEPTH && address[i]; ++i) PutWord(code, static_cast<int>(address[i]));
    return S_OK;
}

// The position counts words, not bytes, and moves only on success.
HRESULT CoHandleProxy::DecodeShort(CByteArray& code, int& position, short& value) {
    // Position 3 needs bytes 6 and 7, so the code must hold at least 3 * 2 + 2 = 8 bytes.
    if (position < 0 || static_cast<size_t>(position) * 2 + 2 > code.size()) return S_FALSE;
    const size_t at = static_cast<size_t>(position) * 2;
    value = static_cast<short>((code[at] << 8) | code[at + 1]);
    ++position;
    return S_OK;
}

// Reads at most five ids and fills the rest with zeros. It returns S_OK even if no id was found,
// so callers look at address[0] or at the position to see whether anything was read.
HRESULT CoHandleProxy::ReadAddress(CByteArray& code, int& position, RegistryIdType (&address)[5]) {
    for (RegistryIdType& id : address) id = 0;
    for (int i = 0; i < 5; ++i) {
        // Reading goes through a copy, so a word that turns out not to be an id stays unread for
        // the caller.
        int peek = position;
        short word = 0;
        if (DecodeShort(code, peek, word) != S_OK) break;
        // Going through uint16_t prevents sign extension: the word 0x8001 is negative as a short
        // but must stay 0x8001 as an id.
        const RegistryIdType id = static_cast<uint16_t>(word);
        // A word below 0x1000 cannot be part of an address, so it ends the list and is left in the
        // code.
        if ((id & 0xF000) == 0) break;
        address[i] = id;
        position = peek;
        // An atomic id is the last part of an address. It has been consumed by now, so the next
        // word is the one after it.
        if (IsAtomicId(id)) break;
    }
    return S_OK;
}

HRESULT CoHandleProxy::DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) {
    return ReadAddress(code, position, address);
}

HRESULT CoHandleProxy::DecodeAddrToText(CByteArray& code, int& position, std::string& text) {
    RegistryIdType address[5];
    ReadAddress(code, position, address);
    text.clear();
    for (int i = 0; i < 5 && address[i]; ++i) {
        std::string name;
        GetRidName(static_cast<int>(address[i]), name);
        if (i) text += ".";
        text += name;
    }
    return S_OK;
}

HRESULT CoHandleProxy::DecodeAddrToHex(CByteArray& code, int& position, std::string& text) {
    RegistryIdType address[5];
    ReadAddress(code, position, address);
    text.clear();
    for (int i = 0; i < 5 && address[i]; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(address[i]));
        if (i) text += ", ";
        text += buf;
    }
    return S_OK;
}

HRESULT CoHandleProxy::GetRidName(int id, std::string& name) {
    DbSource* reader = m_pRegistry ? m_pRegistry->GetReader() : nullptr;
    auto textOf = [&](RegistryIdType rid) -> std::string {
        const char* t = reader ? reader->RidToName(rid) : nullptr;
        // The reader makes up "{[0x..]}" for an id it has no name for.
        if (!t || std::strncmp(t, "{[", 2) == 0) return {};
        return t;
    };
    // An id with bit 15 set holds an instance number in its low byte, and its name is stored under
    // the same id with 0xFF there. For 0x8203 the name of 0x82FF is looked up and "[3]" is added.
    if (id & 0x8000) {
        const std::string t = textOf(static_cast<RegistryIdType>((id & 0xFF00) | 0xFF));
        char buf[300];
        std::snprintf(buf, sizeof buf, "%s[%d]", t.empty() ? "???" : t.c_str(), id & 0xFF);
        name = buf;
    } else {
        name = textOf(static_cast<RegistryIdType>(id));
        if (name.empty()) name = "???";
    }
    return S_OK;
}

// ---- enumeration ----

bool CoHandleProxy::Matches(DescNode* node, bool& descend) {
    // Decides whether the walk reports this node and, through descend, whether it goes on to the
    // children. The two can differ: a visible group node of the wrong kind is not reported, yet
    // its children are still visited. The returns that come before descend is set leave the
    // caller's value in place.
    const RegistryIdType id = node->GetId();
    if (id >= 0xFF00) return false;
    const bool parameter = IsAtomicId(id);
    // An event instance (an input or output line) is a variable of its own
    // and belongs to a group as a parameter does.
    const bool event = !parameter && (node->GetFlags() & (DESCFLAG_INPUT_EVENT | DESCFLAG_OUTPUT_EVENT)) != 0;
    // Derived: the description data give most variables no user group; one
    // without its own is taken as a member of the group the enumeration asks
    // for, so that every tree row on an object shows that object's variables
    // (the rows already choose the object; a variable that does carry a
    // group shows only under the rows of that group).
    if (m_nGroupFilter >= 0 && (parameter || event)) {
        int64_t group = 0;
        if (IntAttr(node, ATTR_UserGroup, group) && group != m_nGroupFilter) return false;
    }
    // Each group of bits is tested on its own, so a match in one cannot make up for a lack in
    // another. Without a visibility match the whole subtree is skipped.
    const uint32_t m = m_nMask & node->GetFlags();
    descend = (m & kVisibilityBits) != 0;
    if (!descend) return false;
    if (parameter && !(m & kTypeBits)) return false;
    if (!(m & kKindBits)) return false;
    // Nodes that are neither parameters nor commands have passed by now; the access and user level
    // tests apply only to those two.
    if (!parameter && !IsCommandId(id)) return true;
    if (!(node->GetAccessFlags() & m_nAccess)) return false;
    // Group 6 turns the user level test off.
    if (m_nGroup == 6) return true;
    int64_t level = 0;
    // The bounds protect the table index. For a group outside them the level stays 0, and the node
    // is not reported.
    if (m_nGroup >= 0 && m_nGroup < 6) IntAttr(node, kUserLevelAttrs[m_nGroup], level);
    // Derived: the description data give no variable a watch level, so one
    // without its own is watched at every level (else the watch dialog
    // would offer nothing to watch).
    if (m_nGroup == kWatchGroup && level == 0) level = kEveryLevel;
    return (level & m_nUserLevel) != 0;
}

// One pre-order step inside the start node's subtree; false at its end.
bool CoHandleProxy::NextInWalk(DescNode*& node) {
    // The walk stores handles rather than pointers between calls, so the start is looked up anew
    // and the walk ends if it is gone. The caller must hold the lock and have checked the
    // registry.
    DescNode* start = m_pRegistry->NodeFromVarHandle(m_nStart);
    if (!start || !node) return false;
    if (m_bDescend && !node->Children().empty()) {
        node = node->Children().front().get();
        ++m_nDepth;
        return true;
    }
    // Climbs until some ancestor has a next sibling. Stopping at the start node keeps the walk
    // inside its subtree, even when the start has siblings of its own.
    while (node != start) {
        DescNode* parent = node->GetParent();
        if (!parent) return false;
        const auto& siblings = parent->Children();
        // The bound leaves out the last child, which has no successor; for it the loop finds
        // nothing and the climb goes on.
        for (size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i].get() == node) {
                node = siblings[i + 1].get();
                return true;
            }
        node = parent;
        --m_nDepth;
    }
    return false;
}

HRESULT CoHandleProxy::GetFirstVarHandle(int& handle, int& depth, const RegistryIdType* start, int mask, int access,
                                         int group) {
    // Clearing the state first means that after a failure here GetNextVarHandle reports the end
    // instead of continuing an older walk.
    handle = 0;
    m_nStart = m_nCursor = 0;
    uint32_t m = static_cast<uint32_t>(mask);
    // A group without any bit means no restriction, so all its bits are set. A mask of 0 thus
    // accepts each kind, type and visibility that has a bit in these groups.
    if (!(m & kKindBits)) m |= kKindBits;
    if (!(m & kTypeBits)) m |= kTypeBits;
    if (!(m & kVisibilityBits)) m |= kVisibilityBits;
    uint32_t a = static_cast<uint32_t>(access);
    if (!(a & 0xFF)) a |= 0xFF;
    // Asking for access bit 0x8 at a user level that includes 0x8 also brings in nodes that have
    // only access bit 0x4.
    if ((a & 0x8) && (m_nUserLevel & 0x8)) a |= 0x4;
    m_nMask = m;
    m_nAccess = a;
    m_nGroupFilter = group;
    // The caller's depth is the number given to the start node; children count up from it.
    m_nDepth = depth;
    m_bDescend = true;
    if (!m_pRegistry || !start) return Fail(E_FAIL, "Couldn't find node at given registry address");
    auto guard = m_pRegistry->Lock();
    DescNode* root = (m & 0x80000000u) ? static_cast<DescNode*>(m_pRegistry->GetDescRoot())
                                      : static_cast<DescNode*>(m_pRegistry->GetDataRoot());
    const RegistryIdType* path = start;
    // An address that begins with 0 means the root of the chosen tree itself.
    DescNode* node = root ? (start[0] ? root->FindByAddress(path) : root) : nullptr;
    if (!node) return Fail(E_FAIL, "Couldn't find node at given registry address");
    m_nStart = m_nCursor = HandleOf(node);
    bool descend = true;
    if (Matches(node, descend)) {
        m_bDescend = descend;
        handle = m_nCursor;
        depth = m_nDepth;
        return S_OK;
    }
    m_bDescend = descend;
    // The start node did not match, but the walk is set up, so the first match is searched for
    // below it.
    return GetNextVarHandle(handle, depth);
}

// Goes on from the stored cursor with the filters of the last GetFirstVarHandle. The depth is
// written only when a node is found.
HRESULT CoHandleProxy::GetNextVarHandle(int& handle, int& depth) {
    handle = 0;
    const char* none = "No more nodes match the selection criteria";
    if (!m_pRegistry || !m_nStart) return Fail(E_FAIL, none);
    auto guard = m_pRegistry->Lock();
    DescNode* node = m_pRegistry->NodeFromVarHandle(m_nCursor);
    while (NextInWalk(node)) {
        bool descend = m_bDescend;
        const bool match = Matches(node, descend);
        // NextInWalk reads this member on its next step, so it has to be updated for nodes that do
        // not match as well; the same holds for the cursor.
        m_bDescend = descend;
        m_nCursor = HandleOf(node);
        if (match) {
            handle = m_nCursor;
            depth = m_nDepth;
            return S_OK;
        }
    }
    // Ends the walk for good: further calls fail at once until GetFirstVarHandle starts a new one.
    m_nStart = m_nCursor = 0;
    return Fail(E_FAIL, none);
}

// ---- attributes and nodes ----

HRESULT CoHandleProxy::GetParentVarHandle(int handle, int& parent) {
    parent = 0;
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    // The topmost node has no parent, and the handle then stays 0.
    if (!node->GetParent()) return E_FAIL;
    parent = HandleOf(node->GetParent());
    return S_OK;
}

HRESULT CoHandleProxy::GetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    if (!node->GetAttribute(id, value)) return Fail(E_FAIL, "Internal Error: Attribute does not exist for this item.");
    return S_OK;
}

HRESULT CoHandleProxy::GetVarHandlePublisher(int handle, IDataPublisher** publisher) {
    // Cleared before the handle is checked, so that a failing call never leaves an old pointer
    // with the caller.
    if (publisher) *publisher = nullptr;
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    if (!publisher) return E_FAIL;
    IDataPublisher* p = nullptr;
    const HRESULT hr = node->GetPublisherPart(p);
    *publisher = p;
    return hr;
}

HRESULT CoHandleProxy::SetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    if (FAILED(node->SetAttribute(id, value))) return Fail(E_FAIL, "Internal Error: Attribute does not exist for this item.");
    return S_OK;
}

HRESULT CoHandleProxy::GetDragString(int handle, std::string& text) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    TqlVariant v;
    if (!node->GetAttribute(ATTR_DragString, v)) return Fail(E_FAIL, "Internal Error: Drag String does not exist for this item");
    text = v.GetText();
    return S_OK;
}

HRESULT CoHandleProxy::GetVarHandleNodeType(int handle, RegistryTypeEnum& type) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    const RegistryIdType id = node->GetId();
    int t = 0;
    // Bit 15 is tested before the top four bits are compared, because an instance id can have any
    // value in the bits below it. Otherwise the top digit decides: 0x2005 gives 4 and 0x6012 gives
    // 64.
    if (id & 0x8000) t = 256;
    else switch ((id >> 12) & 0xF) {
        case 0x2: t = 4; break;
        case 0x5: t = 32; break;
        case 0x0: t = 1; break;
        case 0x6: t = 64; break;
        case 0x3: t = 8; break;
        default: return Fail(E_FAIL, "Internal Error: Unknown RID type.");
        }
    type = static_cast<RegistryTypeEnum>(t);
    return S_OK;
}

// Writes the ids from below the root down to the node, followed by a zero. The size counts that
// zero, so a node four levels below the root needs room for five.
HRESULT CoHandleProxy::GetVarHandleRegAddr(int handle, RegistryIdType* address, short size) {
    if (address)
        for (short i = 0; i < size; ++i) address[i] = 0;
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    if (!address || size < 1) return E_FAIL;
    // The depth first: a path that does not fit leaves the address zero.
    size_t depth = 0;
    for (DescNode* n = node; n && n->GetId() != RID_Root; n = n->GetParent()) ++depth;
    if (depth + 1 > static_cast<size_t>(size)) return E_FAIL;
    address[depth] = 0;
    // The climb meets the deepest id first, so the array is filled from its end towards the front.
    for (DescNode* n = node; n && n->GetId() != RID_Root; n = n->GetParent()) address[--depth] = n->GetId();
    return S_OK;
}

// Both values are read by Matches during an enumeration. The level is a set of bits, and the group
// picks the attribute that these bits are compared with.
HRESULT CoHandleProxy::SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup group) {
    m_nUserLevel = static_cast<int>(level);
    m_nGroup = static_cast<int>(group);
    return S_OK;
}

HRESULT CoHandleProxy::GetRegistryDepth(unsigned& depth) {
    if (!m_pRegistry) return E_FAIL;
    depth = m_pRegistry->GetRegistryDepth();
    return S_OK;
}

// ---- address variables and names ----

HRESULT CoHandleProxy::AssignAddressVariable(int destination, TqlVariant source, BOOL checkWriteable, BOOL numericOnly,
                                             BOOL plottableOnly, BOOL rejectSlow) {
    // Points an address variable at the variable named by the source text. An unknown name, a
    // read-only target and a slow target give S_FALSE, which passes SUCCEEDED, so callers must
    // compare with S_OK; the other refusals give E_FAIL.
    Entered at = Enter(destination);
    DescNode* dest = at.node;
    if (!dest) return at.result;
    TqlVariant t;
    int64_t type = 0;
    if (!dest->GetAttribute(ATTR_AtomicDataType, t) || !VariantToInt64(t, type)) return E_FAIL;
    if (type != DTA_REGADDR) return Fail(E_FAIL, "Error: The Destination does not take an Address as data");
    const std::string name = source.GetText();
    int target = 0;
    if (FAILED(GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()), target))) return S_FALSE;
    // Compared with S_OK rather than tested with FAILED, because IsWriteable reports a read-only
    // variable as S_FALSE.
    if (checkWriteable && IsWriteable(target) != S_OK) return Fail(S_FALSE, Format("Error: %s is a read only variable", name));
    DescNode* src = m_pRegistry->NodeFromVarHandle(target);
    const int st = TypeOf(src);
    // The codes of the 8, 16 and 32-bit integers. Plotting also allows events, Booleans and
    // selections.
    const bool numeric = (st >= 1 && st <= 4) || st == 16 || st == 17;
    if (numericOnly && !numeric) return Fail(E_FAIL, Format("Error: %s is not a numerical variable", name));
    if (plottableOnly && !(numeric || (st >= 5 && st <= 7) || st == 10))
        return Fail(E_FAIL, Format("Error: %s can not be ploted", name));
    TqlVariant slow;
    // The mere presence of the attribute marks the variable as slow; its value is not looked at.
    if (rejectSlow && src->GetAttribute(ATTR_ModbusSource, slow))
        return Fail(S_FALSE,
                    Format("The selected variable (%s) is not allowed, its response is too slow for this process.", name));
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
    if (FAILED(GetVarHandleRegAddr(target, address, MAX_REGISTRY_DEPTH))) return E_FAIL;
    CByteArray words;
    for (size_t i = 0; i < MAX_REGISTRY_DEPTH && address[i]; ++i) PutWord(words, static_cast<int>(address[i]));
    TqlVariant current;
    // Returns without a write when the stored bytes already begin with this address. The zero word
    // is added only after this comparison, so it takes no part in it.
    if (dest->GetAttribute(ATTR_cvxValue, current) && current.vt == VT_TQLBYTEARRAY && current.pTqlBytes &&
        current.pTqlBytes->size() >= words.size() && std::equal(words.begin(), words.end(), current.pTqlBytes->begin()))
        return S_OK;
    // One zero word marks the end of the address for readers that stop at the first zero id.
    words.push_back(0);
    words.push_back(0);
    RegNode* data = dynamic_cast<RegNode*>(dest);
    if (!data || !(current.vt == VT_TQLBYTEARRAY && current.pTqlBytes)) return E_FAIL;
    *current.pTqlBytes = words;
    TqlVariant stored;
    stored = current.pTqlBytes;
    if (FAILED(data->SetAttribute(ATTR_cvxValue, stored))) return E_FAIL;
    if (FAILED(data->SetAttribute(ATTR_NULL, TqlVariant(0)))) return E_FAIL;
    return S_OK;
}

// The outputs get their default values first, so they are defined on every failing path too.
HRESULT CoHandleProxy::GetAddressVariable(int handle, int& target, TqlVariant& name, std::string& units, int& decimals) {
    name = "Unknown Variable";
    units = "?";
    decimals = 0;
    target = 0;
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    if (TypeOf(node) != DTA_REGADDR) return Fail(E_FAIL, "Error: The Destination does not take an Address as data");
    TqlVariant value;
    if (!node->GetAttribute(ATTR_cvxValue, value) || value.vt != VT_TQLBYTEARRAY || !value.pTqlBytes) return E_FAIL;
    CByteArray bytes = *value.pTqlBytes;
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    // Joins two bytes into an id, high byte first, as PutWord wrote them; a single byte left at
    // the end is ignored.
    for (size_t i = 0; i < MAX_REGISTRY_DEPTH && i * 2 + 1 < bytes.size(); ++i)
        address[i] = static_cast<RegistryIdType>((bytes[i * 2] << 8) | bytes[i * 2 + 1]);
    // Guarantees an end marker even if the stored bytes fill the whole array.
    address[MAX_REGISTRY_DEPTH - 1] = 0;
    if (!address[0]) {
        // An address variable not yet pointed anywhere (a new project's)
        // names no variable: its name reads as nothing rather than as the
        // root of the registry's (a lone "."); there is no target.
        name = std::string();
        return S_OK;
    }
    if (FAILED(GetVarHandle(address, target))) return E_FAIL;
    if (FAILED(GetVariableName(target, name, false))) return E_FAIL;
    DescNode* t = m_pRegistry->NodeFromVarHandle(target);
    int64_t digits = 0;
    // A target without the digits attribute is shown with no decimals, and one without a unit text
    // keeps the "?" from above.
    decimals = IntAttr(t, ATTR_LSBDigits, digits) ? static_cast<int>(digits) : 0;
    TqlVariant unitText;
    if (t->GetAttribute(ATTR_UnitString, unitText)) units = unitText.GetText();
    return S_OK;
}

// Joins the names along the path with dots. If a node has no name, the result is E_FAIL and the
// name holds only the parts gathered before it.
HRESULT CoHandleProxy::GetVariableName(int handle, TqlVariant& name, bool abbreviated) {
    Entered at = Enter(handle);
    DescNode* node = at.node;
    if (!node) return at.result;
    std::vector<DescNode*> path;
    // Inserting at the front turns the climb from the node into an order from the top down. The
    // root takes no part in the name.
    for (DescNode* n = node; n && n->GetId() != RID_Root; n = n->GetParent()) path.insert(path.begin(), n);
    if (path.size() > MAX_REGISTRY_DEPTH - 1) path.erase(path.begin() + MAX_REGISTRY_DEPTH - 1, path.end());
    std::string head, tail;
    bool parentOptional = false;
    RegistryIdType defaultId = 0;
    HRESULT result = S_OK;
    for (size_t i = 0; i < path.size(); ++i) {
        DescNode* n = path[i];
        int64_t v = 0;
        // This attribute on any node of the path drops the first name: the parts Motor, Index and
        // Speed give "Index.Speed" instead of "Motor.Index.Speed".
        if (IntAttr(n, ATTR_ParentOptional, v) && v) parentOptional = true;
        if (IntAttr(n, ATTR_DefaultAtomic, v)) defaultId = static_cast<RegistryIdType>(v);
        // A node that is the default of a node above it is left out. If A holds B, and B names its
        // child C as default, the name of C is "A.B", the short form that AtomicHandle resolves
        // back to C.
        if (i > 0 && n->GetId() == defaultId) continue;
        TqlVariant text;
        std::string own;
        if (abbreviated && n->GetAttribute(ATTR_cvxAbbrevName, text)) own = "[" + text.GetText() + "]";
        else if (n->GetAttribute(ATTR_cvxUserName, text)) own = text.GetText();
        else {
            result = E_FAIL;
            break;
        }
        if (i == 0) {
            head = own;
            continue;
        }
        tail += own;
        // The dot is added only if the next node will not be skipped as the default, so that a
        // left-out part leaves no dot behind.
        if (i + 1 < path.size() && path[i + 1]->GetId() != defaultId) tail += ".";
    }
    name = parentOptional ? tail : head + "." + tail;
    return result;
}
