// The flash registers of one device: the descriptors that exist for its
// programming revision and device type, and the table that turns its flash
// status codes into request statuses.
#pragma once
#include "commhub/FshItem.h"
#include "commhub/ProtocolDataItem.h"

#include <list>
#include <memory>
#include <vector>

class FlashDictionary : public CObject {
    CALDX_DECLARE_DYNAMIC(FlashDictionary)

public:
    FlashDictionary() = default;
    // FALSE (and nothing loaded) when no status table covers the revision.
    BOOL Load(WORD programmingRevision, WORD deviceType);
    BOOL SetFshItemSize(int16_t key, int32_t count);
    // A copy of the key's location; null when the key is not loaded.
    std::unique_ptr<ProtocolDataItem> GetItemProtoData(int16_t key) const;
    // The loaded item with that key; null when there is none.
    FshItem* GetFshItem(int16_t key);
    BOOL GetAddressRange(int16_t key, int32_t& start, int32_t& count) const;
    // The request status of a flash status code; 22 when not listed.
    int32_t GetErrorCode(DWORD code) const;

    WORD GetRevision() const { return m_nRevision; }
    WORD GetDeviceType() const { return m_nDeviceType; }
    size_t GetCount() const { return m_items.size(); }
    const std::list<std::unique_ptr<FshItem>>& GetItems() const { return m_items; }

private:
    BOOL SetEnums(WORD programmingRevision);
    const FshItem* Find(int16_t key) const;

    std::list<std::unique_ptr<FshItem>> m_items;
    WORD m_nRevision = 0;
    WORD m_nDeviceType = 0;
    std::vector<DWORD> m_codes;
    std::vector<DWORD> m_statuses;
};
