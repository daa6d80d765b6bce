/*
 * Finds the record of a dialog control through a map of pointers into two static tables.
 * InitializeMap must run first, as the getters see only what it entered. GetItem does the search,
 * and the other getters build on it and turn a missing record into null or 0.
 */
#include "projmodel/ZentarViewkitLookup.h"

namespace caldx_lookup_data {
extern const SvcDbItemStruct kTable0[];
extern const size_t kTable0Size;
extern const SvcDbItemStruct kTable1[];
extern const size_t kTable1Size;
}  // namespace caldx_lookup_data

std::span<const SvcDbItemStruct> ZentarViewkitLookup::Table(int table) {
    using namespace caldx_lookup_data;
    switch (table) {
    case 0: return {kTable0, kTable0Size};
    case 1: return {kTable1, kTable1Size};
    default: return {};
    }
}

int ZentarViewkitLookup::InitializeMap(int table) {
    if (table != 0 && table != 1) return 0;
    // The map isn't cleared beforehand, so a second call adds to it. It holds addresses of the
    // table's records, not copies.
    for (const SvcDbItemStruct& r : Table(table)) m_map[r.controlId] = &r;
    return 1;
}

const SvcDbItemStruct* ZentarViewkitLookup::GetItem(UINT id) const {
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : it->second;
}

const RegistryIdType* ZentarViewkitLookup::GetRegistryAddress(UINT id) const {
    const SvcDbItemStruct* r = GetItem(id);
    return r ? r->address : nullptr;
}

AttributeIdEnum ZentarViewkitLookup::GetAttributeType(UINT id) const {
    const SvcDbItemStruct* r = GetItem(id);
    return r ? r->attribute : static_cast<AttributeIdEnum>(0);
}

int ZentarViewkitLookup::DoesControlExist(UINT id) const {
    return GetItem(id) ? 1 : 0;
}
