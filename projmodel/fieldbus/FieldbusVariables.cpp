/*
 * Reads attributes of project variables by handle through the variables interface and turns them
 * into integers, names, sizes and a yes or no for Modbus reach. ReadVariableInt is the common path
 * under access, type and size. The readers take a null interface as a failed read, so a caller
 * gets 0, -1, false or an empty string. ProjectVariables holds one interface reference from
 * construction to destruction.
 */
#include "projmodel/fieldbus/FieldbusVariables.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "registry/VariantInt.h"

namespace fieldbus {

bool ReadVariableInt(IKor3Variables* vars, int handle, AttributeIdEnum id, int64_t& value) {
    TqlVariant v;
    // Only S_OK counts as read, so another success code such as S_FALSE fails too. Use value only
    // after a true result.
    return vars && vars->GetVarHandleAttribute(handle, id, v) == S_OK && VariantToInt64(v, value);
}

std::string VariableUserName(IKor3Variables* vars, int handle) {
    TqlVariant v;
    if (!vars || vars->GetVarHandleAttribute(handle, ATTR_cvxUserAddr, v) != S_OK) return {};
    return v.GetText();
}

ProjectVariables::ProjectVariables(IRegistry* registry) {
    // Null after a failed call, so that the destructor releases only a reference that was really
    // obtained.
    if (!registry || FAILED(registry->GetZentarVariables(&m_vars))) m_vars = nullptr;
}

ProjectVariables::~ProjectVariables() {
    if (m_vars) m_vars->Release();
}

std::string ProjectVariables::UserName(int handle) const { return handle ? VariableUserName(m_vars, handle) : std::string(); }

bool HasModbusAccess(IKor3Variables* vars, int handle) {
    int64_t access = 0;
    // A stated access decides alone: a stated 0 keeps even a readable variable out.
    if (ReadVariableInt(vars, handle, ATTR_ModbusAccess, access)) return access != 0;
    // Derived: the description data state Modbus access for very few
    // parameters. Where they state nothing, a readable atomic parameter is
    // taken as reachable; its data type then decides its area, and a
    // description that states no access keeps the variable out.
    int64_t type = 0, dataAccess = 0;
    return ReadVariableInt(vars, handle, ATTR_AtomicDataType, type) &&
           ReadVariableInt(vars, handle, ATTR_DataAccess, dataAccess) && dataAccess != 0;
}

int VariableType(IKor3Variables* vars, int handle) {
    int64_t type = 0;
    return ReadVariableInt(vars, handle, ATTR_AtomicDataType, type) ? static_cast<int>(type) : 0;
}

int VariableAccess(IKor3Variables* vars, int handle) {
    int64_t access = 0;
    return ReadVariableInt(vars, handle, ATTR_DataAccess, access) ? static_cast<int>(access) : -1;
}

uint32_t VariableSize(IKor3Variables* vars, int handle) {
    if (!HasModbusAccess(vars, handle)) return 0;
    switch (VariableType(vars, handle)) {
    case 1: case 3: case 5: case 6: case 7: case 10: return 2;
    case 2: case 4: return 4;
    case 16: case 17: return 1;
    case 8: {
        int64_t max = 0;
        // Type 8 takes its size from ATTR_Max, accepted from 1 to 0x1FFFF; 0x20000 gives 0, the
        // same answer as no access.
        return ReadVariableInt(vars, handle, ATTR_Max, max) && max > 0 && max < 0x20000 ? static_cast<uint32_t>(max) : 0;
    }
    default: return 0;
    }
}

bool ResolveMappedVariable(IKor3Variables* vars, const RegistryIdType* address, int& handle, std::string& name) {
    handle = 0;
    name.clear();
    // Success is judged by the name. A variable found without a readable name gives false although
    // handle may be set, so test the result and not the handle.
    if (vars && vars->GetVarHandle(address, handle) == S_OK) name = VariableUserName(vars, handle);
    return !name.empty();
}

bool VariableInRegistry(IRegistry* registry, const RegistryIdType* address) {
    TqlVariant type;
    // Only the success of the read matters; the type itself is not looked at.
    return registry && SUCCEEDED(registry->GetAttribute(address, ATTR_AtomicDataType, type));
}

std::string DroppedEntriesReport(const std::string& title, const std::vector<std::string>& dropped) {
    if (dropped.empty()) return {};
    std::string report = title + ":";
    for (const std::string& d : dropped) report += "\n" + d;
    return report;
}

}  // namespace fieldbus
