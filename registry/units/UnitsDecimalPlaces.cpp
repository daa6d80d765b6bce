/*
 * Lists the decimal-place counts between two bounds without storing them. Invoke reads the bounds,
 * GetHeadPosition encodes the lower one as a position, and GetNext decodes a position, formats its
 * count through FormatValue and steps on. The bounds should be read before the list is walked.
 */
#include "registry/units/UnitsDecimalPlaces.h"

#include "corelib/COleException.h"
#include "registry/RegistryIds.h"

CALDX_IMPLEMENT_SERIAL(UnitsDecimalPlaces, UnitsBase, 0xFFFF)

namespace {
namespace units_decimal_places {
// The mark keeps the position of count 0 apart from null, which means the end of the list.
constexpr uintptr_t kPositionMark = 0xFFFF0000u;

// Leaves bound as it was when the attribute can't be read, is empty or doesn't convert to a
// number.
void ReadBound(IRegistry* registry, const RegistryIdType* address, AttributeIdEnum id, int& bound) {
    TqlVariant v;
    if (FAILED(registry->GetAttribute(address, id, v)) || v.vt == VT_EMPTY) return;
    try {
        bound = static_cast<int>(v);
    } catch (const COleException&) {
    }
}
}  // namespace units_decimal_places
}  // namespace

UnitsDecimalPlaces::UnitsDecimalPlaces() : UnitsDecimalPlaces(0x5136) { m_strClassName = "UnitsDecimalPlaces"; }

UnitsDecimalPlaces::UnitsDecimalPlaces(RegistryIdType item) : m_item(item) {}

int UnitsDecimalPlaces::Invoke() {
    using namespace units_decimal_places;
    if (_EnterInvoke()) return 0;
    if (m_pIRegistry) {
        const RegistryIdType address[5] = {RID_cvxUnits, m_item, 0, 0, 0};
        ReadBound(m_pIRegistry, address, ATTR_Min, m_nMin);
        ReadBound(m_pIRegistry, address, ATTR_Max, m_nMax);
    }
    _ExitInvoke();
    return 1;
}

HRESULT UnitsDecimalPlaces::FormatValue(int count, std::string& text, int flags, int) {
    if (count < m_nMin || count > m_nMax) {
        text = "BadValue(" + std::to_string(count) + ")";
        return E_FAIL;
    }
    // Count 3 gives "0.000" with flags and "3" without; count 0 with flags gives "0.".
    text = flags ? "0." + std::string(static_cast<size_t>(count > 0 ? count : 0), '0') : std::to_string(count);
    return S_OK;
}

HRESULT UnitsDecimalPlaces::GetHeadPosition(POSITION& position) {
    using namespace units_decimal_places;
    position = reinterpret_cast<POSITION>(kPositionMark | (static_cast<uint32_t>(m_nMin) & 0xFFFF));
    return S_OK;
}

HRESULT UnitsDecimalPlaces::GetNext(POSITION& position, int& value, std::string& name, int flags) {
    using namespace units_decimal_places;
    const uintptr_t at = reinterpret_cast<uintptr_t>(position);
    if (at < kPositionMark || at > 0xFFFFFFFFu) return E_INVALIDARG;
    value = static_cast<int>(at & 0xFFFF);
    const HRESULT result = FormatValue(value, name, flags, -1);
    // With bounds 2 and 4 the positions are 0xFFFF0002, 0xFFFF0003, 0xFFFF0004, then null. A
    // failed format leaves the position where it was.
    if (SUCCEEDED(result)) position = value < m_nMax ? reinterpret_cast<POSITION>(at + 1) : nullptr;
    return result;
}
