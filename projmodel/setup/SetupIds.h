// Registry ids of the objects and parameters the setup pages name.
#pragma once
#include "corelib/RegistryEnums.h"

namespace setup::ids {

// Objects.
inline constexpr RegistryIdType kDistUnits = 20481, kVelocityUnits = 20482, kAccelUnits = 20483,
                                 kTorqueUnits = 20484, kMotorAxis = 20486, kModbus = 20493,
                                 kDriveOutputEncoder = 20504, kFault = 20505, kModuleOutputEncoder = 20506,
                                 kMasterAxis = 20507, kUserMotor = 20513, kRkDrive = 20549, kEncoderOutput = 20660,
                                 kDistanceRecovery = 20662, kVirtualMaster = 20669, kDualLoop = 20670;
// Parameters named on more than one page.
inline constexpr RegistryIdType kName = 8193, kPositiveDirection = 8265, kSource = 8375, kDriveType = 8432,
                                 kModuleGainsEnable = 8887, kUseDDF = 8871, kDualLoopDisplay = 9277;

}  // namespace setup::ids
