// Registry ids of the cam instance parameters and the units objects that the
// editor controls read and write, addressed as {Cam, CamInstance, parameter}
// (the instance placeholder converted to the cam's number) or {object, parameter}.
#pragma once
#include "corelib/RegistryEnums.h"

#include <cstddef>

namespace camrid {
using Id = RegistryIdType;
constexpr size_t kDepth = 5;  // ids of an address, the last one 0
constexpr Id Cam = 0x508F, CamInstance = 0x95FF;
// Parameters of a cam instance.
constexpr Id CamTableArray = 0x22F4, CamTableWriteable = 0x230C, CamTableSize = 0x210B, TableLimit = 0x22F7,
             cvxCalcInitialVelocity = 0x23E9, cvxCalcFinalVelocity = 0x23FB, TimeBase = 0x2014;
constexpr Id Distance = 0x2006, Velocity = 0x2005, Acceleration = 0x2003, Deceleration = 0x2004,
             InitialVelocity = 0x2195, FinalVelocity = 0x20FA, TimedIndexTime = 0x21D8, Interpolation = 0x2128,
             cvxMaxDist = 0x2406, cvxMinDist = 0x2407;
// Units objects and their parameters.
constexpr Id DistanceUnits = 0x5001, VelocityUnits = 0x5002, AccelerationUnits = 0x5003, MasterDistUnits = 0x5026;
constexpr Id Name = 0x2001, TimeScale = 0x2019, EnableScaling = 0x2064, DistanceVelocityScale = 0x2095;
}  // namespace camrid
