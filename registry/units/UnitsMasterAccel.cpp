#include "registry/units/UnitsMasterAccel.h"

#include "registry/units/UnitsRows.h"

CALDX_IMPLEMENT_SERIAL(UnitsMasterAccel, UnitsBase, 0xFFFF)

namespace {
namespace units_master_accel {
using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5100, 0x206C),  // cvxUnits.UMasterAcceleration
    Row(1, true, 0x502A, 0x2001),    // MasterAccelUnits.Name
    Row(2, true, 0x502A, 0x2018),    // MasterAccelUnits.Decimal
    End(),
};
}  // namespace units_master_accel
}  // namespace

UnitsMasterAccel::UnitsMasterAccel() { m_strClassName = "UnitsMasterAccel"; }

HRESULT UnitsMasterAccel::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// No limits are written: the units item keeps those of the description.
int UnitsMasterAccel::Invoke() { return _InvokeNameAndDecimals(units_master_accel::kTable, ""); }
