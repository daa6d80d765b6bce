/*
 * Walks the registry nodes below a units item and presents those that are selections or instances
 * as a list of values and names. Invoke fills a map from value to node handle, which FormatValue
 * uses to name a stored value. GetHeadPosition and GetNext walk the tree itself and skip what
 * _Offers rejects, so a derived class filters the drop-down by overriding that one method. The map
 * takes in the rejected entries too, so a value that is no longer offered still has a name.
 */
#include "registry/units/UnitsEnum.h"

#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "platform/gui/msgbox.h"
#include "trace/tqlTraceDlg.h"

const CRuntimeClass UnitsEnum::classUnitsEnum = {"UnitsEnum", 0xFFFF, nullptr, &UnitsBase::classUnitsBase};

namespace {
namespace units_enum {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnum)), true);

int HandleOf(POSITION position) { return static_cast<int>(reinterpret_cast<intptr_t>(position)); }
// Handle 0 becomes the null position, so "no more entries" in the walk is also the end of the list
// for the caller.
POSITION PositionOf(int handle) { return reinterpret_cast<POSITION>(static_cast<intptr_t>(handle)); }
}  // namespace units_enum
}  // namespace

UnitsEnum::UnitsEnum(CoRegistry& registry) : m_registry(registry) { m_strClassName = "UnitsEnum"; }

// This guard is separate from the base class's _EnterInvoke. A caller that gets false must call
// _ExitInvokeENUM; one that gets true must not, since the outer run still holds the guard.
bool UnitsEnum::_EnterInvokeENUM() {
    if (m_bInsideInvokeEnum) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_CALC_OBJECTS, "[UnitsEnum::Invoke] Re-entered %s",
                                       m_strClassName.c_str());
        return true;
    }
    m_bInsideInvokeEnum = true;
    std::string name;
    {
        CoRegistry::Guard guard = m_registry.Lock();
        if (DescNode* own = m_registry.GetRegNode(m_RegAddr)) own->GetFullName(name);
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_CALC_OBJECTS, "[UnitsEnum::Invoke] Invoked %s for %s", m_strClassName.c_str(),
                                   name.c_str());
    return false;
}

int UnitsEnum::Invoke() {
    if (_EnterInvokeENUM()) return 0;
    m_valueMap.clear();
    m_valueMap.reserve(33);
    {
        CoRegistry::Guard guard = m_registry.Lock();
        // Runs over every entry, offered or not. A later entry with the same value overwrites the
        // earlier handle.
        for (int handle = _FirstEntry(); handle; handle = _NextEntry(handle)) m_valueMap[_GetValue(handle)] = handle;
    }
    _ExitInvokeENUM();
    return 1;
}

// Depth first below the object's own node: the child, else the next
// sibling of the node or of the nearest ancestor below the start.
int UnitsEnum::_Step(int handle, bool descend) {
    DescNode* start = m_registry.GetRegNode(m_RegAddr);
    DescNode* node = m_registry.NodeFromVarHandle(handle);
    if (!start || !node) return 0;
    // For a start node with children A and B, where A has A1 and A2, the order is A, A1, A2, B.
    // After A2 the loop below climbs to A and finds its sibling B; after B it reaches the start
    // and returns 0.
    if (descend && !node->Children().empty()) return m_registry.GetVarHandle(node->Children().front().get());
    while (node && node != start) {
        DescNode* parent = node->GetParent();
        if (!parent) return 0;
        const auto& siblings = parent->Children();
        // The last child has no successor, so the bound leaves it out and the search goes on from
        // the parent.
        for (size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i].get() == node) return m_registry.GetVarHandle(siblings[i + 1].get());
        node = parent;
    }
    return 0;
}

// Other nodes, such as a support-bitmap child, lie among the entries. The walk passes through them
// without reporting them.
bool UnitsEnum::_IsEntry(int handle) {
    DescNode* node = m_registry.NodeFromVarHandle(handle);
    return node && (IsSelectionId(node->GetId()) || IsInstanceId(node->GetId()));
}

int UnitsEnum::_FirstEntry() {
    DescNode* start = m_registry.GetRegNode(m_RegAddr);
    if (!start) return 0;
    int handle = m_registry.GetVarHandle(start);
    // Steps before it tests, so the start node itself is not taken for an entry.
    do handle = _Step(handle, true);
    while (handle && !_IsEntry(handle));
    return handle;
}

int UnitsEnum::_NextEntry(int handle) {
    do handle = _Step(handle, true);
    while (handle && !_IsEntry(handle));
    return handle;
}

void UnitsEnum::_GetNext(POSITION& position) {
    using namespace units_enum;
    CoRegistry::Guard guard = m_registry.Lock();
    position = PositionOf(_NextEntry(HandleOf(position)));
}

int UnitsEnum::_GetValue(int handle) {
    // Invoke and GetNext already hold the lock when they call this, so the same thread must be
    // able to take it again.
    CoRegistry::Guard guard = m_registry.Lock();
    DescNode* node = m_registry.NodeFromVarHandle(handle);
    if (!node) return 0;
    TqlVariant v;
    int64_t n = 0;
    // The whole 32 bits of the value: selection values are not 16-bit ids.
    if (node->GetAttribute(ATTR_DefaultNum, v) && VariantToInt64(v, n)) return static_cast<int>(static_cast<uint32_t>(n));
    // An entry without a usable default number is valued by its node id.
    return node->GetId();
}

std::string UnitsEnum::_GetEnumName(int handle, int flags) {
    CoRegistry::Guard guard = m_registry.Lock();
    DescNode* node = m_registry.NodeFromVarHandle(handle);
    if (!node) return std::string();
    TqlVariant v;
    // Falls back to the user name when the node has no title.
    if (flags && node->GetAttribute(ATTR_Title, v)) return v.GetText();
    std::string name;
    node->GetUserName(name);
    return name;
}

bool UnitsEnum::_GetSupportBitmap(int handle, uint32_t& bitmap) {
    CoRegistry::Guard guard = m_registry.Lock();
    DescNode* node = m_registry.NodeFromVarHandle(handle);
    DescNode* child = node ? node->FindChild(0x202D) : nullptr;  // cvxDriveSupportBitmap
    TqlVariant v;
    int64_t n = 0;
    // Leaves bitmap unchanged on false, whether the child is missing or its value is not a number.
    if (!child || !child->GetAttribute(ATTR_cvxValue, v) || !VariantToInt64(v, n)) return false;
    bitmap = static_cast<uint32_t>(n);
    return true;
}

bool UnitsEnum::_Offers(int) { return true; }

bool UnitsEnum::IsModuleType(int type) {
    return (type >= REG_KOR3 && type <= REG_KOR4PB) || type == REG_KOR3EIP || type == REG_KOR4EIP;
}

bool UnitsEnum::ChoosesByDriveType(int type) { return IsModuleType(type) || type == REG_OVM || type == REG_KOR2OVD; }

bool UnitsEnum::_OffersForDrive(int handle) {
    uint32_t bitmap = 0;
    // With mask 4 an entry of bitmap 5 is offered and one of bitmap 2 is not. Mask 0 leaves just
    // the entries without a bitmap.
    return !_GetSupportBitmap(handle, bitmap) || (bitmap & m_driveSupportMask) != 0;
}

bool UnitsEnum::_ListOffers(int value) {
    POSITION position = nullptr;
    if (FAILED(GetHeadPosition(position))) return true;
    while (position) {
        int entry = 0;
        std::string name;
        const HRESULT hr = GetNext(position, entry, name, 0);
        // The value is compared before the result is looked at, because GetNext returns E_FAIL
        // along with the last entry.
        if (entry == value) return true;
        if (FAILED(hr)) break;
    }
    return false;
}

HRESULT UnitsEnum::GetHeadPosition(POSITION& position) {
    using namespace units_enum;
    CoRegistry::Guard guard = m_registry.Lock();
    int handle = _FirstEntry();
    while (handle && !_Offers(handle)) handle = _NextEntry(handle);
    position = PositionOf(handle);
    return handle ? S_OK : E_FAIL;
}

HRESULT UnitsEnum::GetNext(POSITION& position, int& value, std::string& name, int flags) {
    using namespace units_enum;
    CoRegistry::Guard guard = m_registry.Lock();
    const int handle = HandleOf(position);
    // The position comes from the caller, so its node is checked again before use.
    if (!_IsEntry(handle)) {
        position = nullptr;
        return E_FAIL;
    }
    value = _GetValue(handle);
    name = TrimRight(_GetEnumName(handle, flags));
    int next = _NextEntry(handle);
    while (next && !_Offers(next)) next = _NextEntry(next);
    position = PositionOf(next);
    // E_FAIL here still comes with a filled value and name; a caller that drops them on failure
    // loses the last entry.
    return next ? S_OK : E_FAIL;
}

HRESULT UnitsEnum::FormatValue(int value, std::string& text, int flags, int) {
    CoRegistry::Guard guard = m_registry.Lock();
    // The map is empty until Invoke has run, so before that every value fails.
    auto it = m_valueMap.find(value);
    if (it == m_valueMap.end()) return E_FAIL;
    text = _GetEnumName(it->second, flags);
    return S_OK;
}

int UnitsEnum::_InvokeWithBaseTrace() {
    // The qualified call is needed: derived Invoke methods call this helper, and a virtual call
    // would come straight back here.
    const int result = UnitsEnum::Invoke();
    if (_EnterInvoke()) return 0;
    _ExitInvoke();
    return result;
}

void UnitsEnum::_ShowValidationBox(const char* text) { plat::PostMessageBox({text, std::string(), MB_OK, 0}); }
