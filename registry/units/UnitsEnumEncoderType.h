// The Xol4 encoder-type list: quadrature with commutation outputs always,
// the incremental and absolute kinds from module interface revision 21.
#pragma once
#include "registry/units/UnitsEnum.h"

class UnitsEnumEncoderType : public UnitsEnum {
    CALDX_DECLARE_DYNAMIC(UnitsEnumEncoderType)
public:
    explicit UnitsEnumEncoderType(CoRegistry& registry);
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

protected:
    bool _Offers(int handle) override;
};
