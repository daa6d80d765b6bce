// The switching-frequency list: offers the frequencies that the selected
// drive type supports, resets the frequency when the drive type changes
// class or no longer supports it, and keeps its default in step.
#pragma once
#include "registry/units/UnitsEnum.h"

class UnitsEnumPwm : public UnitsEnum {
    CALDX_DECLARE_DYNAMIC(UnitsEnumPwm)
public:
    explicit UnitsEnumPwm(CoRegistry& registry);
    int Invoke() override;
    // Any change but one of the device-side value re-runs the list.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

protected:
    bool _Offers(int handle) override;
};
