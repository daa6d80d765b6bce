/*
 * Gives a calculation-object factory one maker per units support-class id, so that a class can be
 * picked by number. Register puts the makers in, and a constant initialised at load time runs it
 * on the default factory. A maker gets the registry and an item address and returns a new object
 * that the caller owns. Two templates build the makers, one for classes with a default constructor
 * and one for classes that take the registry; id 11 has a maker of its own because it also needs
 * the address.
 */
#include "registry/units/UnitsClassTable.h"

#include "registry/CoRegistry.h"
#include "registry/units/UnitsAcceleration.h"
#include "registry/units/UnitsAnalogIn.h"
#include "registry/units/UnitsEnumEncoderCommBaud.h"
#include "registry/units/UnitsEnumEncoderType.h"
#include "registry/units/UnitsEnumFilterSamples.h"
#include "registry/units/UnitsEnumLineVolts.h"
#include "registry/units/UnitsEnumMotor.h"
#include "registry/units/UnitsEnumPwm.h"
#include "registry/units/UnitsEnumVectorMotor.h"
#include "registry/units/UnitsDecimalPlaces.h"
#include "registry/units/UnitsDistance.h"
#include "registry/units/UnitsKorAcceleration.h"
#include "registry/units/UnitsKorDistance.h"
#include "registry/units/UnitsKorVelocity.h"
#include "registry/units/UnitsMasterAccel.h"
#include "registry/units/UnitsMasterDist.h"
#include "registry/units/UnitsMasterDistPerSecond.h"
#include "registry/units/UnitsMasterVel.h"
#include "registry/units/UnitsQdDecimalPlaces.h"
#include "registry/units/UnitsQdEnumMotor.h"
#include "registry/units/UnitsTorque.h"
#include "registry/units/UnitsVelocity.h"

namespace {
namespace units_class_table {
// For classes with a default constructor; the maker ignores both of its arguments.
template <typename T>
CalcClassFactory::Maker Plain() {
    return [](CoRegistry&, const RegistryIdType*) -> std::unique_ptr<KorBaseCalculationObject> {
        return std::make_unique<T>();
    };
}

// The maker passes the registry on by reference. UnitsEnum stores that reference, so the registry
// must outlive the object made.
template <typename T>
CalcClassFactory::Maker OfRegistry() {
    return [](CoRegistry& registry, const RegistryIdType*) -> std::unique_ptr<KorBaseCalculationObject> {
        return std::make_unique<T>(registry);
    };
}

// The comma operator turns the void call into a bool, which lets Register run as this constant's
// initialiser.
const bool g_registered = (UnitsClassTable::Register(CalcClassFactory::Default()), true);
}  // namespace units_class_table
}  // namespace

void UnitsClassTable::Register(CalcClassFactory& factory) {
    using namespace units_class_table;
    factory.Register(1, OfRegistry<UnitsEnum>());
    factory.Register(4, Plain<UnitsDistance>());
    factory.Register(5, Plain<UnitsVelocity>());
    factory.Register(6, Plain<UnitsAcceleration>());
    factory.Register(9, Plain<UnitsTorque>());
    factory.Register(10, Plain<UnitsMasterDist>());
    // A bare UnitsBase is not tied to an item by its class, so the maker binds it to address[1].
    // The address must be non-null and hold at least two ids, which the other makers don't ask
    // for.
    factory.Register(11, [](CoRegistry& registry, const RegistryIdType* address) -> std::unique_ptr<KorBaseCalculationObject> {
        auto units = std::make_unique<UnitsBase>();
        units->SetMyItemsUnitsBase(registry.GetRegistryInterface(), address[1]);
        return units;
    });
    factory.Register(13, OfRegistry<UnitsEnumMotor>());
    factory.Register(14, Plain<UnitsMasterVel>());
    factory.Register(15, Plain<UnitsMasterAccel>());
    factory.Register(16, Plain<UnitsDecimalPlaces>());
    factory.Register(19, Plain<UnitsMasterDistPerSecond>());
    factory.Register(30, Plain<UnitsAnalogIn>());
    factory.Register(31, OfRegistry<UnitsEnumLineVolts>());
    factory.Register(32, OfRegistry<UnitsEnumPwm>());
    factory.Register(34, OfRegistry<UnitsEnumFilterSamples>());
    factory.Register(40, OfRegistry<UnitsEnumEncoderType>());
    factory.Register(41, OfRegistry<UnitsEnumEncoderCommBaud>());
    factory.Register(42, OfRegistry<UnitsEnumVectorMotor>());
    factory.Register(48, Plain<UnitsKorAcceleration>());
    factory.Register(49, Plain<UnitsKorVelocity>());
    factory.Register(50, Plain<UnitsKorDistance>());
    factory.Register(56, OfRegistry<UnitsQdEnumMotor>());
    factory.Register(63, Plain<UnitsQdDecimalPlaces>());
}
