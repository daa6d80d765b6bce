#include "registry/units/UnitsEnumEncoderCommBaud.h"

const CRuntimeClass UnitsEnumEncoderCommBaud::classUnitsEnumEncoderCommBaud = {
    "UnitsEnumEncoderCommBaud", 0xFFFF, nullptr, &UnitsEnum::classUnitsEnum};
namespace {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumEncoderCommBaud)), true);
}

UnitsEnumEncoderCommBaud::UnitsEnumEncoderCommBaud(CoRegistry& registry) : UnitsEnum(registry) {
    m_strClassName = "UnitsEnumEncoderCommBaud";
}

int UnitsEnumEncoderCommBaud::Invoke() { return _InvokeWithBaseTrace(); }

HRESULT UnitsEnumEncoderCommBaud::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}
