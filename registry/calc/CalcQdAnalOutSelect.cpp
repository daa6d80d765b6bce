/*
 * Filters the entries that UnitsEnum would offer, taking both the set of factory sources and the
 * level test from CalcQdAnalogOut so that the rule is kept in one place.
 */
#include "registry/calc/CalcQdAnalOutSelect.h"

#include "registry/calc/CalcQdAnalogOut.h"
#include "registry/CoRegistry.h"

namespace {
namespace calc_qd_anal_out_select {
const bool kRegistered = (CalcClassFactory::Default().Register(
                              58,
                              [](CoRegistry& registry, const RegistryIdType*) -> std::unique_ptr<KorBaseCalculationObject> {
                                  // RegisterCalcClass builds its object without arguments, so this
                                  // class, whose constructor needs the registry, registers its own
                                  // factory function.
                                  return std::make_unique<CalcQdAnalOutSelect>(registry);
                              }),
                          true);
}  // namespace calc_qd_anal_out_select
}  // namespace

// The runtime class stays that of UnitsEnum.
CalcQdAnalOutSelect::CalcQdAnalOutSelect(CoRegistry& registry) : UnitsEnum(registry) {
    m_strClassName = "CalcQdAnalOutSelect";
}

bool CalcQdAnalOutSelect::_Offers(int handle) {
    if (!UnitsEnum::_Offers(handle)) return false;
    return !CalcQdAnalogOut::IsFactorySource(_GetValue(handle)) || CalcQdAnalogOut::FactorySourcesAllowed();
}
