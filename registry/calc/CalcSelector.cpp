#include "registry/calc/CalcSelector.h"

#include "registry/calc/CalcInstanceSteps.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcSelector, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_selector {
const bool kRegistered = RegisterCalcClass<CalcSelector>(2);

using namespace calc_rid;
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 0, 32000, 0x3FF, {Selector, 0, 0, 0, 0}},
    {1, 1, 0, 0, 32000, 0x3FF, {Selector, LinesUsed, 0, 0, 0}},
    {2, 0, 0, 0, 32000, 0x3FF, {Selector, cvxOutputLines, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
const RegistryIdType kSelector[5] = {Selector, 0, 0, 0, 0};
}  // namespace calc_selector
}  // namespace

CalcSelector::CalcSelector() { m_strClassName = "CalcSelector"; }

HRESULT CalcSelector::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcSelector::Invoke() {
    using namespace calc_selector;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    unsigned short lines = 0;
    _Read(1, lines, ATTR_cvxValue);
    // 2^lines in 16 bits; more lines than that leave no selection.
    const unsigned selections = lines < 16 ? (1u << lines) : 0u;
    if (m_pIRegistry && lines > m_nLines) {
        CalcInstanceSteps::Grow(*m_pIRegistry, kSelector, SelectInstance, m_nLines, lines);
        // Every selection up to the new count is made, not only those above the
        // count held: with no lines the count held is already 1 (2^0) although
        // selection 0 was never made; selections that exist stay as they are.
        unsigned made = 0;
        CalcInstanceSteps::Grow(*m_pIRegistry, kSelector, SelectionInstance, made, selections);
    } else if (m_pIRegistry && lines < m_nLines) {
        CalcInstanceSteps::DeleteAscending(*m_pIRegistry, kSelector, SelectInstance, lines, m_nLines);
        if (selections < m_nSelections)
            CalcInstanceSteps::DeleteAscending(*m_pIRegistry, kSelector, SelectionInstance, selections,
                                               m_nSelections);
    }
    m_nLines = lines;
    m_nSelections = selections;
    _Write(2, static_cast<unsigned short>(selections), ATTR_cvxValue);
    _ExitInvoke();
    return 1;
}
