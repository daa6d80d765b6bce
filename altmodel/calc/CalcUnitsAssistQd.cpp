/*
 * Answers an attribute change by running Invoke, which here only returns 1.
 */
#include "altmodel/calc/CalcUnitsAssistQd.h"

CalcUnitsAssistQd::CalcUnitsAssistQd() { m_strClassName = "CalcUnitsAssistQd"; }

CalcUnitsAssistQd::~CalcUnitsAssistQd() = default;

HRESULT CalcUnitsAssistQd::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}
