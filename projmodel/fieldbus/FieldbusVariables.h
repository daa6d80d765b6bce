// What the fieldbus maps read of a variable through the registry's
// variables interface: one definition of a variable's Modbus reach and size,
// shared by the Modbus map and the drive-menu tables.
#pragma once
#include "corelib/RegistryEnums.h"

#include <cstdint>
#include <string>
#include <vector>

class IKor3Variables;
class IRegistry;

namespace fieldbus {

bool ReadVariableInt(IKor3Variables* vars, int handle, AttributeIdEnum id, int64_t& value);
// The variable's user name; empty when it cannot be read.
std::string VariableUserName(IKor3Variables* vars, int handle);

// The registry's variables interface, held while the object lives (null
// where the registry has none).
class ProjectVariables {
public:
    explicit ProjectVariables(IRegistry* registry);
    ~ProjectVariables();
    ProjectVariables(const ProjectVariables&) = delete;
    ProjectVariables& operator=(const ProjectVariables&) = delete;

    IKor3Variables* get() const { return m_vars; }
    // The user name of a variable; empty for handle 0 or when it cannot be read.
    std::string UserName(int handle) const;

private:
    IKor3Variables* m_vars = nullptr;
};
// True when a Modbus master may reach the variable.
bool HasModbusAccess(IKor3Variables* vars, int handle);
// The size in bytes by data type; 0 without Modbus access or for a type no map holds.
uint32_t VariableSize(IKor3Variables* vars, int handle);
// The data type, or 0 when it cannot be read.
int VariableType(IKor3Variables* vars, int handle);
// ATTR_DataAccess, or -1 when it cannot be read.
int VariableAccess(IKor3Variables* vars, int handle);

// The handle and user name of the variable a stored map entry names; false
// (the name empty) when the project no longer has it.
bool ResolveMappedVariable(IKor3Variables* vars, const RegistryIdType* address, int& handle, std::string& name);
// Whether the registry still holds the variable at a mapped address.
bool VariableInRegistry(IRegistry* registry, const RegistryIdType* address);
// What a map's load tells of the entries it dropped ("<title>:" and a line
// each); empty when it dropped none.
std::string DroppedEntriesReport(const std::string& title, const std::vector<std::string>& dropped);

}  // namespace fieldbus
