// Values of the simulated device set from a project: the device holds a
// value at a parameter's registry path, at the size the project gives it.
#pragma once
#include "corelib/TqlVariant.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<RegistryIdType> PathOf(CoRegistry& reg, const char* name) {
    std::vector<RegistryIdType> ids;
    RegNode* node = reg.GetRegNode(name, -1);
    EXPECT_NE(node, nullptr) << name;
    for (DescNode* n = node; n && n->GetParent(); n = n->GetParent()) ids.insert(ids.begin(), n->GetId());
    return ids;
}

inline std::string SimPathIds(const std::vector<RegistryIdType>& path) {
    std::string ids;
    for (RegistryIdType id : path) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids;
}

// The device holds value, big-endian in size bytes, at path.
inline void SetSimValueAt(SimDevice& sim, const std::vector<RegistryIdType>& path, size_t size, int value) {
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", (static_cast<unsigned>(value) >> (8 * (size - 1 - i))) & 0xFF);
        hex += b;
    }
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + SimPathIds(path) + R"(],"value":")" + hex + "\"}"));
}

// The device holds value for the project's parameter name, at its size.
inline void SetSimValue(SimDevice& sim, CoRegistry& reg, const char* name, int value) {
    TqlVariant v;
    ASSERT_EQ(reg.GetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    SetSimValueAt(sim, PathOf(reg, name), static_cast<size_t>(v.GetSize()), value);
}


// Nothing runs on the device, and its program flash can be erased: what a
// download of programs reads first, each 0 at the size the project gives it.
inline void SimDeviceReadyForPrograms(SimDevice& sim, CoRegistry& reg) {
    for (const std::vector<RegistryIdType>& path : {std::vector<RegistryIdType>{0x5006, 0x206A},
                                                    std::vector<RegistryIdType>{RID_Program, 0x206B},
                                                    std::vector<RegistryIdType>{RID_SysProgram, 0x2025}}) {
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {path[0], path[1], 0, 0, 0};
        TqlVariant v;
        ASSERT_EQ(reg.GetAttribute(at, ATTR_cvxValue, v), S_OK);
        ASSERT_NO_FATAL_FAILURE(SetSimValueAt(sim, path, static_cast<size_t>(v.GetSize()), 0));
    }
}
