// The source list of a register-mapped drive's analog output: every source
// of its list, except that the sources meant for the factory are offered
// only at the system user level.
#pragma once
#include "registry/units/UnitsEnum.h"

class CalcQdAnalOutSelect : public UnitsEnum {
public:
    explicit CalcQdAnalOutSelect(CoRegistry& registry);

protected:
    bool _Offers(int handle) override;
};
