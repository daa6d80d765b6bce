/*
 * Hands out the lowest free id from 0x7000 to 0x7FFF, 4096 in all, under a lock; a released id may
 * be reused by the next call.
 */
#include "platform/gui/childid.h"

#include <mutex>
#include <set>

namespace {
constexpr UINT kFirst = 0x7000;
constexpr UINT kLast = 0x7FFF;
std::mutex g_lock;
std::set<UINT> g_used;
}  // namespace

UINT GetChildID() {
    std::lock_guard<std::mutex> lk(g_lock);
    for (UINT id = kFirst; id <= kLast; ++id)
        if (g_used.insert(id).second) return id;
    return 0;
}

void ReleaseChildID(UINT id) {
    std::lock_guard<std::mutex> lk(g_lock);
    g_used.erase(id);
}
