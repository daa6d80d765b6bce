/*
 * Applies the Decimal setting of one user variable to that variable's value. Each object is tied
 * to its variable by the second id of its own address, which Invoke puts into both the publisher
 * row and the address of the value.
 */
#include "registry/calc/CalcUserVariableInstance.h"

#include "registry/calc/CalcDecimalPlaces.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/RegistryIds.h"

CALDX_IMPLEMENT_SERIAL(CalcUserVariableInstance, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_user_variable_instance {
const bool kRegistered = RegisterCalcClass<CalcUserVariableInstance>(26);
using namespace calc_rid;
}  // namespace calc_user_variable_instance
}  // namespace

CalcUserVariableInstance::CalcUserVariableInstance() {
    using namespace calc_rid;
    m_strClassName = "CalcUserVariableInstance";
    m_table = {
        {0, 1, 0, 9, 32000, 0x3FF, {UserVariables, UserVariablesInstance, Decimal, 0, 0}},
        {-1, 0, 0, 0, 0, 0, {}},
    };
}

HRESULT CalcUserVariableInstance::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcUserVariableInstance::Invoke() {
    using namespace calc_rid;
    if (_EnterInvoke()) return 0;
    // Has to come before _AquirePublishers, or the row would still hold the general
    // UserVariablesInstance id from the constructor.
    m_table[0].address[1] = m_RegAddr[1];  // this object's variable instance
    if (m_apDataPublishers.empty()) _AquirePublishers(m_table.data());
    int decimals = 0;
    _Read(0, decimals, ATTR_cvxValue);
    if (m_pIRegistry && m_apDataPublishers[0]) {
        // The same instance id as in row 0, so that the setting and the value belong to one
        // variable.
        const RegistryIdType value[5] = {UserVariables, m_RegAddr[1], RID_Value, 0, 0};
        CalcDecimalPlaces::Apply(*m_pIRegistry, value, decimals, false);
    }
    _ExitInvoke();
    return 1;
}
