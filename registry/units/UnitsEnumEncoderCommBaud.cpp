/*
 * Runs the plain selection list for encoder baud rates, with no filter and no values of its own to
 * read or write.
 */
#include "registry/units/UnitsEnumEncoderCommBaud.h"

const CRuntimeClass UnitsEnumEncoderCommBaud::classUnitsEnumEncoderCommBaud = {
    "UnitsEnumEncoderCommBaud", 0xFFFF, nullptr, &UnitsEnum::classUnitsEnum};
namespace {
namespace units_enum_encoder_comm_baud {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumEncoderCommBaud)), true);
}  // namespace units_enum_encoder_comm_baud
}

UnitsEnumEncoderCommBaud::UnitsEnumEncoderCommBaud(CoRegistry& registry) : UnitsEnum(registry) {
    m_strClassName = "UnitsEnumEncoderCommBaud";
}

int UnitsEnumEncoderCommBaud::Invoke() { return _InvokeWithBaseTrace(); }

// Any change rebuilds the value map; S_OK is returned even if the run was refused as re-entered.
HRESULT UnitsEnumEncoderCommBaud::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}
