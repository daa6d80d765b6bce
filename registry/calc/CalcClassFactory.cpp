/*
 * Joins two sources by class id: the fixed rows of CalcClassTable.inc and the makers registered at
 * run time. Make needs a class name in the first and a maker in the second, and returns null
 * otherwise. It does not look at the category, which HoldsFor answers separately.
 */
#include "registry/calc/CalcClassFactory.h"

#include "registry/RegistryTypes.h"

namespace {
namespace calc_class_factory {

constexpr CalcClassFactory::ClassInfo kClasses[] = {
#include "registry/calc/CalcClassTable.inc"
};
// Checks the number of rows but not their order: Find takes the row of id n from index n - 1.
static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == CalcClassFactory::kLastClassId);

}  // namespace calc_class_factory
}  // namespace

CalcClassFactory& CalcClassFactory::Default() {
    // Built on first use, so the classes can register during static initialization in whatever
    // order their files are initialized.
    static CalcClassFactory factory;
    return factory;
}

const CalcClassFactory::ClassInfo* CalcClassFactory::Find(int classId) {
    using namespace calc_class_factory;
    if (classId < kFirstClassId || classId > kLastClassId) return nullptr;
    return &kClasses[classId - 1];
}

bool CalcClassFactory::HoldsFor(const ClassInfo& info, int category) {
    switch (info.condition) {
    case NOT_CATEGORY_2: return category != REGCAT_XOL4;
    case ONLY_CATEGORY_2: return category == REGCAT_XOL4;
    default: return true;
    }
}

// A second maker for the same id replaces the first.
void CalcClassFactory::Register(int classId, Maker maker) { m_makers[classId] = std::move(maker); }

std::unique_ptr<KorBaseCalculationObject> CalcClassFactory::Make(int classId, CoRegistry& registry,
                                                                 const RegistryIdType* address) const {
    const ClassInfo* info = Find(classId);
    if (!info || !info->className) return nullptr;
    auto it = m_makers.find(classId);
    if (it == m_makers.end()) return nullptr;
    return it->second(registry, address);
}
