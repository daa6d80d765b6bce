// The simulated register-mapped drive as the register-mapped projects meet
// it: the kinds of project with the drive identity each one takes, the
// drive's register map (which the description data do not carry, so a test
// gives it to the project), and the drive's roles of its registers.
#pragma once
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/sim/SimDevice.h"
#include "zentar/family/Kor2Doc.h"
#include "zentar/family/KorWyiDoc.h"
#include "zentar/family/OvmDoc.h"
#include "zentar/family/VyxDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace regsim {

constexpr DWORD kUnit = 2;  // the register-mapped drive's Modbus id

// The holding register of each parameter (32-bit ones take two, the low
// word second) and the encode priority of those a transfer moves.
struct Mapped {
    RegistryIdType object, parameter;
    int reg;
    int priority;  // 0: not moved by itself
};
inline constexpr Mapped kMap[] = {
    {0x50A9, 0x2383, 10, 0},  // Setup.ModulePrivilegedKey
    {0x50A2, 0x23B2, 12, 0},  // NVM.UpdatePredefinedSetup
    {0x50A2, 0x23B5, 14, 0},  // NVM.WriteRAMtoNVM
    {0x5019, 0x2069, 16, 0},  // Fault.DriveFaultsBitmap
    {0x50A9, 0x2387, 30, 0},  // Setup.OperatingMode
    {0x50A9, 0x2388, 32, 0},  // Setup.OperatingModeExpanded
    {0x50A9, 0x2333, 34, 0},  // Setup.AlternateOperatingModeDefault
    {0x50A2, 0x200B, 40, 0},  // NVM.WarmStart
    {0x50A9, 0x202C, 42, 0},  // Setup.BaudRate
    {0x50A9, 0x2045, 20, 1},  // Setup.Scale
    {0x50A9, 0x20F8, 22, 2},  // Setup.ShuntResistance
    {0x50A9, 0x20F6, 24, 3},  // Setup.ShuntMaxEnergy
};
// The values a transfer moves, as the tests name them.
inline const char* const kMoved[] = {"Setup.Scale", "Setup.ShuntResistance", "Setup.ShuntMaxEnergy"};

struct Kind {
    const char* name;
    const char* newName;  // its row in File > New
    UINT templateId;
    const CRuntimeClass* docClass;
    int regType;
    int subgroup, product, option1, option2, option3;  // the drive's identity
    int baseRev;    // the drive's base (Quadrel) interface revision; 0: the test's
    int moduleRev;  // a fitted module's interface revision; 0: the base one
};
// Every register-mapped kind. The Kor-2 module sits on a Nyr drive (product
// subgroup 1) whose own revision is older than the module's: the module's
// revision is the one the project follows.
inline const Kind kKinds[] = {
    {"Vyx-B", "Vyx-B Setup", VyxDoc::kTemplateVyxB, &VyxDoc::classVyxDoc, 13, 5, 1, 1, 0, 0, 0, 0},
    {"Vyx-I", "Vyx-I Setup", VyxDoc::kTemplateVyxI, &VyxDoc::classVyxDoc, 14, 5, 1, 4, 0, 0, 0, 0},
    {"Vyx-IDN", "Vyx-IDN Setup", VyxDoc::kTemplateVyxIDN, &VyxDoc::classVyxDoc, 15, 5, 1, 4, 2, 1, 0, 0},
    {"Wyb", "Wyb Setup", KorWyiDoc::kTemplateWyb, &KorWyiDoc::classKorWyiDoc, 10, 2, 1, 1, 0, 0, 0, 0},
    {"Wyi", "Wyi Setup", KorWyiDoc::kTemplateWyi, &KorWyiDoc::classKorWyiDoc, 11, 2, 1, 4, 0, 0, 0, 0},
    {"WyiDn", "WyiDn Setup", KorWyiDoc::kTemplateWyiDn, &KorWyiDoc::classKorWyiDoc, 12, 2, 2, 8, 2, 1, 0, 0},
    {"Kor-2", "Ovm with Kor-2 Setup", Kor2Doc::kTemplate, &Kor2Doc::classKor2Doc, 19, 1, 11, 4, 0, 0, 30, 34},
    {"Ovm", "Ovm Setup", OvmDoc::kTemplate, &OvmDoc::classOvmDoc, 18, 3, 11, 1, 0, 0, 0, 0},
};
// The kinds shared out over the two lines, so that a test that takes every
// kind through a transfer takes four on each; a second test takes them the
// other way round.
inline const char* const kOnTcp[] = {"Vyx-IDN", "Wyb", "Kor-2", "Ovm"};
inline const char* const kOnSerial[] = {"Vyx-B", "Vyx-I", "Wyi", "WyiDn"};
inline const Kind& KindNamed(const std::string& name) {
    for (const Kind& k : kKinds)
        if (name == k.name) return k;
    throw std::invalid_argument(name);
}

// The drive's roles: its privileged key, erase and save registers, the
// guarded registers of the moved values, two busy reads of each, the
// registers cleared.
inline void SetUpDrive(SimDevice& sim) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_roles","key":11,"erase":13,"save":15,"guarded":[20,21,22,23,24,25],"busy_reads":2})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":10,"values":[0,0,0,0,0,0,0,0]})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,0,0,0,0,0]})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0,0,0]})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"inputs","address":0,"values":[0]})"));
}

// The drive becomes one of the kind, at the Quadrel interface revision base.
inline void Identity(SimDevice& sim, const Kind& k, int base = 34) {
    if (k.baseRev != 0 && base == 34) base = k.baseRev;
    const int module = k.moduleRev != 0 ? k.moduleRev : base;
    char json[300];
    std::snprintf(json, sizeof json,
                  R"({"cmd":"regmap_set","table":"input_registers","address":9980,"values":[2837,1,%d,%d,%d,%d,%d,16689,8224,16946,8224,%d,%d,0,0]})",
                  k.subgroup, k.product, k.option1, k.option2, k.option3, base, module);
    ASSERT_TRUE(sim.Cmd(json));
}

// The project of the kind takes the drive's register map and model.
inline void GiveMap(CoRegistry& reg, const Kind& k) {
    TqlVariant model(k.product);
    ASSERT_EQ(reg.SetAttribute("Setup.DriveType", ATTR_cvxValue, model), S_OK);
    for (const Mapped& m : kMap) {
        RegNode* node = reg.GetRegNode(Addr{m.object, m.parameter});
        ASSERT_NE(node, nullptr) << std::hex << m.object << "." << m.parameter;
        node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + m.reg));
        if (m.priority == 0) continue;
        node->SetAttribute(ATTR_KorParameter, TqlVariant(1));
        node->SetAttribute(ATTR_cvxUserApplication, TqlVariant(1));
        node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(m.priority));
    }
}

inline std::vector<int> Holding(SimDevice& sim, int address, int count) {
    return sim.RegisterMap("holding", address, count);
}

}  // namespace regsim
