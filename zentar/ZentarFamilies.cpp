#include "zentar/ZentarFamilies.h"

#include <map>
#include <mutex>

namespace {
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::map<std::string, ZentarFamilies::SupportedDevsFn>& Table() {
    static std::map<std::string, ZentarFamilies::SupportedDevsFn> t;
    return t;
}
}  // namespace

void ZentarFamilies::RegisterSupportedDevs(const std::string& name, SupportedDevsFn fn) {
    std::lock_guard<std::mutex> g(Lock());
    Table()[name] = fn;
}

ZentarFamilies::SupportedDevsFn ZentarFamilies::FindSupportedDevs(const std::string& name) {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second;
}

void ZentarFamilies::Unregister(const std::string& name) {
    std::lock_guard<std::mutex> g(Lock());
    Table().erase(name);
}
