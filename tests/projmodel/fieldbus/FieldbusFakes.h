// A registry and variables interface for the fieldbus maps: variables with
// the attributes the maps classify by (data type, Modbus access, data
// access, user name), found by address and by name; byte-array table items
// lent to the map as the registry lends them; a settable registry depth.
#pragma once
#include "corelib/TqlWinRegistry.h"
#include "tests/corelib/FakeRegistry.h"

#include <set>
#include <string>

// Data types and data access values of the test variables.
namespace fieldbustest {
enum : int { kInt16 = 1, kInt32 = 2, kUInt16 = 3, kBool = 7, kString = 8, kBlob = 9, kInt8 = 16 };
enum : int { kRO = 1, kRW = 2 };
}  // namespace fieldbustest

class FieldbusVars : public FakeVariables {
public:
    HRESULT GetVarHandleAtomic(const char* name, int length, int& handle) override {
        const std::string wanted(name, static_cast<size_t>(length));
        for (auto& [h, v] : vars)
            if (v.name == wanted) {
                handle = h;
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT GetVarHandleNodeType(int handle, RegistryTypeEnum& type) override {
        if (!vars.count(handle)) return E_FAIL;
        type = static_cast<RegistryTypeEnum>(4);  // an atomic variable
        return S_OK;
    }
    HRESULT SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup group) override {
        levels.push_back({static_cast<int>(level), static_cast<int>(group)});
        return S_OK;
    }
    std::vector<std::pair<int, int>> levels;
};

class FieldbusRegistry : public FakeRegistry {
public:
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum a, TqlVariant& v) override {
        FakeNode* n = Find(address);
        if (!n) return E_FAIL;
        ++sets[Key(address)];
        return n->Set(nullptr, a, v);
    }
    HRESULT GetZentarVariables(IKor3Variables** out) override {
        if (!variablesAvailable) return E_FAIL;
        vars.AddRef();
        *out = &vars;
        return S_OK;
    }
    HRESULT GetRegistryDepth(unsigned int& d) override {
        d = depth;
        return S_OK;
    }
    // A byte-array item whose value is the registry's own array.
    void Table(const Address& at, CByteArray* bytes) {
        TqlVariant v;
        v = bytes;
        Add(at).attrs[ATTR_cvxValue] = v;
    }
    // A variable: type, Modbus access (-1: not stated), data access (1 read-only, 2 read/write).
    FakeVariables::Var& Variable(int handle, const std::string& name, int type, int dataAccess, int modbus = 1) {
        auto& v = vars.vars[handle];
        v.address = Addr({0x5001, static_cast<RegistryIdType>(0x2000 + handle)});
        v.name = name;
        v.attrs[ATTR_AtomicDataType] = type;
        if (modbus >= 0) v.attrs[ATTR_ModbusAccess] = modbus;
        v.attrs[ATTR_DataAccess] = dataAccess;
        v.attrs[ATTR_cvxUserAddr] = name.c_str();
        Add(v.address).attrs[ATTR_AtomicDataType] = type;
        return v;
    }
    // The variable disappears from the registry (a registry of another revision).
    void Remove(int handle) {
        nodes.erase(vars.vars[handle].address);
        vars.vars.erase(handle);
    }
    static Address Key(const RegistryIdType* a) {
        Address k{0, 0, 0, 0, 0};
        for (size_t i = 0; i < 5 && a[i]; ++i) k[i] = a[i];
        return k;
    }
    FieldbusVars vars;
    unsigned depth = 5;
    std::map<Address, int> sets;
};
