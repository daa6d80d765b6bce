// The bytes a cam table keeps in the registry, read and written as the cam
// page and the device transfer keep them.
#pragma once
#include "corelib/IRegistry.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/motion/MotionObjectIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace motiontest {

// The address of cam table n's array; false where the registry has no such table.
inline bool CamTableAddress(IRegistry* ir, int n, RegistryIdType (&at)[5]) {
    const RegistryIdType templ[5] = {motion::ids::kCam, motion::ids::kCamInstance, motion::ids::kCamTableArray, 0, 0};
    return ir->ConvertInstance(templ, at, static_cast<unsigned short>(n)) == S_OK;
}

// The bytes of cam table n, or {99} where they cannot be read.
inline std::vector<uint8_t> CamTableBytes(IRegistry* ir, int n) {
    RegistryIdType at[5] = {};
    CByteArray bytes;
    if (!CamTableAddress(ir, n, at) || !fieldbus::ReadTableBytes(ir, at, bytes)) return {99};
    return bytes;
}

inline void SetCamTableBytes(IRegistry* ir, int n, const std::vector<uint8_t>& bytes) {
    RegistryIdType at[5] = {};
    ASSERT_TRUE(CamTableAddress(ir, n, at));
    ASSERT_TRUE(fieldbus::WriteTableBytes(ir, at, bytes));
}

// Writes cam table n as the project holds it straight to the device.
inline void SendCamTable(IRegistry* ir, int n) {
    RegistryIdType at[5] = {};
    ASSERT_TRUE(CamTableAddress(ir, n, at));
    TqlVariant value;
    ASSERT_EQ(ir->GetAttribute(at, ATTR_cvxValue, value), S_OK);
    ASSERT_EQ(ir->WriteDirect(at, value, 1), S_OK);
}

}  // namespace motiontest
