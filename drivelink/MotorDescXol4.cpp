/*
 * Handles two kinds of motor record, servo and vector, over one shared base that reads, writes and
 * validates numbered MotorN sections. The base does the common steps and calls _ReadParameters,
 * _WriteParameters and IsValid(int) for the fields of each kind. Reading only fills the fields,
 * with marker values for absent parameters; HasAllParameters then lists every gap, while IsValid
 * stops at the first bad value. Range checks throw a key name that _Validate turns into a report.
 * The write methods pass the section name through m_pendingSection, which must be set before
 * _WriteParameters runs.
 */
#include "drivelink/MotorDescXol4.h"

#include "drivelink/DdfUtil.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

#include <cmath>
#include <functional>
#include <initializer_list>

CALDX_IMPLEMENT_SERIAL(MotorDescXol4, CObject, 1000)
CALDX_IMPLEMENT_SERIAL(MotorDescXol4Vector, CObject, 1000)

namespace {
// Thrown for a parameter that was not given, and caught in _Validate. The unnamed namespace keeps
// it distinct from the type of the same name in MotorDesc.cpp.
struct Missing {
    std::string key;
};
// Thrown for a value that is present but fits none of the ranges given to Check.
struct OutOfRange {
    std::string key;
};
// One allowed interval, both ends included, and the lowest interface revision that accepts it.
struct Range {
    double lo, hi;
    WORD rev;
};

// Raises minRevision to the first range that holds v.
void Check(double v, bool unset, const char* key, std::initializer_list<Range> ranges, WORD& minRevision) {
    // Tested before the ranges, so a marker value is reported as missing and not as out of range.
    if (unset) throw Missing{key};
    // The first range that fits wins, so a list must run from the lowest revision to the highest.
    // With {0, 400, 21} and {0, 3000, 33}, 400 needs 21 and 500 needs 33.
    for (const Range& r : ranges) {
        if (v >= r.lo && v <= r.hi) {
            // Only ever raises the revision, so the checks of one motor can run in any order and
            // the highest need remains.
            if (r.rev > minRevision) minRevision = r.rev;
            return;
        }
    }
    // Also reached by a NaN, which fits no interval.
    throw OutOfRange{key};
}
// An exact comparison is enough here, because the marker is assigned as it stands and is never the
// result of a calculation.
bool Unset(double v) { return v == kUnsetDouble; }
// The overload for words lets the parameter lists below use Unset for both field types.
bool Unset(WORD v) { return v == 0xFFFF; }

// Rounds to the nearest integer, with halves going up: 0.000111 at scale 1000000 gives 111.
long long Scaled(double v, double scale) { return static_cast<long long>(std::floor(v * scale + 0.5)); }

// Adds name to d when a and b differ once scaled to the drive's integer unit
// (only the low 16 bits compared where the drive keeps 16).
void AddIfDiffers(std::vector<std::string>& d, double a, double b, double scale, bool low16, const char* name) {
    long long x = Scaled(a, scale), y = Scaled(b, scale);
    if (low16) {
        // Values a multiple of 65536 units apart count as equal here: at scale 10, 6600 gives
        // 66000, which masks to 464, the same as 46.4.
        x &= 0xFFFF;
        y &= 0xFFFF;
    }
    if (x != y) d.push_back(name);
}

// The unset test is made by the caller while building the list, so one list can mix double and
// word parameters.
struct Needed {
    bool unset;
    const char* key;
};
// Appends ",key" to missing for each unset parameter; 1 when none was unset.
int CollectMissing(std::string& missing, const std::string& name, const std::string& folder,
                   std::initializer_list<Needed> params) {
    // Remembering the length lets the result reflect only what this call adds, even when the
    // caller passes text in missing.
    size_t before = missing.size();
    // The name is added without a comma and the rest with one. With no name and no folder the text
    // is "name,folder"; with only motorKE unset it is ",motorKE".
    if (name.empty()) missing += "name";
    if (folder.empty()) missing += ",folder";
    for (const Needed& p : params)
        if (p.unset) (missing += ",") += p.key;
    return missing.size() == before ? 1 : 0;
}
}  // namespace

// ---- shared part ----

BOOL MotorDescXol4Base::HasSameName(const MotorDescXol4Base& other) const {
    // Uses the same name rule as MotorDesc, so the motor classes agree on which names match.
    return ddf::SameMotorName(m_name, other.m_name) ? TRUE : FALSE;
}

// An unnamed motor gets a text from the string resources, so messages are not left blank.
std::string MotorDescXol4Base::GetDisplayName() const {
    return m_name.empty() ? LoadMessageString(14207) : m_name;
}

std::string MotorDescXol4Base::_SectionText() const {
    return ddf::Printf("Motor%d (%s)", static_cast<int>(m_sectionNumber), GetDisplayName().c_str());
}

// Runs the range checks of the concrete motor kind first, because they bring m_minRevision up to
// date for the revision test below. A motor whose m_valid is 0 is refused silently.
int MotorDescXol4Base::IsValid(unsigned short interfaceRevision, int catalogueMotor, int uploaded) {
    if (m_valid == 0 || !IsValid(uploaded)) return 0;
    // Both sides are reduced to true or false before comparing, since any nonzero value counts as
    // set.
    if ((catalogueMotor != 0) != (IsBrissen() != 0)) {
        // The message for an uploaded motor names the motor alone; the other one names its section
        // as well, since there the motor comes from a file.
        UINT id = uploaded ? 14068 : 14063;
        std::string text = uploaded ? ddf::Msg(id, GetDisplayName(), "Brissen flag")
                                    : ddf::Msg(id, _SectionText(), "Brissen flag");
        ddf::ShowError(ddf::WithFile(text, m_source), id, 14522);
        return 0;
    }
    // Applies to uploaded motors only. A thermal time constant of 500 brings the minimum to 33, so
    // an interface at revision 32 is refused.
    if (uploaded && (interfaceRevision < m_minRevision || interfaceRevision > m_maxRevision)) {
        std::string rev = ddf::Printf("%d, the User Application is at Quadrel Interface rev %d ", m_minRevision,
                                      interfaceRevision);
        OkBox(ddf::WithFile(ddf::Msg(14563, _MotorText(), rev), m_source).c_str(), 14563);
        return 0;
    }
    return 1;
}

// Unlike MotorDesc, this does not check ranges or missing parameters: 1 means only that the
// section was read. Call IsValid or HasAllParameters before relying on the values. The interface
// revision is not used.
int MotorDescXol4Base::ReadFromINIFile(const std::string& file, unsigned short, unsigned int section) {
    m_source = file;
    m_sectionNumber = static_cast<int16_t>(section);
    const std::string sec = ddf::Printf("Motor%u", section);
    // Read before anything else, so for a section marked invalid the name, folder and parameters
    // keep what they held before the call.
    m_valid = GetPrivateProfileUINT16(sec.c_str(), "valid", 1, file.c_str());
    if (m_valid == 0) return 0;
    char buf[129];
    GetPrivateProfileString(sec.c_str(), "name", "", buf, sizeof buf, file.c_str());
    m_name = buf;
    // The buffer holds up to 128 characters, so an overlong name is noticed instead of being cut
    // to 12.
    if (m_name.size() > 12) {
        ddf::ShowError(ddf::WithFile(ddf::Msg(14069, "'" + sec + "'", "'" + m_name + "'"), file), 14069, 14522);
        SetInvalid(file, section);
        return 0;
    }
    GetPrivateProfileString(sec.c_str(), "folder", "", buf, sizeof buf, file.c_str());
    m_folder = buf;
    // Each motor kind reads its own keys here; the base knows only the name and the folder.
    _ReadParameters(file, sec);
    return 1;
}

// Takes over the file and section as the object's own before the edit is made, so they stay
// changed even when Commit fails and 0 is returned.
int MotorDescXol4Base::WriteToINIFile(const std::string& file, unsigned int section) {
    m_source = file;
    m_sectionNumber = static_cast<int16_t>(section);
    ddf::Edit e(file);
    const std::string sec = ddf::Printf("Motor%u", section);
    e.Write(sec, "name", m_name);
    e.Write(sec, "folder", m_folder);
    // The parameters go into the section named by the editor's current section.
    m_pendingSection = sec;
    _WriteParameters(e);
    return e.Commit() ? 1 : 0;
}

// Appends the motor as a new section. Sections count from 0, so a nameCount of 5 puts it in Motor5
// and raises the count to 6. Text that is not a number counts as 0.
int MotorDescXol4Base::WriteNewMotorToINIFile(const std::string& file) {
    ddf::Edit e(file);
    unsigned c = static_cast<unsigned>(std::strtoul(e.Read("Definition", "nameCount", "0").c_str(), nullptr, 10));
    // Refuses a full file before any edit is made.
    if (c >= static_cast<unsigned>(ddf::kMaxMotorSections)) return 0;
    e.Write("Definition", "nameCount", ddf::Printf("%u", c + 1));
    const std::string sec = ddf::Printf("Motor%u", c);
    e.Write(sec, "name", m_name);
    e.Write(sec, "folder", m_folder);
    // Must come before _WriteParameters, which has no section argument and would otherwise use the
    // one left by an earlier write.
    m_pendingSection = sec;
    _WriteParameters(e);
    // The source and section change only after a successful Commit, so a failed append leaves the
    // object tied to where it was.
    if (!e.Commit()) return 0;
    m_source = file;
    m_sectionNumber = static_cast<int16_t>(c);
    return 1;
}

// Clears the flag in memory too, so the three-argument IsValid refuses this object at once.
void MotorDescXol4Base::SetInvalid(const std::string& file, unsigned int section) {
    m_valid = 0;
    ddf::MarkSectionInvalid(file, section, m_bStandard != 0);
}

// Runs the checks at once and turns their exceptions into a report and 0. Only the two local types
// are caught, so anything else thrown inside checks reaches the caller. On failure m_valid keeps
// its value, and m_minRevision may already have been raised by the checks that passed.
int MotorDescXol4Base::_Validate(int uploaded, const std::function<void()>& checks) {
    try {
        checks();
    } catch (const Missing& e) {
        _Report(true, uploaded, e.key);
        return 0;
    } catch (const OutOfRange& e) {
        _Report(false, uploaded, e.key);
        return 0;
    }
    m_valid = 1;
    return 1;
}

// Same report as in MotorDesc, but with 14522 as the last argument in place of 14099.
void MotorDescXol4Base::_Report(bool missing, int uploaded, const std::string& key) const {
    ddf::ReportMotorKey(missing, uploaded, GetDisplayName(), _SectionText(), key, m_source, 14522);
}

// ---- servo motor ----

MotorDescXol4::MotorDescXol4(const std::string& name, const std::string& folder, WORD motorId, double peakCurrent,
                             double continuousCurrent, WORD poles, double rotorInertia, double motorKE,
                             double phaseResistance, double phaseInductance, double maxOperatingSpeed,
                             double thermalTimeConstant, double encoderPhaseAngle, WORD, WORD minRevision,
                             WORD maxRevision, const std::string& source, int16_t sectionNumber, int)
    : m_motorId(motorId),
      m_peakCurrent(peakCurrent),
      m_continuousCurrent(continuousCurrent),
      m_motorPoles(poles),
      m_rotorInertia(rotorInertia),
      m_motorKE(motorKE),
      m_phaseResistance(phaseResistance),
      m_phaseInductance(phaseInductance),
      m_maxOperatingSpeed(maxOperatingSpeed),
      m_thermalTimeConstant(thermalTimeConstant),
      m_encoderPhaseAngle(encoderPhaseAngle) {
    // These members belong to the base class, so they cannot appear in this constructor's
    // initializer list and are assigned here.
    m_name = name;
    m_folder = folder;
    // The motor counts as valid without its values having been checked.
    m_valid = 1;
    m_minRevision = minRevision;
    m_maxRevision = maxRevision;
    m_source = source;
    m_sectionNumber = sectionNumber;
    m_bStandard = 0;
}

// Exact equality of the whole record, including source, section and revision limits. The same
// motor read from two files is therefore unequal; HasSameParameters is the test for equal motor
// data.
bool MotorDescXol4::operator==(const MotorDescXol4& o) const {
    return m_name == o.m_name && m_folder == o.m_folder && m_motorId == o.m_motorId &&
           m_peakCurrent == o.m_peakCurrent && m_continuousCurrent == o.m_continuousCurrent &&
           m_motorPoles == o.m_motorPoles && m_rotorInertia == o.m_rotorInertia && m_motorKE == o.m_motorKE &&
           m_phaseResistance == o.m_phaseResistance && m_phaseInductance == o.m_phaseInductance &&
           m_maxOperatingSpeed == o.m_maxOperatingSpeed && m_thermalTimeConstant == o.m_thermalTimeConstant &&
           m_encoderPhaseAngle == o.m_encoderPhaseAngle && m_valid == o.m_valid &&
           m_minRevision == o.m_minRevision && m_maxRevision == o.m_maxRevision && m_source == o.m_source &&
           m_sectionNumber == o.m_sectionNumber && m_bStandard == o.m_bStandard;
}

// Supplies the motor's part of the revision message in the base IsValid. The id is included only
// when there is one.
std::string MotorDescXol4::_MotorText() const {
    return m_motorId == 0xFFFF ? m_name : ddf::Printf("MotorId: %d, name: %s", m_motorId, m_name.c_str());
}

// Compares at the resolution of scaled integers and appends a label to d for each difference. d is
// not cleared, and only labels added by this call affect the result. Name and folder are not
// compared.
BOOL MotorDescXol4::HasSameParameters(const MotorDescXol4& o, std::vector<std::string>& d) const {
    size_t before = d.size();
    auto f = [&](double a, double b, double scale, bool low16, const char* n) { AddIfDiffers(d, a, b, scale, low16, n); };
    if (m_motorId != o.m_motorId) d.push_back("MotorID");
    // Compared in full, because the permitted 9999.99 becomes 999999 at scale 100 and would not
    // fit in 16 bits.
    f(m_peakCurrent, o.m_peakCurrent, 100, false, "Peak Current");
    f(m_continuousCurrent, o.m_continuousCurrent, 100, false, "Continuous Current");
    if (m_motorPoles != o.m_motorPoles) d.push_back("Motor Poles");
    // At this scale the smallest inertia that IsValid accepts, 0.000001, is exactly one unit.
    f(m_rotorInertia, o.m_rotorInertia, 1000000, false, "Rotor Inertia");
    f(m_motorKE, o.m_motorKE, 10, true, "Motor KE");
    // Masking loses nothing for a value within the valid range: 65 at scale 1000 gives 65000,
    // which is below 65536.
    f(m_phaseResistance, o.m_phaseResistance, 1000, true, "Phase Resistance Rk");
    f(m_phaseInductance, o.m_phaseInductance, 1000, false, "Phase Inductance Rk");
    f(m_maxOperatingSpeed, o.m_maxOperatingSpeed, 10, true, "Max Operating Speed");
    f(m_thermalTimeConstant, o.m_thermalTimeConstant, 10, true, "Thermal Time Constant");
    f(m_encoderPhaseAngle, o.m_encoderPhaseAngle, 10, true, "Encoder Phase Angle");
    return d.size() == before ? TRUE : FALSE;
}

// Lists every gap in one pass, using the INI key names, where IsValid would stop at the first. The
// folder is required here, but the motor id is not, since a motor may have none.
int MotorDescXol4::HasAllParameters(std::string& missing) const {
    return CollectMissing(missing, m_name, m_folder,
                          {{Unset(m_peakCurrent), "peakCurrent"},
                           {Unset(m_continuousCurrent), "continuousCurrent"},
                           {Unset(m_motorPoles), "motorPoles"},
                           {Unset(m_rotorInertia), "rotorInertia"},
                           {Unset(m_motorKE), "motorKE"},
                           {Unset(m_phaseResistance), "phaseResistanceRk"},
                           {Unset(m_phaseInductance), "phaseInductanceRk"},
                           {Unset(m_maxOperatingSpeed), "maxOperatingSpeed"},
                           {Unset(m_thermalTimeConstant), "thermalTimeConstant"},
                           {Unset(m_encoderPhaseAngle), "encoderPhaseAngle"}});
}

// The checks run in this order and the first failure ends them, so one call reports at most one
// key. Passing m_minRevision by reference lets each check raise the member directly.
int MotorDescXol4::IsValid(int uploaded) {
    return _Validate(uploaded, [&] {
        if (m_name.empty()) throw Missing{"name"};
        Check(m_peakCurrent, Unset(m_peakCurrent), "peakCurrent", {{0, 9999.99, 21}}, m_minRevision);
        Check(m_continuousCurrent, Unset(m_continuousCurrent), "continuousCurrent", {{0, 9999.99, 21}}, m_minRevision);
        Check(m_motorPoles, Unset(m_motorPoles), "motorPoles", {{2, 120, 21}}, m_minRevision);
        Check(m_rotorInertia, Unset(m_rotorInertia), "rotorInertia", {{0.000001, 90, 21}}, m_minRevision);
        Check(m_motorKE, Unset(m_motorKE), "motorKE", {{1, 5000, 21}}, m_minRevision);
        // Zero is a legal value here and in several other ranges, which is why an absent key needs
        // its own marker instead of 0.
        Check(m_phaseResistance, Unset(m_phaseResistance), "phaseResistanceRk", {{0, 65, 21}}, m_minRevision);
        Check(m_phaseInductance, Unset(m_phaseInductance), "phaseInductanceRk", {{0, 500, 21}}, m_minRevision);
        Check(m_maxOperatingSpeed, Unset(m_maxOperatingSpeed), "maxOperatingSpeed", {{0, 40000, 21}}, m_minRevision);
        // The wider range needs a newer interface: 55 is accepted from revision 21, but 1000 needs
        // 33.
        Check(m_thermalTimeConstant, Unset(m_thermalTimeConstant), "thermalTimeConstant",
              {{0, 400, 21}, {0, 3000, 33}}, m_minRevision);
        // The limit is one tenth below a full turn, matching the resolution of 0.1 used in
        // HasSameParameters.
        Check(m_encoderPhaseAngle, Unset(m_encoderPhaseAngle), "encoderPhaseAngle", {{0, 359.9, 21}}, m_minRevision);
    });
}

// Fills in a complete motor whose values all lie within the ranges of IsValid, at revision 21. The
// motor id, source, section and revision limits are not touched.
void MotorDescXol4::LoadDummyServoMotor() {
    m_name = "GenericServo";
    m_folder = "200V|Servo";
    m_peakCurrent = 2.0;
    m_continuousCurrent = 1.0;
    m_motorPoles = 8;
    m_rotorInertia = 0.000111;
    m_motorKE = 44;
    m_phaseResistance = 0.66;
    m_phaseInductance = 8.8;
    m_maxOperatingSpeed = 3333;
    m_thermalTimeConstant = 55;
    m_encoderPhaseAngle = 111;
    m_valid = 1;
}

void MotorDescXol4::_ReadParameters(const std::string& file, const std::string& sec) {
    const char* f = file.c_str();
    const char* s = sec.c_str();
    // An absent key yields the marker that Unset recognises, so IsValid and HasAllParameters can
    // tell it from a real 0.
    auto d = [&](const char* key) { return GetPrivateProfileDouble(s, key, kUnsetDouble, f); };
    m_peakCurrent = d("peakCurrent");
    m_continuousCurrent = d("continuousCurrent");
    m_motorPoles = GetPrivateProfileUINT16(s, "motorPoles", 0xFFFF, f);
    m_rotorInertia = d("rotorInertia");
    m_motorKE = d("motorKE");
    m_phaseResistance = d("phaseResistanceRk");
    m_phaseInductance = d("phaseInductanceRk");
    m_maxOperatingSpeed = d("maxOperatingSpeed");
    m_thermalTimeConstant = d("thermalTimeConstant");
    m_encoderPhaseAngle = d("encoderPhaseAngle");
}

// The key names must match those in _ReadParameters, or a written motor would come back with
// parameters missing. The motor id is not written.
void MotorDescXol4::_WriteParameters(ddf::Edit& e) const {
    // The section chosen by the calling write method, which has to set it first.
    const std::string& s = m_pendingSection;
    e.WriteDouble(s, "peakCurrent", m_peakCurrent);
    e.WriteDouble(s, "continuousCurrent", m_continuousCurrent);
    e.WriteInt(s, "motorPoles", m_motorPoles);
    e.WriteDouble(s, "rotorInertia", m_rotorInertia);
    e.WriteDouble(s, "motorKE", m_motorKE);
    e.WriteDouble(s, "phaseResistanceRk", m_phaseResistance);
    e.WriteDouble(s, "phaseInductanceRk", m_phaseInductance);
    e.WriteDouble(s, "maxOperatingSpeed", m_maxOperatingSpeed);
    e.WriteDouble(s, "thermalTimeConstant", m_thermalTimeConstant);
    e.WriteDouble(s, "encoderPhaseAngle", m_encoderPhaseAngle);
}

// The order of fields is the archive format and must be the same in both branches. There is no
// revision test here, so adding or moving a field would make existing archives unreadable. Source,
// section and revision limits are not stored.
void MotorDescXol4::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << m_folder << m_motorId << m_peakCurrent << m_continuousCurrent << m_motorPoles << m_rotorInertia
           << m_motorKE << m_phaseResistance << m_phaseInductance << m_maxOperatingSpeed << m_thermalTimeConstant
           << m_encoderPhaseAngle;
        return;
    }
    ar >> m_name >> m_folder >> m_motorId >> m_peakCurrent >> m_continuousCurrent >> m_motorPoles >> m_rotorInertia >>
        m_motorKE >> m_phaseResistance >> m_phaseInductance >> m_maxOperatingSpeed >> m_thermalTimeConstant >>
        m_encoderPhaseAngle;
    // Loaded values are taken as valid without a range check; IsValid has to be called to test
    // them.
    m_valid = 1;
    m_bStandard = 0;
}

// ---- vector motor ----

bool MotorDescXol4Vector::operator==(const MotorDescXol4Vector& o) const {
    // As for the servo motor, an exact match of the whole record, including where it came from, so
    // it is stricter than HasSameParameters.
    return m_name == o.m_name && m_folder == o.m_folder && m_fullLoadRatedCurrent == o.m_fullLoadRatedCurrent &&
           m_fullLoadRatedSpeed == o.m_fullLoadRatedSpeed && m_maxOperatingSpeed == o.m_maxOperatingSpeed &&
           m_motorKT == o.m_motorKT && m_motorPoles == o.m_motorPoles && m_peakCurrent == o.m_peakCurrent &&
           m_phaseResistance == o.m_phaseResistance && m_ratedFrequency == o.m_ratedFrequency &&
           m_ratedPowerFactor == o.m_ratedPowerFactor && m_ratedVoltage == o.m_ratedVoltage &&
           m_rotorInertia == o.m_rotorInertia && m_saturationBreakpt1 == o.m_saturationBreakpt1 &&
           m_saturationBreakpt2 == o.m_saturationBreakpt2 && m_statorInductance == o.m_statorInductance &&
           m_thermalTimeConstant == o.m_thermalTimeConstant && m_transientInductance == o.m_transientInductance &&
           m_valid == o.m_valid && m_minRevision == o.m_minRevision && m_maxRevision == o.m_maxRevision &&
           m_source == o.m_source && m_sectionNumber == o.m_sectionNumber && m_bStandard == o.m_bStandard;
}

// Works like the servo version: labels are appended to d, and the result tells whether this call
// added any. Name and folder are left out.
BOOL MotorDescXol4Vector::HasSameParameters(const MotorDescXol4Vector& o, std::vector<std::string>& d) const {
    size_t before = d.size();
    auto f = [&](double a, double b, double scale, bool low16, const char* n) { AddIfDiffers(d, a, b, scale, low16, n); };
    // Word parameters are already integers, so they are compared directly without scaling.
    auto i = [&](WORD a, WORD b, const char* n) {
        if (a != b) d.push_back(n);
    };
    f(m_fullLoadRatedCurrent, o.m_fullLoadRatedCurrent, 100, false, "Full Load Rated Current");
    f(m_fullLoadRatedSpeed, o.m_fullLoadRatedSpeed, 100, false, "Full Load Rated Speed");
    // Compared in full, because the permitted 40000 becomes 400000 at scale 10, which is more than
    // 16 bits hold.
    f(m_maxOperatingSpeed, o.m_maxOperatingSpeed, 10, false, "Max Operating Speed");
    f(m_motorKT, o.m_motorKT, 100, false, "MotorKT");
    i(m_motorPoles, o.m_motorPoles, "Motor Poles");
    f(m_peakCurrent, o.m_peakCurrent, 100, false, "Peak Current");
    f(m_phaseResistance, o.m_phaseResistance, 1000, true, "Phase Resistance Rk");
    f(m_ratedFrequency, o.m_ratedFrequency, 10, false, "Rated Frequency");
    // Gives a resolution of one thousandth: 0.85 becomes 850, and 0.8502 rounds to the same
    // number.
    f(m_ratedPowerFactor, o.m_ratedPowerFactor, 1000, false, "Rated Power Factor");
    i(m_ratedVoltage, o.m_ratedVoltage, "Rated Voltage");
    f(m_rotorInertia, o.m_rotorInertia, 1000000, false, "Rotor Inertia");
    i(m_saturationBreakpt1, o.m_saturationBreakpt1, "Saturation Break pt1");
    i(m_saturationBreakpt2, o.m_saturationBreakpt2, "Saturation Break pt2");
    f(m_statorInductance, o.m_statorInductance, 100, false, "Stator Inductance");
    // The highest valid value, 3000, becomes 30000 at scale 10, so the 16-bit mask changes nothing
    // within the range.
    f(m_thermalTimeConstant, o.m_thermalTimeConstant, 10, true, "Thermal Time Constant");
    f(m_transientInductance, o.m_transientInductance, 1000, false, "Transient Inductance");
    return d.size() == before ? TRUE : FALSE;
}

// Collects every unset parameter under its INI key, so a caller can show all gaps at once. Ranges
// are not examined, so a result of 1 does not mean that IsValid will pass.
int MotorDescXol4Vector::HasAllParameters(std::string& missing) const {
    return CollectMissing(missing, m_name, m_folder,
                          {{Unset(m_fullLoadRatedCurrent), "fullLoadRatedCurrent"},
                           {Unset(m_fullLoadRatedSpeed), "fullLoadRatedSpeed"},
                           {Unset(m_maxOperatingSpeed), "maxOperatingSpeed"},
                           {Unset(m_motorKT), "motorKT"},
                           {Unset(m_motorPoles), "motorPoles"},
                           {Unset(m_peakCurrent), "peakCurrent"},
                           {Unset(m_phaseResistance), "phaseResistanceRk"},
                           {Unset(m_ratedFrequency), "ratedFrequency"},
                           {Unset(m_ratedPowerFactor), "ratedPowerFactor"},
                           {Unset(m_ratedVoltage), "ratedVoltage"},
                           {Unset(m_rotorInertia), "rotorInertia"},
                           {Unset(m_saturationBreakpt1), "saturationBreakpt1"},
                           {Unset(m_saturationBreakpt2), "saturationBreakpt2"},
                           {Unset(m_statorInductance), "statorInductance"},
                           {Unset(m_thermalTimeConstant), "thermalTimeConstant"},
                           {Unset(m_transientInductance), "transientInductance"}});
}

int MotorDescXol4Vector::IsValid(int uploaded) {
    // A reference, not a copy: raising r inside the checks changes the member that the
    // three-argument IsValid reads afterwards.
    WORD& r = m_minRevision;
    return _Validate(uploaded, [&] {
        if (m_name.empty()) throw Missing{"name"};
        // An empty folder is refused here, which the servo checks do not do.
        if (m_folder.empty()) throw Missing{"folder"};
        // From here on some keys start with a capital letter, unlike those in _ReadParameters.
        // They serve only to name the parameter in the report and are not used to look anything
        // up.
        Check(m_fullLoadRatedCurrent, Unset(m_fullLoadRatedCurrent), "FullLoadRatedCurrent", {{0, 9999.99, 21}}, r);
        Check(m_fullLoadRatedSpeed, Unset(m_fullLoadRatedSpeed), "FullLoadRatedSpeed", {{0, 40000, 21}}, r);
        Check(m_maxOperatingSpeed, Unset(m_maxOperatingSpeed), "MaxOperatingSpeed", {{0, 40000, 21}}, r);
        Check(m_motorKT, Unset(m_motorKT), "MotorKT", {{0, 500, 21}}, r);
        Check(m_motorPoles, Unset(m_motorPoles), "motorPoles", {{2, 120, 21}}, r);
        Check(m_peakCurrent, Unset(m_peakCurrent), "PeakCurrent", {{0, 9999.99, 21}}, r);
        Check(m_phaseResistance, Unset(m_phaseResistance), "PhaseResistanceRk", {{0, 65, 21}}, r);
        Check(m_ratedFrequency, Unset(m_ratedFrequency), "RatedFrequency", {{0, 1250, 21}}, r);
        // A ratio, so 1 is the upper limit; 0.85 passes and 85 is out of range.
        Check(m_ratedPowerFactor, Unset(m_ratedPowerFactor), "RatedPowerFactor", {{0, 1, 21}}, r);
        Check(m_ratedVoltage, Unset(m_ratedVoltage), "RatedVoltage", {{0, 690, 21}}, r);
        // The lower limit is ten times that of the servo motor: 0.000005 would pass there but is
        // out of range here.
        Check(m_rotorInertia, Unset(m_rotorInertia), "rotorInertia", {{0.00001, 90, 21}}, r);
        Check(m_saturationBreakpt1, Unset(m_saturationBreakpt1), "SaturationBreakpt1", {{0, 100, 21}}, r);
        Check(m_saturationBreakpt2, Unset(m_saturationBreakpt2), "SaturationBreakpt2", {{0, 100, 21}}, r);
        Check(m_statorInductance, Unset(m_statorInductance), "StatorInductance", {{0, 5000, 21}}, r);
        // As for the servo motor, the revision 21 range comes first, so only a value above 400
        // raises the minimum to 33.
        Check(m_thermalTimeConstant, Unset(m_thermalTimeConstant), "thermalTimeConstant", {{0, 400, 21}, {0, 3000, 33}},
              r);
        Check(m_transientInductance, Unset(m_transientInductance), "TransientInductance", {{0, 500, 21}}, r);
    });
}

void MotorDescXol4Vector::_ReadParameters(const std::string& file, const std::string& sec) {
    const char* f = file.c_str();
    const char* s = sec.c_str();
    auto d = [&](const char* key) { return GetPrivateProfileDouble(s, key, kUnsetDouble, f); };
    // The marker 0xFFFF lies far above the largest word value IsValid accepts, 690 for the rated
    // voltage, so it cannot be mistaken for a valid setting.
    auto w = [&](const char* key) { return GetPrivateProfileUINT16(s, key, 0xFFFF, f); };
    m_fullLoadRatedCurrent = d("fullLoadRatedCurrent");
    m_fullLoadRatedSpeed = d("fullLoadRatedSpeed");
    m_maxOperatingSpeed = d("maxOperatingSpeed");
    m_motorKT = d("motorKT");
    m_motorPoles = w("motorPoles");
    m_peakCurrent = d("peakCurrent");
    m_phaseResistance = d("phaseResistanceRk");
    m_ratedFrequency = d("ratedFrequency");
    m_ratedPowerFactor = d("ratedPowerFactor");
    m_ratedVoltage = w("ratedVoltage");
    m_rotorInertia = d("rotorInertia");
    m_saturationBreakpt1 = w("saturationBreakpt1");
    m_saturationBreakpt2 = w("saturationBreakpt2");
    m_statorInductance = d("statorInductance");
    m_thermalTimeConstant = d("thermalTimeConstant");
    m_transientInductance = d("transientInductance");
}

// Writes the same keys that _ReadParameters looks up, so a field added to one must be added to the
// other.
void MotorDescXol4Vector::_WriteParameters(ddf::Edit& e) const {
    // Set by the base write methods just before this call; the name and folder have already been
    // written to the same section.
    const std::string& s = m_pendingSection;
    e.WriteDouble(s, "fullLoadRatedCurrent", m_fullLoadRatedCurrent);
    e.WriteDouble(s, "fullLoadRatedSpeed", m_fullLoadRatedSpeed);
    e.WriteDouble(s, "maxOperatingSpeed", m_maxOperatingSpeed);
    e.WriteDouble(s, "motorKT", m_motorKT);
    e.WriteInt(s, "motorPoles", m_motorPoles);
    e.WriteDouble(s, "peakCurrent", m_peakCurrent);
    e.WriteDouble(s, "phaseResistanceRk", m_phaseResistance);
    e.WriteDouble(s, "ratedFrequency", m_ratedFrequency);
    e.WriteDouble(s, "ratedPowerFactor", m_ratedPowerFactor);
    e.WriteInt(s, "ratedVoltage", m_ratedVoltage);
    e.WriteDouble(s, "rotorInertia", m_rotorInertia);
    e.WriteInt(s, "saturationBreakpt1", m_saturationBreakpt1);
    e.WriteInt(s, "saturationBreakpt2", m_saturationBreakpt2);
    e.WriteDouble(s, "statorInductance", m_statorInductance);
    e.WriteDouble(s, "thermalTimeConstant", m_thermalTimeConstant);
    e.WriteDouble(s, "transientInductance", m_transientInductance);
}

// Both branches must list the fields in the same order, since the archive is read back purely by
// position. Changing the order would put values into the wrong fields of archives already stored.
void MotorDescXol4Vector::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_name << m_folder << m_fullLoadRatedCurrent << m_fullLoadRatedSpeed << m_maxOperatingSpeed << m_motorKT
           << m_motorPoles << m_peakCurrent << m_phaseResistance << m_ratedFrequency << m_ratedPowerFactor
           << m_ratedVoltage << m_rotorInertia << m_saturationBreakpt1 << m_saturationBreakpt2 << m_statorInductance
           << m_thermalTimeConstant << m_transientInductance;
        return;
    }
    ar >> m_name >> m_folder >> m_fullLoadRatedCurrent >> m_fullLoadRatedSpeed >> m_maxOperatingSpeed >> m_motorKT >>
        m_motorPoles >> m_peakCurrent >> m_phaseResistance >> m_ratedFrequency >> m_ratedPowerFactor >>
        m_ratedVoltage >> m_rotorInertia >> m_saturationBreakpt1 >> m_saturationBreakpt2 >> m_statorInductance >>
        m_thermalTimeConstant >> m_transientInductance;
    // Set on trust of the stored values, with no range check. The m_minRevision held by the object
    // is not updated until IsValid runs.
    m_valid = 1;
    m_bStandard = 0;
}
