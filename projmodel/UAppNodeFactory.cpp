/*
 * Keeps one map from class name to maker for the whole process and creates nodes through it. The
 * map and its mutex are statics inside functions, so they are constructed on first use, even
 * during static initialisation. Register and Find hold the lock while they touch the map.
 */
#include "projmodel/UAppNodeFactory.h"

#include <map>
#include <mutex>

namespace {
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::map<std::string, UAppNodeFactory::Maker>& Makers() {
    static std::map<std::string, UAppNodeFactory::Maker> makers;
    return makers;
}
}  // namespace

void UAppNodeFactory::Register(const std::string& className, Maker maker) {
    std::lock_guard<std::mutex> guard(Lock());
    if (maker) Makers()[className] = std::move(maker);
    else Makers().erase(className);
}

bool UAppNodeFactory::IsRegistered(const std::string& className) { return static_cast<bool>(Find(className)); }

UAppNodeFactory::Maker UAppNodeFactory::Find(const std::string& className) {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Makers().find(className);
    return it == Makers().end() ? Maker() : it->second;
}

UAppNodeBase* UAppNodeFactory::Create(const std::string& className, CUApp* uapp, CSoftView* view,
                                      HINSTANCE resources) {
    // The maker is a copy and runs after Find has released the lock, so it can call Create itself
    // without a deadlock.
    Maker maker = Find(className);
    return maker ? maker(uapp, view, resources) : nullptr;
}

// m_name is declared before m_previous and so is set first, which Find(m_name) relies on.
UAppNodeFactory::Scoped::Scoped(std::string className, Maker maker)
    : m_name(std::move(className)), m_previous(Find(m_name)) {
    Register(m_name, std::move(maker));
}

// An empty previous maker removes the entry. Nested guards for one name must end in reverse order.
UAppNodeFactory::Scoped::~Scoped() { Register(m_name, std::move(m_previous)); }
