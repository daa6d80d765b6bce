/*
 * Keeps one table that names records by number, so that a 32-bit attribute can stand for a
 * pointer. Records the caller keeps are stored as bare pointers, while handed-over ones are also
 * owned by a second map until Take moves them out. Either kind stays findable until Unregister,
 * which must come before the record is destroyed, or Find returns a dangling pointer.
 */
#include "viewkit/tagTreeControl.h"

#include <map>

namespace {

// Used on the GUI thread only, like the trees that read it.
struct Table {
    std::map<DWORD, tagTreeControl*> records;
    std::map<DWORD, std::unique_ptr<tagTreeControl>> handedOver;
    DWORD next = 1;
    DWORD Add(tagTreeControl* r) {
        DWORD key = next++;
        // Key 0 is skipped on wrap-around because Register returns it for a null record.
        if (next == 0) next = 1;
        records[key] = r;
        return key;
    }
};

Table& TheTable() {
    static Table t;
    return t;
}

}  // namespace

DWORD tagTreeControl::Register(tagTreeControl& record) { return TheTable().Add(&record); }

DWORD tagTreeControl::Register(std::unique_ptr<tagTreeControl> record) {
    if (!record) return 0;
    DWORD key = TheTable().Add(record.get());
    TheTable().handedOver[key] = std::move(record);
    return key;
}

void tagTreeControl::Unregister(DWORD key) {
    TheTable().records.erase(key);
    TheTable().handedOver.erase(key);
}

tagTreeControl* tagTreeControl::Find(DWORD key) {
    auto it = TheTable().records.find(key);
    return it == TheTable().records.end() ? nullptr : it->second;
}

std::unique_ptr<tagTreeControl> tagTreeControl::Take(DWORD key) {
    auto it = TheTable().handedOver.find(key);
    if (it == TheTable().handedOver.end()) return nullptr;
    std::unique_ptr<tagTreeControl> r = std::move(it->second);
    TheTable().handedOver.erase(it);
    return r;  // still found by its key until its new owner unregisters it
}
