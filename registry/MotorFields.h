// How the fields of the three motor descriptions map to registry
// parameters: parameter id, label, kind and factor, in the order in which
// the registry writes and reads them. A field is stored multiplied by its
// factor and read back divided by it.
#pragma once
#include <string>
#include <vector>

#include "drivelink/MotorDesc.h"
#include "drivelink/MotorDescXol4.h"
#include "registry/RegistryIds.h"

enum class MotorFieldKind {
    Real,       // a real field
    Word,       // a 16-bit field
    WordTrunc,  // a 16-bit field held as a real in the description, read back truncated
    Text,       // the motor name
};

template <class D>
struct MotorField {
    RegistryIdType id;
    const char* label;  // the parameter's name
    MotorFieldKind kind;
    double factor;
    double D::*real;
    WORD D::*word;
    std::string D::*text;
};

namespace motorfields {

constexpr RegistryIdType RID_ContinuousCurrentRating = 0x2132;
constexpr RegistryIdType RID_CustomMotorFlag = 0x2133;
constexpr RegistryIdType RID_EncoderLinesPerRev = 0x2134;
constexpr RegistryIdType RID_EncoderLinesPerRevExponent = 0x2135;
constexpr RegistryIdType RID_EncoderMarkerAngle = 0x2136;
constexpr RegistryIdType RID_EncoderReferenceMotion = 0x2137;
constexpr RegistryIdType RID_EncoderUAngle = 0x2138;
constexpr RegistryIdType RID_MaxOperatingSpeed = 0x2139;
constexpr RegistryIdType RID_MotorKE = 0x213A;
constexpr RegistryIdType RID_MotorPoles = 0x213B;
constexpr RegistryIdType RID_PeakCurrent = 0x213C;
constexpr RegistryIdType RID_PhaseToPhaseInductance = 0x213D;
constexpr RegistryIdType RID_PhaseToPhaseResistance = 0x213E;
constexpr RegistryIdType RID_RotorInertia = 0x213F;
constexpr RegistryIdType RID_UserDefinedMotorName = 0x2140;
constexpr RegistryIdType RID_EncoderType = 0x21CF;
constexpr RegistryIdType RID_VariableGain = 0x21D0;
constexpr RegistryIdType RID_UseDDF = 0x22A7;
constexpr RegistryIdType RID_DriveMode = 0x22A3;
constexpr RegistryIdType RID_cvxMotorType = 0x202F;
constexpr RegistryIdType RID_MotorType = 0x20F1;
constexpr RegistryIdType RID_cvxVectorMotorType = 0x22B8;
constexpr RegistryIdType RID_UserDefinedMotorData = 0x5021;
constexpr RegistryIdType RID_RkDrive = 0x5045;
constexpr RegistryIdType RID_Motor = 0x507E;
constexpr RegistryIdType RID_VectorMotor = 0x508C;
constexpr RegistryIdType RID_EnumMotorType = 0x5122;
constexpr RegistryIdType RID_EnumVectorMotorType = 0x517B;
constexpr RegistryIdType RID_EnumQdMotorType = 0x51AF;
constexpr RegistryIdType RID_cvxCustomMotorInstance = 0xC0FF;
constexpr RegistryIdType RID_cvxVectorMotorInstance = 0x93FF;
constexpr RegistryIdType kFirstCustomMotor = 0xC000;
constexpr RegistryIdType kFirstVectorMotor = 0x9300;
// Drive modes of RkDrive.DriveMode.
constexpr int kServoMode = 3;
constexpr int kClosedLoopVectorMode = 2;

// Servo motor (every family but the option module's): the rows from
// ContinuousCurrentRating to RotorInertia, then EncoderType, VariableGain
// and the name.
const std::vector<MotorField<MotorDesc>>& Servo();
// Servo motor of the option-module family.
const std::vector<MotorField<MotorDescXol4>>& Xol4Servo();
// Vector (induction) motor of the option-module family.
const std::vector<MotorField<MotorDescXol4Vector>>& Xol4Vector();

// The stored value of a field (already multiplied by its factor, rounded
// to the nearest unit so that 1.62 A is 162, not 161).
template <class D>
int StoredValue(const MotorField<D>& f, const D& d);
// Puts a stored value back into the description.
template <class D>
void TakeStoredValue(const MotorField<D>& f, D& d, long long stored);

}  // namespace motorfields
