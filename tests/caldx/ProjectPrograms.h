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

}  // namespace roundtrip
