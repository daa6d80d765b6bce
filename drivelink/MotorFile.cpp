/*
 * Builds the list of servo motors from the user's definition file and then, if the settings allow,
 * from one installed standard file, and writes single motors back to the user file. Load runs
 * LoadFromFile once per file; that method checks the format, turns the accepted sections into
 * MotorDesc objects and appends those whose name is not yet in the list. The check leaves the
 * rejected section numbers in m_rejected for the loop that follows it. Storing and overwriting use
 * neither the list nor that set.
 */
#include "drivelink/MotorFile.h"

#include "drivelink/DdfUtil.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

CALDX_IMPLEMENT_DYNAMIC(MotorFile, CObject)

namespace {
const std::vector<std::string>& KnownKeys() {
    static const std::vector<std::string> keys = {
        "name",         "motorPoles",      "encoderLines",    "encoderExponent",   "encoderMarker", "encoderU",
        "encoderRef",   "variableGain",    "encoderType",     "rotorInertia",      "motorKE",       "phaseResistance",
        "phaseInductance", "maxOperatingSpeed", "peakCurrent", "continuousCurrent", "valid"};
    return keys;
}
}  // namespace

std::string MotorFile::GetMotorPath() { return ddf::PathSetting("UserDDFfile", "motor.ddf"); }
std::string MotorFile::GetStdMotorPath() { return ddf::PathSetting("StandardDDFfile", "stdmotor.ddf"); }
std::string MotorFile::GetVyxStdMotorPath() { return ddf::PathSetting("VyxStandardDDFfile", "vyxstdmotor.ddf"); }

int MotorFile::CheckAccess() { return ddf::CheckAccess(GetMotorPath()); }

// Revision and rejected sections are replaced even when the check fails. After Load has read both
// files, GetRevision therefore answers for the standard one.
int MotorFile::IsValidFormat(const std::string& file) {
    ddf::FormatCheck c = ddf::CheckFormat(file, {0x4130, 0x4131, 0x4132, 0x4133}, KnownKeys());
    m_revision = c.revision;
    m_rejected = c.rejectedSections;
    return c.ok;
}

void MotorFile::LoadFromFile(const std::string& file, MotorDescList& list, unsigned short interfaceRevision,
                             int standard) {
    ddf::FileReading reading(file);
    if (!IsValidFormat(file)) return;
    const int count = ddf::NameCount(file);
    // Sections with unknown keys are marked in the user file; a standard file
    // is never written, its rejected sections are only skipped.
    ddf::MarkSectionsInvalid(file, m_rejected, standard != 0);
    // n is the number in the section name, so skipping does not renumber the rest: with 5 names
    // and section 2 rejected, Motor0, Motor1, Motor3 and Motor4 are read.
    for (int n = 0; n < count && n < ddf::kMaxMotorSections; ++n) {
        if (m_rejected.count(n)) continue;
        auto m = std::make_unique<MotorDesc>();
        m->m_bStandard = standard;
        if (!m->ReadFromINIFile(file, interfaceRevision, static_cast<unsigned>(n))) continue;
        bool duplicate = false;
        // The list still holds the motors of files loaded before. Since Load reads the user file
        // first, a user motor wins over a standard one of the same name, which is reported and
        // dropped.
        for (const auto& e : list) duplicate = duplicate || e->HasSameName(*m);
        if (duplicate) {
            ddf::ShowError(ddf::WithFile(ddf::Msg(14172, ddf::Printf("Motor%d", n), m->GetDisplayName()), file),
                           14172, 14173);
            continue;
        }
        list.push_back(std::move(m));
    }
}

void MotorFile::Load(MotorDescList& list, unsigned short interfaceRevision, MotorDDFTypeEnum kind) {
    CheckAccess();
    LoadFromFile(GetMotorPath(), list, interfaceRevision, 0);
    std::string ini;
    GetINIFileName(ini);
    // An absent setting counts as 1, so the standard file is read unless it was turned off.
    const int useStd = static_cast<int>(GetPrivateProfileInt("Motor", "UseStdMotorDDF", 1, ini.c_str()));
    if (useStd != 0) {
        std::string std;
        if (kind == eStandardDDF) std = GetStdMotorPath();
        else if (kind == eVyxStandardDDF) std = GetVyxStdMotorPath();
        else return;
        if (!ddf::FileExists(std)) {
            plat::MessageBox(ddf::WithFile("ERROR: Can not find Motor Definition file. ", std));
        } else {
            LoadFromFile(std, list, interfaceRevision, 1);
        }
    } else if (list.empty()) {
        plat::MessageBox(ddf::WithFile("ERROR: Preferences has \"Use the Standard Motor DDF file\" disabled.\n"
                                       "At least one motor must be defined in the Motor Definition file: ",
                                       GetMotorPath()));
    }
}

int MotorFile::FindDDFMotorNumber(const std::string& file, const MotorDesc& motor, int& number) {
    return ddf::FindMotorSection(file, motor.m_name, number);
}

int MotorFile::StoreDef(MotorDesc& motor) {
    if (!CheckAccess()) return 0;
    return motor.WriteNewMotorToINIFile(GetMotorPath());
}

int MotorFile::StoreDef(unsigned short interfaceRevision, MotorDesc& motor) {
    if (!motor.IsValid(interfaceRevision, 0, 1)) return 0;
    return StoreDef(motor);
}

int MotorFile::OverWriteDef(unsigned short interfaceRevision, MotorDesc& motor) {
    if (!motor.IsValid(interfaceRevision, 0, 1)) return 0;
    if (!CheckAccess()) return 0;
    const std::string path = GetMotorPath();
    int n = -1;
    // The target section is found by name in the file as it stands now, so a motor renamed since
    // it was read is not found and nothing is written.
    if (!FindDDFMotorNumber(path, motor, n)) {
        plat::MessageBox(ddf::Printf("Error: Could not find matching motor name(%s) to overwrite DDF data.\n%s",
                                     motor.GetDisplayName().c_str(), path.c_str()));
        return 0;
    }
    return motor.WriteToINIFile(path, static_cast<unsigned>(n));
}
