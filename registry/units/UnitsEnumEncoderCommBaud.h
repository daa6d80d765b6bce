// The encoder-communication baud-rate list (all its entries).
#pragma once
#include "registry/units/UnitsEnum.h"

class UnitsEnumEncoderCommBaud : public UnitsEnum {
    CALDX_DECLARE_DYNAMIC(UnitsEnumEncoderCommBaud)
public:
    // UnitsEnum keeps the registry by reference, so the registry must outlive this list; no entry
    // is filtered.
    explicit UnitsEnumEncoderCommBaud(CoRegistry& registry);
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
