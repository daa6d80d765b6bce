#include "registry/units/UnitsMasterVel.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsMasterVel, UnitsBase, 0xFFFF)

namespace {
namespace units_master_vel {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x512B),  // cvxUnits.UMasterVelocity
    Row(1, true, 0x5029, 0x2001),    // MasterVelUnits.Name
    Row(2, true, 0x5029, 0x2018),    // MasterVelUnits.Decimal
    End(),
};
}  // namespace units_master_vel
}  // namespace

UnitsMasterVel::UnitsMasterVel() { m_strClassName = "UnitsMasterVel"; }

HRESULT UnitsMasterVel::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// No limits are written: the units item keeps those of the description.
int UnitsMasterVel::Invoke() { return _InvokeNameAndDecimals(units_master_vel::kTable, ""); }
