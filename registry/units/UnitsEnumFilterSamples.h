// The filter-samples list; converts the older velocity-filter bandwidth of
// a project into samples and a filter enable, once.
#pragma once
#include "registry/units/UnitsEnum.h"

class UnitsEnumFilterSamples : public UnitsEnum {
    CALDX_DECLARE_DYNAMIC(UnitsEnumFilterSamples)
public:
    explicit UnitsEnumFilterSamples(CoRegistry& registry);
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
