/*
 * Each run picks the source item that suits the current registry type, resolves it to the
 * parameter it points to and writes that parameter's units text, decimals and limits to the
 * scaling units item. It ends by following the parameter's decimals, so that a change there comes
 * in through OnAttributeChange and runs everything again. ReleaseRegistry ends the following.
 */
#include "registry/calc/CalcAlternateMaster.h"

#include "registry/calc/CalcMaker.h"
#include "registry/RegistryTypes.h"

namespace {
namespace calc_alternate_master {
const bool kRegistered = RegisterCalcClass<CalcAlternateMaster>(67);

constexpr RegistryIdType kUnits = 0x5100, kScalingUnits = 0x50B9, kMasterEncoder = 0x5200, kMasterDistUnits = 0x5026;
constexpr RegistryIdType kModuleSource = 0x21BC, kCustomSourceVariable = 0x23D7, kSpeedFeedbackSelector = 0x221B,
                         kSource = 0x20B7, kModuleDenominator = 0x23F2, kCustomDenominator = 0x23F3;
// Both denominators carry row number 5 under masks with no bit in common (0x7 and 0x80), so Invoke
// can address row 5 without asking which of them applies. The row numbered -1 ends the table.
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 32, 32000, 0x3FF, {kUnits, 0, 0, 0, 0}},
    {1, 1, 0, 32, 32000, 0x7, {kMasterEncoder, kModuleSource, 0, 0, 0}},
    {2, 1, 0, 32, 32000, 0x80, {kMasterEncoder, kCustomSourceVariable, 0, 0, 0}},
    {3, 1, 0, 32, 32000, 0x4, {kMasterEncoder, kSpeedFeedbackSelector, 0, 0, 0}},
    {4, 1, 0, 32, 32000, 0x83, {kMasterEncoder, kSource, 0, 0, 0}},
    {5, 0, 0, 32, 32000, 0x7, {kMasterDistUnits, kModuleDenominator, 0, 0, 0}},
    {5, 0, 0, 32, 32000, 0x80, {kMasterDistUnits, kCustomDenominator, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
constexpr int kCountFeedback = 5;
}  // namespace calc_alternate_master
}  // namespace

CalcAlternateMaster::CalcAlternateMaster() { m_strClassName = "CalcAlternateMaster"; }

HRESULT CalcAlternateMaster::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

void CalcAlternateMaster::ReleaseRegistry() {
    // An all-zero target stands for following nothing. This comes before the base class releases
    // the registry, which the subscription belongs to.
    const RegistryIdType none[5] = {0, 0, 0, 0, 0};
    _SubscribeToAddressParameter(none, m_Followed, ATTR_LSBDigits);
    KorBaseCalculationObject::ReleaseRegistry();
}

int CalcAlternateMaster::Invoke() {
    using namespace calc_alternate_master;
    // Once past this guard, a return must be preceded by _ExitInvoke, as the early return without
    // a registry is too.
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    // Links the denominator to the units item whose attributes are set at the end of the run.
    _Write(5, static_cast<int>(kScalingUnits), ATTR_UnitsSelection);
    if (!m_pIRegistry) {
        _ExitInvoke();
        return 1;
    }
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    m_pIRegistry->GetCurrentRegistryType(type);
    RegistryIdType item[5] = {kMasterEncoder, 0, 0, 0, 0};
    // For a type in neither group the second element stays 0 and the address is the master encoder
    // alone.
    if ((type >= 1 && type <= 9) || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ) item[1] = kModuleSource;
    else if (type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB) item[1] = kCustomSourceVariable;
    RegistryIdType target[5] = {0, 0, 0, 0, 0};
    TqlVariant targetName;
    std::string units;
    // The limits start at the full int range. The lowest value is written as a subtraction because
    // 2147483648 does not fit an int literal.
    int decimals = 0, min = -2147483647 - 1, max = 2147483647;
    _GetAddressParameter(item, target, targetName, units, decimals, min, max);
    // A source that names no variable gives its scaling no units to show.
    if (!target[0]) units.clear();
    const bool optionModule = type == REG_XOL4 || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ;
    int feedback = 0;
    // Only the option module types ask for the feedback selector. If row 3 cannot be read, the
    // units of the resolved parameter stand.
    if (optionModule && _Read(3, feedback, ATTR_cvxValue) && feedback == kCountFeedback) {
        units = "-";
        decimals = 0;
        min = 1;
        max = 2147483647;
    }
    if (min < 1) min = 1;  // a scaling is never below one
    RegistryIdType scaling[5] = {kUnits, kScalingUnits, 0, 0, 0};
    TqlVariant text(units.c_str()), digits(decimals), high(max), low(min);
    m_pIRegistry->SetAttribute(scaling, ATTR_UnitString, text);
    m_pIRegistry->SetAttribute(scaling, ATTR_LSBDigits, digits);
    m_pIRegistry->SetAttribute(scaling, ATTR_Max, high);
    m_pIRegistry->SetAttribute(scaling, ATTR_Min, low);
    _SubscribeToAddressParameter(target, m_Followed, ATTR_LSBDigits);
    _ExitInvoke();
    return 1;
}
