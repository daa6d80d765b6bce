// The list of decimal-place counts that a "Decimal Places" parameter
// offers, shown as patterns such as 0.000. The bounds are Min and Max of
// the units item. A position is 0xFFFF0000 joined with the count.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsDecimalPlaces : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsDecimalPlaces)
public:
    UnitsDecimalPlaces();
    // Reads the bounds of the units item; writes nothing.
    int Invoke() override;
    // "0." and count zeros with nonzero flags, else the count; out of the
    // bounds "BadValue(count)" and E_FAIL.
    HRESULT FormatValue(int count, std::string& text, int flags, int digits) override;
    HRESULT GetHeadPosition(POSITION& position) override;
    HRESULT GetNext(POSITION& position, int& value, std::string& name, int flags) override;

protected:
    // The units item whose bounds the list has.
    explicit UnitsDecimalPlaces(RegistryIdType item);

private:
    RegistryIdType m_item;
};
