/*
 * Sorts the sections of a shared motor file into a servo list and a vector list, and writes single
 * motors of either kind back to the user file. Load reads the user file, then the standard file if
 * enabled, through LoadFromFile, which tries each accepted section as a servo motor and, when
 * servo keys are missing, as a vector motor. A name may occur only once across both lists.
 * Overwriting goes through one routine for both kinds, which first makes sure that the name is not
 * in the standard file.
 */
#include "drivelink/MotorFileXol4.h"

#include "drivelink/DdfUtil.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"

CALDX_IMPLEMENT_DYNAMIC(MotorFileXol4, CObject)

namespace {
// Holds the keys of both kinds, such as motorKE for servo and motorKT for vector motors, because
// the format check runs before the kind of a section is known.
const std::vector<std::string>& KnownKeys() {
    static const std::vector<std::string> keys = {
        "name", "folder", "continuousCurrent", "encoderPhaseAngle", "fullLoadRatedCurrent", "fullLoadRatedSpeed",
        "maxOperatingSpeed", "motorKE", "motorKT", "motorPoles", "peakCurrent", "phaseResistanceRk",
        "phaseInductanceRk", "ratedFrequency", "ratedPowerFactor", "ratedVoltage", "rotorInertia",
        "saturationBreakpt1", "saturationBreakpt2", "statorInductance", "thermalTimeConstant", "transientInductance",
        "valid"};
    return keys;
}

}  // namespace

std::string MotorFileXol4::GetMotorPath() { return ddf::PathSetting("RkUserDDFfile", "rkmotor.ddf"); }
std::string MotorFileXol4::GetStdMotorPath() { return ddf::PathSetting("RkStandardDDFfile", "rkstdmotor.ddf"); }

int MotorFileXol4::CheckAccess() { return ddf::CheckAccess(GetMotorPath()); }

int MotorFileXol4::IsValidFormat(const std::string& file) {
    ddf::FormatCheck c = ddf::CheckFormat(file, {0x4132}, KnownKeys());
    m_revision = c.revision;
    m_rejected = c.rejectedSections;
    return c.ok;
}

BOOL MotorFileXol4::HasExistingName(const std::string& name, const MotorDescXol4List& servos,
                                    const MotorDescXol4VectorList& vectors) {
    for (const auto& m : servos)
        if (ddf::SameMotorName(m->m_name, name)) return TRUE;
    for (const auto& m : vectors)
        if (ddf::SameMotorName(m->m_name, name)) return TRUE;
    return FALSE;
}

void MotorFileXol4::LoadFromFile(const std::string& file, MotorDescXol4List& servos, MotorDescXol4VectorList& vectors,
                                 unsigned short interfaceRevision, int standard) {
    ddf::FileReading reading(file);
    if (!IsValidFormat(file)) return;
    const int count = ddf::NameCount(file);
    ddf::MarkSectionsInvalid(file, m_rejected, standard != 0);
    for (int n = 0; n < count && n < ddf::kMaxMotorSections; ++n) {
        if (m_rejected.count(n)) continue;
        const unsigned sec = static_cast<unsigned>(n);
        // Tests against both lists as they are at the time of the call, so it must run before the
        // motor is moved into one of them. It also shows the error, so call it once per motor.
        auto duplicate = [&](MotorDescXol4Base& m) {
            if (!HasExistingName(m.m_name, servos, vectors)) return false;
            ddf::ShowError(ddf::WithFile(ddf::Msg(14172, ddf::Printf("Motor%d", n), m.GetDisplayName()), file), 14172,
                           14173);
            return true;
        };
        auto servo = std::make_unique<MotorDescXol4>();
        servo->m_bStandard = standard;
        // A section already marked invalid, or with too long a name, ends here and is not tried as
        // a vector motor.
        if (!servo->ReadFromINIFile(file, interfaceRevision, sec)) continue;
        std::string servoMissing, vectorMissing;
        // The servo test comes first, so a section with both key sets complete becomes a servo
        // motor. Once complete, it is not tried as a vector motor even if its values or its name
        // are turned down.
        if (servo->HasAllParameters(servoMissing)) {
            if (!servo->IsValid(interfaceRevision, 0, 0)) servo->SetInvalid(file, sec);
            else if (!duplicate(*servo)) servos.push_back(std::move(servo));
            continue;
        }
        auto vector = std::make_unique<MotorDescXol4Vector>();
        vector->m_bStandard = standard;
        if (vector->ReadFromINIFile(file, interfaceRevision, sec) && vector->HasAllParameters(vectorMissing)) {
            if (!vector->IsValid(interfaceRevision, 0, 0)) vector->SetInvalid(file, sec);
            else if (!duplicate(*vector)) vectors.push_back(std::move(vector));
            continue;
        }
        // Neither key set is complete. m_valid has to be tested before SetInvalid clears it. In a
        // user file the mark also makes the next load drop the section at the servo read, without
        // this message; a standard file is not marked, so its section is reported again.
        if (servo->m_valid) {
            servo->SetInvalid(file, sec);
            std::string text = ddf::Printf(
                "ERROR: The [Motor %d] section of your .ddf file is missing necessary parameters.\nFor Servo mode, "
                "missing  {%s}\n For Vector mode, missing {%s}\n",
                n, servoMissing.c_str(), vectorMissing.c_str());
            ddf::ShowError(ddf::WithFile(text, file), 14522, 14522);
        }
    }
}

void MotorFileXol4::Load(MotorDescXol4List& servos, MotorDescXol4VectorList& vectors, unsigned short interfaceRevision) {
    CheckAccess();
    LoadFromFile(GetMotorPath(), servos, vectors, interfaceRevision, 0);
    std::string ini;
    GetINIFileName(ini);
    if (GetPrivateProfileInt("Motor", "UseRkStdMotorDDF", 1, ini.c_str()) != 0) {
        const std::string std = GetStdMotorPath();
        if (!ddf::FileExists(std)) plat::MessageBox(ddf::WithFile("ERROR: Can not find Motor Definition file. ", std));
        else LoadFromFile(std, servos, vectors, interfaceRevision, 1);
    }
    // After Load the servo list has at least one entry, even if only vector motors were found. The
    // dummy goes into the list only, not into a file.
    if (servos.empty()) {
        auto dummy = std::make_unique<MotorDescXol4>();
        dummy->LoadDummyServoMotor();
        servos.push_back(std::move(dummy));
    }
}

int MotorFileXol4::LoadDef(const std::string& file, MotorDescXol4& pattern, MotorDescXol4& out,
                           unsigned short interfaceRevision) {
    int any = 0;
    ddf::FileReading reading(file);
    const int count = ddf::NameCount(file);
    for (int n = 0; n < count && n < ddf::kMaxMotorSections; ++n) {
        // The name must match exactly here, while the other lookups go through ddf helpers. The
        // loop does not stop at a match: if Motor1 and Motor4 both match and can be read, out ends
        // up holding Motor4. Only the name of pattern is used.
        if (plat::ProfileString(ddf::Printf("Motor%d", n), "name", "", file) != pattern.m_name) continue;
        if (out.ReadFromINIFile(file, interfaceRevision, static_cast<unsigned>(n))) any = 1;
    }
    return any;
}

int MotorFileXol4::FindDDFMotorNumber(const std::string& file, const std::string& name, int& number) {
    return ddf::FindMotorSection(file, name, number);
}

int MotorFileXol4::StoreDef(MotorDescXol4& motor) {
    if (!CheckAccess()) return 0;
    return motor.WriteNewMotorToINIFile(GetMotorPath());
}

// Does not call IsValid itself, and unlike servo motors, vector motors have no StoreDef overload
// that does so first.
int MotorFileXol4::StoreDef(MotorDescXol4Vector& motor) {
    if (!CheckAccess()) return 0;
    return motor.WriteNewMotorToINIFile(GetMotorPath());
}

int MotorFileXol4::StoreDef(unsigned short interfaceRevision, MotorDescXol4& motor) {
    if (!motor.IsValid(interfaceRevision, 0, 1)) return 0;
    return StoreDef(motor);
}

int MotorFileXol4::_OverWrite(unsigned short interfaceRevision, MotorDescXol4Base& motor) {
    if (!motor.IsValid(interfaceRevision, 0, 1)) return 0;
    const std::string std = GetStdMotorPath();
    int n = -1;
    // A missing standard file is no error here, it just cannot hold the name. The number found in
    // it would mean nothing in the user file, so a match ends the call and n is looked up again
    // below.
    if (ddf::FileExists(std) && FindDDFMotorNumber(std, motor.m_name, n)) {
        plat::MessageBox(ddf::Printf("Error: You can not overwrite the Standard Motor DDF file.\n"
                                     "Found matching motor name(%s) in this file.\n%s",
                                     motor.GetDisplayName().c_str(), std.c_str()));
        return 0;
    }
    if (!CheckAccess()) return 0;
    const std::string path = GetMotorPath();
    if (!FindDDFMotorNumber(path, motor.m_name, n)) {
        plat::MessageBox(ddf::Printf("Error: Could not find matching motor name(%s) to overwrite DDF data.\n%s",
                                     motor.GetDisplayName().c_str(), path.c_str()));
        return 0;
    }
    // Taking the base class is enough for both kinds, because the parameters are written through
    // the virtual _WriteParameters.
    return motor.WriteToINIFile(path, static_cast<unsigned>(n));
}

int MotorFileXol4::OverWriteDef(unsigned short interfaceRevision, MotorDescXol4& motor) {
    return _OverWrite(interfaceRevision, motor);
}

int MotorFileXol4::OverWriteDef(unsigned short interfaceRevision, MotorDescXol4Vector& motor) {
    return _OverWrite(interfaceRevision, motor);
}
