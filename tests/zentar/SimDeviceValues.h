// The simulated device's registry values as the document tests set them:
// by a parameter's name in a project's registry, or by its ids.
#pragma once
#include "corelib/TqlVariant.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// The address of a registry parameter: its ids from the top of the tree.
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

// The device no longer has the project's parameter name.
inline void ForgetSimValue(SimDevice& sim, CoRegistry& reg, const char* name) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_remove","path":[)" + SimPathIds(PathOf(reg, name)) + "]}"));
}

// What the family documents' transfer tests share: the motor files a new
// project checks, the documents pointed at the simulated device (TCP and the
// pseudo-terminal as COM7) with these waits, and the device's registry
// protocol answering datagrams, busy for busyReads reads of each value.
inline void SetUpFamilySim(dltest::IniEnv& ini, SimDevice& sim, int replyTimeoutMs, int directReadMs, int busyReads) {
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
        std::ofstream(ini.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
    dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), replyTimeoutMs);
    ini.Set("Commhub", "DirectReadTimeout", std::to_string(directReadMs));
    ini.Set("Serial", "FlashErase", "10000");
    ini.Set("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", "1");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":)" + std::to_string(busyReads) + "}"));
}
