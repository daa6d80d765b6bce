/*
 * Carries the Decimal setting of item 0x5062 over to the display of that item's value. Invoke
 * reads the setting through publisher 0 and passes it to CalcDecimalPlaces, and an attribute
 * change simply runs Invoke again.
 */
#include "registry/calc/CalcRkMenu.h"

#include "registry/calc/CalcDecimalPlaces.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/RegistryIds.h"

CALDX_IMPLEMENT_SERIAL(CalcRkMenu, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_rk_menu {
const bool kRegistered = RegisterCalcClass<CalcRkMenu>(36);

using namespace calc_rid;
constexpr RegistryIdType kRkMenu = 0x5062;
const CalcPublisherItem kTable[] = {
    {0, 1, 0, 9, 32000, 0x4, {kRkMenu, Decimal, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
}  // namespace calc_rk_menu
}  // namespace

CalcRkMenu::CalcRkMenu() { m_strClassName = "CalcRkMenu"; }

HRESULT CalcRkMenu::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcRkMenu::Invoke() {
    using namespace calc_rk_menu;
    // A nonzero result ends the run at once, so _ExitInvoke is called only for a run that was
    // entered.
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    int decimals = 0;
    _Read(0, decimals, ATTR_cvxValue);
    // Without publisher 0, decimals would still be the initial 0 and not a setting that was read.
    if (m_pIRegistry && m_apDataPublishers[0]) {
        const RegistryIdType value[5] = {kRkMenu, RID_Value, 0, 0, 0};
        CalcDecimalPlaces::Apply(*m_pIRegistry, value, decimals, false);
    }
    _ExitInvoke();
    return 1;
}
