#include "platform/ChildId.h"

#include <mutex>
#include <set>

namespace {

// Above the ids of dialog templates and the framework's command ids.
constexpr UINT kFirstChildId = 0xE800;
constexpr UINT kLastChildId = 0xEFFF;

std::mutex g_lock;
std::set<UINT> g_inUse;

}  // namespace

UINT GetChildID() {
    std::lock_guard<std::mutex> guard(g_lock);
    for (UINT id = kFirstChildId; id <= kLastChildId; ++id)
        if (g_inUse.insert(id).second) return id;
    return 0;
}

void ReleaseChildID(UINT id) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_inUse.erase(id);
}
