// The line-voltage list: offers the voltages that the selected drive type
// supports (by the support bitmaps of the entries), corrects a line voltage
// that the drive no longer supports and keeps its default in step.
#pragma once
#include "registry/units/UnitsEnum.h"

class UnitsEnumLineVolts : public UnitsEnum {
    CALDX_DECLARE_DYNAMIC(UnitsEnumLineVolts)
public:
    explicit UnitsEnumLineVolts(CoRegistry& registry);
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

protected:
    bool _Offers(int handle) override;
};
