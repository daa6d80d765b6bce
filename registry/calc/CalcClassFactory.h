// Which calculation or units object a support-class id makes, where it
// queues for its first run, for which registry categories it exists and
// whether its key carries the instance. The classes themselves register
// their makers here; an id without a maker makes no object.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "corelib/KorBaseCalculationObject.h"
#include "registry/RegistryIds.h"

class CoRegistry;

class CalcClassFactory {
public:
    enum Condition : int { ANY_CATEGORY = 0, NOT_CATEGORY_2 = 1, ONLY_CATEGORY_2 = 2 };
    struct ClassInfo {
        int id;
        const char* className;  // null: the id makes no object
        bool queueAtHead;       // units objects run before calculation objects
        Condition condition;
        bool instanceKey;       // the key carries the node's instance id in bits 16-31
    };
    // Makes the object of a class for a node address.
    using Maker = std::function<std::unique_ptr<KorBaseCalculationObject>(CoRegistry& registry,
                                                                          const RegistryIdType* address)>;

    static constexpr int kFirstClassId = 1;
    static constexpr int kLastClassId = 71;

    // The factory that the registries use unless they are given another.
    static CalcClassFactory& Default();

    // The row of a class id, or null outside 1-71.
    static const ClassInfo* Find(int classId);
    // True when the class exists for a registry category.
    static bool HoldsFor(const ClassInfo& info, int category);

    void Register(int classId, Maker maker);
    // The object, or null when the id has no class or no maker.
    std::unique_ptr<KorBaseCalculationObject> Make(int classId, CoRegistry& registry,
                                                   const RegistryIdType* address) const;

private:
    std::map<int, Maker> m_makers;
};
