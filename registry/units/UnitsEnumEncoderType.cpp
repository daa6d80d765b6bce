/*
 * Narrows a selection list by module interface revision; Invoke only rebuilds the value map, and
 * the filter acts whenever the list is walked.
 */
#include "registry/units/UnitsEnumEncoderType.h"

#include "registry/CoRegistry.h"

const CRuntimeClass UnitsEnumEncoderType::classUnitsEnumEncoderType = {"UnitsEnumEncoderType", 0xFFFF, nullptr,
                                                                       &UnitsEnum::classUnitsEnum};
namespace {
namespace units_enum_encoder_type {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumEncoderType)), true);
}  // namespace units_enum_encoder_type
}

UnitsEnumEncoderType::UnitsEnumEncoderType(CoRegistry& registry) : UnitsEnum(registry) {
    m_strClassName = "UnitsEnumEncoderType";
}

int UnitsEnumEncoderType::Invoke() { return _InvokeWithBaseTrace(); }

HRESULT UnitsEnumEncoderType::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

bool UnitsEnumEncoderType::_Offers(int handle) {
    const int value = _GetValue(handle);
    // Value 3 needs no revision. Value 7 is offered at revision 21 but not at 20, and value 5 at
    // neither.
    if (value == 3) return true;
    return (value == 0 || (value >= 6 && value <= 11)) && _InterfaceRev() >= 21;
}
