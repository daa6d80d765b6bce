/*
 * Picks from a descriptor table the flash registers that fit one programming revision and device
 * type, and answers lookups by key from them. Load fills the item list, then SetEnums fills two
 * parallel vectors in which index i pairs a device code with its request status. The key lookups
 * go through Find, so before the first Load they find nothing.
 */
#include "commhub/FlashDictionary.h"

#include "commhub/CommCodes.h"
#include "datacell/UInt16.h"

#include <iterator>

CALDX_IMPLEMENT_DYNAMIC(FlashDictionary, CObject)

namespace {

struct StatusSet {
    WORD lowestRevision, highestRevision;
    size_t count;  // pairs listed
    struct {
        DWORD code, status;
    } pairs[8];
};

constexpr StatusSet kStatusSets[] = {
#include "commhub/data/FlashStatusCodes.inc"
};

}  // namespace

BOOL FlashDictionary::Load(WORD programmingRevision, WORD deviceType) {
    // Loading the same pair again keeps the items, and with them a size set through
    // SetFshItemSize; another pair rebuilds the list and loses it.
    if (programmingRevision != m_nRevision || deviceType != m_nDeviceType || m_items.empty()) {
        m_items.clear();
        for (const auto& d : FlashRegisterTable()) {
            if (programmingRevision < d.lowestRevision || programmingRevision > d.highestRevision) continue;
            if (!IsTypeMatch(&d, deviceType)) continue;
            m_items.push_back(std::make_unique<FshItem>(d));
        }
    }
    if (SetEnums(programmingRevision)) {
        m_nRevision = programmingRevision;
        m_nDeviceType = deviceType;
        return TRUE;
    }
    m_nRevision = 0;
    m_nDeviceType = 0;
    return FALSE;
}

BOOL FlashDictionary::SetEnums(WORD programmingRevision) {
    m_codes.clear();
    m_statuses.clear();
    for (const auto& set : kStatusSets) {
        // Both ends belong to the range, and the first set that covers the revision wins.
        if (programmingRevision < set.lowestRevision || programmingRevision > set.highestRevision) continue;
        for (size_t i = 0; i < set.count && i < std::size(set.pairs); ++i) {
            m_codes.push_back(set.pairs[i].code);
            m_statuses.push_back(set.pairs[i].status);
        }
        return TRUE;
    }
    return FALSE;
}

const FshItem* FlashDictionary::Find(int16_t key) const {
    // Ids are narrowed to 16 bits before the comparison, and the first match wins.
    for (const auto& item : m_items)
        if (static_cast<int16_t>(item->GetId()) == key) return item.get();
    return nullptr;
}

FshItem* FlashDictionary::GetFshItem(int16_t key) { return const_cast<FshItem*>(Find(key)); }

BOOL FlashDictionary::SetFshItemSize(int16_t key, int32_t count) {
    FshItem* item = GetFshItem(key);
    if (!item) return FALSE;
    item->SetCount(count);
    item->SetProtocolRange(count);
    item->SetAtom(std::make_unique<UInt16>(count, nullptr));
    return TRUE;
}

// The caller owns a clone, which stays valid when a later Load clears m_items.
std::unique_ptr<ProtocolDataItem> FlashDictionary::GetItemProtoData(int16_t key) const {
    const FshItem* item = Find(key);
    if (!item || !item->GetPDI()) return nullptr;
    return CloneItem<ProtocolDataItem>(*item->GetPDI());
}

// On FALSE start and count keep the caller's values.
BOOL FlashDictionary::GetAddressRange(int16_t key, int32_t& start, int32_t& count) const {
    const FshItem* item = Find(key);
    if (!item || !item->GetPDI()) return FALSE;
    start = item->GetPDI()->m_nStartRegister;
    count = item->GetPDI()->m_nCount;
    return TRUE;
}

int32_t FlashDictionary::GetErrorCode(DWORD code) const {
    for (size_t i = 0; i < m_codes.size(); ++i)
        if (m_codes[i] == code) return static_cast<int32_t>(m_statuses[i]);
    return ER_FSH_UNKNOWN;
}
