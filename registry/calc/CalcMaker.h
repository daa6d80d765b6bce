// Registration of a calculation class with the default factory: each class
// registers itself from its own source file, under its support-class id.
#pragma once
#include <memory>

#include "registry/calc/CalcClassFactory.h"

template <class T>
bool RegisterCalcClass(int classId) {
    CalcClassFactory::Default().Register(
        classId, [](CoRegistry&, const RegistryIdType*) -> std::unique_ptr<KorBaseCalculationObject> {
            return std::make_unique<T>();
        });
    return true;
}
