// The item list of one dialog template of a resource module, in template
// order: identifier, class, text and style of each item. Reads both the
// classic and the extended template layout; creates no windows.
#pragma once
#include "viewkit/BaseDlgItem.h"
#include "viewkit/ViewkitTypes.h"

#include <vector>

class DecodeDlgResource {
public:
    DecodeDlgResource() = default;
    virtual ~DecodeDlgResource() = default;

    void SetModule(HINSTANCE module) { m_module = module; }
    HINSTANCE GetModule() const { return m_module; }
    // Finds dialog id in the module and decodes it.
    BOOL LoadDialog(WORD id);
    // Decodes a loaded dialog resource. A null resource, or one that is not a
    // well-formed template, shows the "Global lock failed" box, leaves the list
    // empty and answers FALSE.
    BOOL DecodeResource(const std::vector<BYTE>* resource);
    // Empties the list without a box (a page that has no template).
    void Clear() {
        m_items.clear();
        m_count = 0;
    }
    WORD GetCount() const { return m_count; }
    // index must be below GetCount().
    const BaseDlgItem& GetItem(WORD index) const { return m_items.at(index); }

private:
    std::vector<BaseDlgItem> m_items;
    WORD m_count = 0;
    HINSTANCE m_module = nullptr;
};
