// What a project's round trip through a device compares, and what the
// project's pages would mark for the trip: the programs and their instances.
#pragma once
#include "corelib/IRegistry.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/zentar/SimFamilyDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace roundtrip {

// What travels of a project: its programs, each with its name and code.
inline std::string Programs(CoRegistry& reg) {
    std::string all;
    for (const char* object : {"SysProgram", "Program"}) {
        TqlVariant size;
        EXPECT_EQ(reg.GetAttribute((std::string(object) + ".TableSize").c_str(), ATTR_cvxValue, size), S_OK);
        all += std::string(object) + " " + size.GetText() + ":";
        for (long i = 0; i < static_cast<long>(size); ++i)
            for (const char* item : {"Name", "Code"}) {
                TqlVariant v;
                const std::string name = std::string(object) + "." + std::to_string(i) + "." + item;
                all += " " + (reg.GetAttribute(name.c_str(), ATTR_cvxValue, v) == S_OK ? v.GetText() : "<none>");
            }
        all += "\n";
    }
    return all;
}

// The program instances a new project already holds travel with their code
// (the description data marks none).
inline void MarkInstancesForTransfer(CoRegistry& reg) {
    for (RegistryIdType object : {RegistryIdType{0x5012}, RegistryIdType{0x500A}}) {
        RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
        RegNode* node = reg.GetRegNode(at);
        if (!node) continue;
        for (const auto& c : node->Children()) {
            if ((c->GetId() & 0xF000) != 0x8000) continue;
            for (const auto& item : c->Children()) {
                // What a module keeps of a program: its name, its packed code
                // and how to unpack it (the cabinet travels inside the code).
                const RegistryIdType id = item->GetId();
                if (id != 0x2001 && id != 0x20FD && id != 0x2030 && id != 0x20FB) continue;
                auto* n = static_cast<RegNode*>(item.get());
                for (DescNode* d : {static_cast<DescNode*>(n), n->GetDesc()}) {
                    if (!d) continue;
                    d->SetAttribute(ATTR_FnCreate, TqlVariant(1));
                    d->SetAttribute(ATTR_FnRead, TqlVariant(1));
                }
            }
        }
    }
}

}  // namespace roundtrip
