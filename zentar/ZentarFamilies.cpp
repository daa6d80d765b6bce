/*
 * Keeps one process-wide table from a function's name to the function, with each access made under
 * the same mutex.
 */
#include "zentar/ZentarFamilies.h"

#include <map>
#include <mutex>

namespace {
std::mutex& FamiliesLock() {
    static std::mutex m;
    return m;
}
// Built on first use, so a static initialiser in another library can register before this file's
// own statics are set up.
std::map<std::string, ZentarFamilies::SupportedDevsFn>& FamiliesTable() {
    static std::map<std::string, ZentarFamilies::SupportedDevsFn> t;
    return t;
}
}  // namespace

void ZentarFamilies::RegisterSupportedDevs(const std::string& name, SupportedDevsFn fn) {
    std::lock_guard<std::mutex> g(FamiliesLock());
    // Registering a name again replaces its function.
    FamiliesTable()[name] = fn;
}

ZentarFamilies::SupportedDevsFn ZentarFamilies::FindSupportedDevs(const std::string& name) {
    std::lock_guard<std::mutex> g(FamiliesLock());
    auto it = FamiliesTable().find(name);
    return it == FamiliesTable().end() ? nullptr : it->second;
}

void ZentarFamilies::Unregister(const std::string& name) {
    std::lock_guard<std::mutex> g(FamiliesLock());
    FamiliesTable().erase(name);
}
