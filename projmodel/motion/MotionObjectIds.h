// Registry ids of the gearing, torque-mode, virtual-master, cam, capture,
// queue and profile objects and of the parameters their pages address
// themselves (the controls bound through the control table find theirs by
// name). The numbers are the registry's own (registry/data/registry_ids.txt).
#pragma once
#include "corelib/RegistryEnums.h"
#include "projmodel/motion/MotionIds.h"

namespace motion::ids {

// Objects and their instance placeholders (gearing, torque mode and cams: MotionIds.h).
constexpr RegistryIdType kVirtualMaster = 0x50BD, kCamInstance = 0x95FF, kCapture = 0x5031, kCaptureInstance = 0xCCFF, kQueue = 0x5033,
                         kQueueInstance = 0xD4FF, kProfile = 0x502C, kProfileInstance = 0xC8FF;
// Units objects the cam page reads.
constexpr RegistryIdType kDistUnits = 0x5001, kVelocityUnits = 0x5002, kAccelUnits = 0x5003,
                         kMasterDistUnits = 0x5026;

// Parameters.
constexpr RegistryIdType kAccel = 0x2003, kDecel = 0x2004, kVel = 0x2005, kDist = 0x2006, kSerialPlus = 0x200D, kTimeBase = 0x2014, kTableSize = 0x2015,
                         kSerialMinus = 0x2016, kCharacteristicLength = 0x2017, kDecimal = 0x2018,
                         kTimeScale = 0x2019, kFeedRateOverride = 0x2036, kStopDecel = 0x204B,
                         kScalingEnable = 0x2064, kDistVelScale = 0x2095, kDirection = 0x20A0,
                         kCvxTableSize = 0x20AE, kTorqueCommand = 0x2106, kResumeAvailable = 0x211A,
                         kInterpolation = 0x2128, kCharacteristicDistance = 0x212F, kFinalVelocity = 0x20FA,
                         kInitialVelocity = 0x2195, kFeedRateDecelerationTime = 0x21A4, kSerialActivate = 0x21CE,
                         kIndexTime = 0x21D8, kCamTableSize = 0x210B, kCamTableArray = 0x22F4,
                         kTableLimit = 0x22F7, kForwardChain = 0x22F9, kBackwardChain = 0x22FA, kRepeat = 0x22FB,
                         kCamDirection = 0x2304, kCamTableWriteable = 0x230C, kTorqueModeHysteresis = 0x23AF,
                         kVelocityLimitEnable = 0x23D2, kVelocityLimit = 0x23D3, kCamType = 0x23E6,
                         kCSVFileName = 0x23F4, kCvxMaxDist = 0x2406, kCvxMinDist = 0x2407,
                         kVirtualMasterEnable = 0x2417, kMarkerCount = 0x241B, kSerialStop = 0x243A,
                         kConfigBlock = 0x2502, kDecelEnable = 0x2503, kResume = 0x2504, kSuspend = 0x2505,
                         kAccelEnable = 0x2547;
// Capture and queue instance parameters.
constexpr RegistryIdType kCapturedTime = 0x219A, kCapturedPositionCommand = 0x219C,
                         kCapturedPositionFeedback = 0x219D, kCapturedMasterPosition = 0x219E,
                         kCapturedMasterPosHomed = 0x2210, kQueueSize = 0x21A5, kDataIn = 0x21A6,
                         kFullLevel = 0x21A7, kExitPosition = 0x21A8, kQueueOffset = 0x21B0, kDataOut = 0x21B2,
                         kSource = 0x20B7;

}  // namespace motion::ids
