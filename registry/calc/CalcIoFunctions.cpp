/*
 * On the first run with a registry, creates the function instances and then the line instances,
 * and acquires the status row last.
 */
#include "registry/calc/CalcIoFunctions.h"

namespace {
namespace calc_io_functions {
constexpr RegistryIdType kStatusBitmap = 0x23AB;
}  // namespace calc_io_functions
}

CalcIoFunctions::CalcIoFunctions(const char* className, Collection functions, Collection lines)
    : m_functions(functions),
      m_lines(lines),
      m_table{{0, 0, 0, 0, 32000, 0x378, {functions.collection, calc_io_functions::kStatusBitmap, 0, 0, 0}}, {-1, 0, 0, 0, 0, 0, {}}} {
    m_strClassName = className;
}

HRESULT CalcIoFunctions::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

int CalcIoFunctions::Invoke() {
    if (_EnterInvoke()) return 0;
    // Without a registry nothing is created or acquired, so a later run can still do it; once
    // publishers exist, the creation is not repeated.
    if (m_apDataPublishers.empty() && m_pIRegistry) {
        for (const Collection& c : {m_functions, m_lines}) {
            size_t count = 0;
            const CalcIoInstanceRow* rows = c.rows(count);
            CalcIoInstances::Create(*m_pIRegistry, c.collection, c.placeholder, rows, count);
        }
        _AquirePublishers(m_table);
    }
    _ExitInvoke();
    return 1;
}
