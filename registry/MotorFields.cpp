/*
 * Holds one table of field rows per motor description and the two conversions that work on a row.
 * A row names its description member through a pointer to member, so the same StoredValue and
 * TakeStoredValue serve all three descriptions. A caller walks the table that matches its
 * description and converts row by row; the name row passes through neither conversion and has to
 * be copied through its text pointer.
 */
#include "registry/MotorFields.h"

#include <cmath>

namespace motorfields {

namespace {
namespace motor_fields {
// The row builders R, W, T and Name each set one of the three member pointers and leave the others
// null; StoredValue and TakeStoredValue rely on the kind agreeing with the pointer that is set.
template <class D>
MotorField<D> R(RegistryIdType id, const char* label, double D::*m, double factor) {
    return {id, label, MotorFieldKind::Real, factor, m, nullptr, nullptr};
}
template <class D>
MotorField<D> W(RegistryIdType id, const char* label, WORD D::*m) {
    return {id, label, MotorFieldKind::Word, 1, nullptr, m, nullptr};
}
// Differs from W only in the kind; both conversions here treat the two alike, so the distinction
// matters only to code that looks at the kind itself.
template <class D>
MotorField<D> T(RegistryIdType id, const char* label, WORD D::*m) {
    return {id, label, MotorFieldKind::WordTrunc, 1, nullptr, m, nullptr};
}
template <class D>
MotorField<D> Name() {
    return {RID_UserDefinedMotorName, "UserDefinedMotorName", MotorFieldKind::Text, 1, nullptr, nullptr, &D::m_name};
}
}  // namespace motor_fields
}  // namespace

const std::vector<MotorField<MotorDesc>>& Servo() {
    using namespace motor_fields;
    using D = MotorDesc;
    // Built once on first use and never changed, so the returned reference stays valid. The row
    // order is the registry's transfer order: moving a row changes the order of writes and reads.
    static const std::vector<MotorField<D>> rows = {
        R<D>(RID_ContinuousCurrentRating, "ContinuousCurrentRating", &D::m_continuousCurrent, 100),
        W<D>(RID_EncoderLinesPerRev, "EncoderLinesPerRev", &D::m_encoderLines),
        W<D>(RID_EncoderLinesPerRevExponent, "EncoderLinesPerRevExponent", &D::m_encoderExponent),
        W<D>(RID_EncoderMarkerAngle, "EncoderMarkerAngle", &D::m_encoderMarker),
        W<D>(RID_EncoderReferenceMotion, "EncoderReferenceMotion", &D::m_encoderRef),
        W<D>(RID_EncoderUAngle, "EncoderUAngle", &D::m_encoderU),
        W<D>(RID_MaxOperatingSpeed, "MaxOperatingSpeed", &D::m_maxOperatingSpeed),
        R<D>(RID_MotorKE, "MotorKE", &D::m_motorKE, 10),
        W<D>(RID_MotorPoles, "MotorPoles", &D::m_motorPoles),
        R<D>(RID_PeakCurrent, "PeakCurrent", &D::m_peakCurrent, 100),
        R<D>(RID_PhaseToPhaseInductance, "PhaseToPhaseInductance", &D::m_phaseInductance, 10),
        R<D>(RID_PhaseToPhaseResistance, "PhaseToPhaseResistance", &D::m_phaseResistance, 100),
        R<D>(RID_RotorInertia, "RotorInertia", &D::m_rotorInertia, 100000),
        W<D>(RID_EncoderType, "EncoderType", &D::m_encoderType),
        W<D>(RID_VariableGain, "VariableGain", &D::m_variableGain),
        Name<D>(),
    };
    return rows;
}

const std::vector<MotorField<MotorDescXol4>>& Xol4Servo() {
    using namespace motor_fields;
    using D = MotorDescXol4;
    // Ids shared with the Servo table can differ in kind and factor. A speed of 3000 is stored as
    // 3000 there but as 30000 here, and an inertia of 0.0012 as 120 there but as 1200 here, so a
    // row must never be used for another family.
    static const std::vector<MotorField<D>> rows = {
        R<D>(RID_ContinuousCurrentRating, "ContinuousCurrentRating", &D::m_continuousCurrent, 100),
        R<D>(0x2262, "EncoderPhaseAngle", &D::m_encoderPhaseAngle, 10),
        R<D>(RID_MaxOperatingSpeed, "MaxOperatingSpeed", &D::m_maxOperatingSpeed, 10),
        R<D>(RID_MotorKE, "MotorKE", &D::m_motorKE, 10),
        W<D>(RID_MotorPoles, "MotorPoles", &D::m_motorPoles),
        R<D>(RID_PeakCurrent, "PeakCurrent", &D::m_peakCurrent, 100),
        R<D>(0x2269, "PhaseInductanceRk", &D::m_phaseInductance, 1000),
        R<D>(0x226A, "PhaseResistanceRk", &D::m_phaseResistance, 1000),
        R<D>(RID_RotorInertia, "RotorInertia", &D::m_rotorInertia, 1000000),
        R<D>(0x2263, "ThermalTimeConstant", &D::m_thermalTimeConstant, 10),
        Name<D>(),
    };
    return rows;
}

const std::vector<MotorField<MotorDescXol4Vector>>& Xol4Vector() {
    using namespace motor_fields;
    using D = MotorDescXol4Vector;
    static const std::vector<MotorField<D>> rows = {
        R<D>(0x22A9, "FullLoadRatedCurrent", &D::m_fullLoadRatedCurrent, 100),
        R<D>(0x22AB, "FullLoadRatedSpeed", &D::m_fullLoadRatedSpeed, 100),
        R<D>(RID_MaxOperatingSpeed, "MaxOperatingSpeed", &D::m_maxOperatingSpeed, 10),
        R<D>(0x22B2, "MotorKT", &D::m_motorKT, 100),
        W<D>(RID_MotorPoles, "MotorPoles", &D::m_motorPoles),
        R<D>(RID_PeakCurrent, "PeakCurrent", &D::m_peakCurrent, 100),
        R<D>(0x226A, "PhaseResistanceRk", &D::m_phaseResistance, 1000),
        R<D>(0x22A8, "RatedFrequency", &D::m_ratedFrequency, 10),
        R<D>(0x22AC, "RatedPowerFactor", &D::m_ratedPowerFactor, 1000),
        T<D>(0x2268, "RatedVoltage", &D::m_ratedVoltage),
        R<D>(RID_RotorInertia, "RotorInertia", &D::m_rotorInertia, 1000000),
        T<D>(0x22B0, "SaturationBreakpt1", &D::m_saturationBreakpt1),
        T<D>(0x22B1, "SaturationBreakpt2", &D::m_saturationBreakpt2),
        R<D>(0x22AF, "StatorInductance", &D::m_statorInductance, 100),
        R<D>(0x2263, "ThermalTimeConstant", &D::m_thermalTimeConstant, 10),
        R<D>(0x22AA, "TransientInductance", &D::m_transientInductance, 1000),
        Name<D>(),
    };
    return rows;
}

template <class D>
int StoredValue(const MotorField<D>& f, const D& d) {
    // Halves round away from zero: 0.125 with factor 100 gives 12.5 and is stored as 13. The
    // scaled value must fit an int.
    if (f.kind == MotorFieldKind::Real) return static_cast<int>(std::llround(d.*f.real * f.factor));
    // Word fields ignore the factor. A text row has a null word pointer and falls through to 0,
    // which says nothing about the name.
    if (f.word) return static_cast<int>(d.*f.word);
    return 0;
}

template <class D>
void TakeStoredValue(const MotorField<D>& f, D& d, long long stored) {
    switch (f.kind) {
        // Dividing by the row's factor undoes the scaling, so 162 with factor 100 reads back as
        // 1.62; digits lost to rounding when storing do not return.
        case MotorFieldKind::Real: d.*f.real = static_cast<double>(stored) / f.factor; break;
        case MotorFieldKind::Word:
        // Only the low 16 bits are kept: 65541 becomes 5 and -1 becomes 65535.
        case MotorFieldKind::WordTrunc: d.*f.word = static_cast<WORD>(stored & 0xFFFF); break;
        case MotorFieldKind::Text: break;
    }
}

// The template bodies are visible only here, so other sources can link only to these
// instantiations. A further description type needs its own pair.
template int StoredValue(const MotorField<MotorDesc>&, const MotorDesc&);
template int StoredValue(const MotorField<MotorDescXol4>&, const MotorDescXol4&);
template int StoredValue(const MotorField<MotorDescXol4Vector>&, const MotorDescXol4Vector&);
template void TakeStoredValue(const MotorField<MotorDesc>&, MotorDesc&, long long);
template void TakeStoredValue(const MotorField<MotorDescXol4>&, MotorDescXol4&, long long);
template void TakeStoredValue(const MotorField<MotorDescXol4Vector>&, MotorDescXol4Vector&, long long);

}  // namespace motorfields
