#include "registry/units/UnitsMasterDistPerSecond.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsMasterDistPerSecond, UnitsBase, 0xFFFF)

namespace {
namespace units_master_dist_per_second {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x5138),  // cvxUnits.UnitsMasterDistPerSecond
    Row(1, true, 0x5026, 0x2001),    // MasterDistUnits.Name
    Row(2, true, 0x5026, 0x2018),    // MasterDistUnits.Decimal
    End(),
};
}  // namespace units_master_dist_per_second
}  // namespace

UnitsMasterDistPerSecond::UnitsMasterDistPerSecond() { m_strClassName = "UnitsMasterDistPerSecond"; }

HRESULT UnitsMasterDistPerSecond::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// No limits are written: the units item keeps those of the description.
int UnitsMasterDistPerSecond::Invoke() { return _InvokeNameAndDecimals(units_master_dist_per_second::kTable, "/s"); }
