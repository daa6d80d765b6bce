/*
 * Loads, checks, compares and saves one servo motor record kept in a numbered MotorN section of an
 * INI-style file. ReadFromINIFile fills the fields, substituting a default for each absent key,
 * then runs both IsValid overloads, which work out the lowest interface revision able to hold the
 * values and turn thrown key names into reports. A failed check marks the section invalid, so a
 * later read stops early. Both write methods pass through WriteKeys and take effect at Commit.
 * Serialize is a separate path for project archives and does no range checking.
 */
#include "drivelink/MotorDesc.h"

#include "drivelink/DdfUtil.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

#include <cmath>
#include <strings.h>

CALDX_IMPLEMENT_SERIAL(MotorDesc, CObject, 1000)

namespace {
// Thrown by the range checks: a value outside every allowed range.
struct OutOfRange {
    // The INI key at fault, which IsValid hands to _Report so the message can name it.
    std::string key;
};
// Thrown when a required parameter still holds its not-given value: 0xFFFF for poles, lines,
// marker, U and Ref, 0 for the doubles and the maximum speed. It is a separate type from
// OutOfRange so that the catch blocks can set _Report's missing flag.
struct Missing {
    std::string key;
};

// Both ends count as inside. A NaN fails both comparisons, so the range chains in IsValid end in
// OutOfRange for it.
bool In(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Rounds to the nearest scaled integer and keeps the low 16 bits: 1.234 at scale 100 gives 123,
// while 700 at scale 100 gives 70000, which wraps to 4464.
WORD Scaled16(double v, double scale) {
    return static_cast<WORD>(static_cast<long long>(std::floor(v * scale + 0.5)) & 0xFFFF);
}
}  // namespace

// The defaults leave m_valid at 0, so the three-argument IsValid refuses the object until a read,
// a load or a successful IsValid(int) sets it.
MotorDesc::MotorDesc() = default;

// Marks the motor valid without checking anything. The minRevision given here lasts only until
// IsValid(int) runs, which computes its own.
MotorDesc::MotorDesc(const std::string& name, WORD motorId, WORD poles, WORD encoderLines, WORD encoderExponent,
                     WORD encoderMarker, WORD encoderU, WORD encoderRef, WORD encoderType, WORD variableGain,
                     double rotorInertia, double motorKE, double phaseResistance, double phaseInductance,
                     double peakCurrent, double continuousCurrent, WORD maxOperatingSpeed, WORD minRevision,
                     WORD maxRevision, const std::string& source, int16_t sectionNumber)
    : m_name(name),
      m_motorPoles(poles),
      m_encoderLines(encoderLines),
      m_encoderExponent(encoderExponent),
      m_encoderMarker(encoderMarker),
      m_encoderU(encoderU),
      m_encoderRef(encoderRef),
      m_variableGain(variableGain),
      m_encoderType(encoderType),
      m_rotorInertia(rotorInertia),
      m_motorKE(motorKE),
      m_phaseResistance(phaseResistance),
      m_phaseInductance(phaseInductance),
      m_maxOperatingSpeed(maxOperatingSpeed),
      m_peakCurrent(peakCurrent),
      m_continuousCurrent(continuousCurrent),
      m_motorId(motorId),
      m_valid(1),
      m_minRevision(minRevision),
      m_maxRevision(maxRevision),
      m_source(source),
      m_sectionNumber(sectionNumber) {}

// Compares the name, the motor id and the parameters, but not the source, section, validity or
// revision limits, so the same motor taken from two files is equal.
bool MotorDesc::operator==(const MotorDesc& o) const {
    // The floating-point tolerances are about half a unit of the scales in HasSameParameters, yet
    // the two can disagree: peak currents 1.004 and 1.006 are equal here but scale to 100 and 101
    // there.
    return m_name == o.m_name && m_motorPoles == o.m_motorPoles && m_encoderMarker == o.m_encoderMarker &&
           m_encoderU == o.m_encoderU && m_encoderRef == o.m_encoderRef && m_encoderLines == o.m_encoderLines &&
           m_encoderExponent == o.m_encoderExponent && m_motorId == o.m_motorId &&
           m_maxOperatingSpeed == o.m_maxOperatingSpeed && m_encoderType == o.m_encoderType &&
           m_variableGain == o.m_variableGain && std::fabs(m_peakCurrent - o.m_peakCurrent) <= 0.005 &&
           std::fabs(m_continuousCurrent - o.m_continuousCurrent) <= 0.005 &&
           std::fabs(m_phaseResistance - o.m_phaseResistance) <= 0.005 &&
           std::fabs(m_rotorInertia - o.m_rotorInertia) <= 0.000005 && std::fabs(m_motorKE - o.m_motorKE) <= 0.05 &&
           std::fabs(m_phaseInductance - o.m_phaseInductance) <= 0.05;
}

BOOL MotorDesc::HasSameName(const MotorDesc& o) const { return ddf::SameMotorName(m_name, o.m_name) ? TRUE : FALSE; }

// Appends the label of each differing parameter to d without clearing it. The result depends only
// on labels added by this call, so a caller may collect several comparisons in one list. The name
// is not compared.
BOOL MotorDesc::HasSameParameters(const MotorDesc& o, std::vector<std::string>& d) const {
    size_t before = d.size();
    auto i = [&](WORD a, WORD b, const char* n) {
        if (a != b) d.push_back(n);
    };
    // Compares doubles as scaled 16-bit integers, so differences finer than one unit usually
    // vanish: rotor inertias 0.000111 and 0.000112 both become 11 at scale 100000.
    auto f = [&](double a, double b, double scale, const char* n) {
        if (Scaled16(a, scale) != Scaled16(b, scale)) d.push_back(n);
    };
    i(m_motorId, o.m_motorId, "MotorID");
    i(m_motorPoles, o.m_motorPoles, "Motor Poles");
    i(m_encoderLines, o.m_encoderLines, "Encoder Lines");
    i(m_encoderExponent, o.m_encoderExponent, "Encoder Exponent");
    i(m_encoderMarker, o.m_encoderMarker, "Encoder Marker");
    i(m_encoderU, o.m_encoderU, "Encoder U");
    i(m_encoderRef, o.m_encoderRef, "Encoder Ref");
    f(m_rotorInertia, o.m_rotorInertia, 100000, "Rotor Inertia");
    f(m_motorKE, o.m_motorKE, 10, "Motor KE");
    f(m_phaseResistance, o.m_phaseResistance, 100, "Phase Resistance");
    f(m_phaseInductance, o.m_phaseInductance, 10, "Phase Inductance");
    f(m_peakCurrent, o.m_peakCurrent, 100, "Peak Current");
    f(m_continuousCurrent, o.m_continuousCurrent, 100, "Continuous Current");
    i(m_maxOperatingSpeed, o.m_maxOperatingSpeed, "Max Operating Speed");
    i(m_encoderType, o.m_encoderType, "Encoder Type");
    i(m_variableGain, o.m_variableGain, "Variable Gain");
    return d.size() == before ? TRUE : FALSE;
}

// An unnamed motor gets a text from the string resources, so reports still have something to show.
std::string MotorDesc::GetDisplayName() const { return m_name.empty() ? LoadMessageString(14207) : m_name; }

std::string MotorDesc::_SectionText() const {
    return ddf::Printf("Motor%d (%s)", static_cast<int>(m_sectionNumber), GetDisplayName().c_str());
}

void MotorDesc::_Report(bool missing, int uploaded, const std::string& key) const {
    ddf::ReportMotorKey(missing, uploaded, GetDisplayName(), _SectionText(), key, m_source, 14099);
}

// Walks the parameters in a fixed order and stops at the first bad one, so one call reports at
// most one key. Encoder type and variable gain are not checked. A failure leaves m_valid as it
// was; ReadFromINIFile clears it through _MarkInvalid.
int MotorDesc::IsValid(int uploaded) {
    WORD rev = 1;
    // Keeps the highest revision asked for so far. A motor with 10 poles (10), marker 360 (11) and
    // otherwise basic values ends at 11.
    auto need = [&](WORD r) {
        if (r > rev) rev = r;
    };
    try {
        // motor poles
        if (m_motorPoles == 0xFFFF) throw Missing{"motorPoles"};
        if (m_motorPoles == 4 || m_motorPoles == 6 || m_motorPoles == 8) need(1);
        else if (m_motorPoles == 2 || m_motorPoles == 10 || m_motorPoles == 12 || m_motorPoles == 14 ||
                 m_motorPoles == 16)
            need(10);
        else throw OutOfRange{"motorPoles"};
        // encoder lines
        if (m_encoderLines == 0xFFFF) throw Missing{"encoderLines"};
        // The listed line counts fit revision 1. Another count from 1 to 16383, such as 3000, is
        // accepted but needs revision 10.
        switch (m_encoderLines) {
            case 1000: case 1024: case 2000: case 2048: case 2500: case 4096: case 8192: need(1); break;
            default:
                if (m_encoderLines >= 1 && m_encoderLines <= 16383) need(10);
                else throw OutOfRange{"encoderLines"};
        }
        // encoder exponent
        if (m_encoderExponent == 0 || m_encoderExponent == 0xFFFF) {
            // An absent exponent is optional and is stored as 0, so this check can change the
            // object. Comparisons and writes made afterwards see 0 instead of 0xFFFF.
            m_encoderExponent = 0;
            need(1);
        } else if (m_encoderExponent <= 4) need(10);
        else if (m_encoderExponent <= 32767) need(24);
        else throw OutOfRange{"encoderExponent"};
        // encoder marker
        if (m_encoderMarker == 0xFFFF) throw Missing{"encoderMarker"};
        // 360 is not an angle here but the stored form of "unused", see ReadFromINIFile, and it
        // needs revision 11.
        if (m_encoderMarker <= 359) need(1);
        else if (m_encoderMarker == 360) need(11);
        else throw OutOfRange{"encoderMarker"};
        if (m_encoderU == 0xFFFF) throw Missing{"encoderU"};
        if (m_encoderU > 359) throw OutOfRange{"encoderU"};
        if (m_encoderRef == 0xFFFF) throw Missing{"encoderRef"};
        if (m_encoderRef > 1) throw OutOfRange{"encoderRef"};
        if (m_rotorInertia == 0) throw Missing{"rotorInertia"};
        // The narrower range must be tested first, because the wider one contains it: 0.005 needs
        // revision 1, while 0.05 falls through to 6.
        if (In(m_rotorInertia, 0.0001, 0.01)) need(1);
        else if (In(m_rotorInertia, 0.00001, 0.5)) need(6);
        else throw OutOfRange{"rotorInertia"};
        if (m_motorKE == 0) throw Missing{"motorKE"};
        if (In(m_motorKE, 10, 100)) need(1);
        else if (In(m_motorKE, 5, 500)) need(6);
        else throw OutOfRange{"motorKE"};
        if (m_phaseResistance == 0) throw Missing{"phaseResistance"};
        // Three nested ranges from the lowest revision up: 15 needs 1, 35 needs 6 and 120 needs
        // 16.
        if (In(m_phaseResistance, 0.1, 20)) need(1);
        else if (In(m_phaseResistance, 0.1, 50)) need(6);
        else if (In(m_phaseResistance, 0.1, 200)) need(16);
        else throw OutOfRange{"phaseResistance"};
        if (m_phaseInductance == 0) throw Missing{"phaseInductance"};
        if (!In(m_phaseInductance, 1, 100)) throw OutOfRange{"phaseInductance"};
        if (m_peakCurrent == 0) throw Missing{"peakCurrent"};
        if (In(m_peakCurrent, 1, 30)) need(1);
        else if (In(m_peakCurrent, 1, 500)) need(6);
        else throw OutOfRange{"peakCurrent"};
        if (m_continuousCurrent == 0) throw Missing{"continuousCurrent"};
        // The wider range also reaches lower, so 0.5 needs revision 6 although it is below the
        // basic range.
        if (In(m_continuousCurrent, 1, 30)) need(1);
        else if (In(m_continuousCurrent, 0.1, 100)) need(6);
        else throw OutOfRange{"continuousCurrent"};
        if (m_maxOperatingSpeed == 0) throw Missing{"maxOperatingSpeed"};
        if (m_maxOperatingSpeed <= 6000) need(1);
        else if (m_maxOperatingSpeed <= 11000) need(6);
        else throw OutOfRange{"maxOperatingSpeed"};
    } catch (const Missing& m) {
        // On failure this holds only the revision needed by the parameters checked before the bad
        // one.
        m_minRevision = rev;
        _Report(true, uploaded, m.key);
        return 0;
    } catch (const OutOfRange& e) {
        m_minRevision = rev;
        _Report(false, uploaded, e.key);
        return 0;
    }
    m_minRevision = rev;
    m_valid = 1;
    return 1;
}

// The range check has to come first because it computes the m_minRevision used below. A motor
// already marked invalid is refused without a message.
int MotorDesc::IsValid(unsigned short interfaceRevision, int catalogueMotor, int uploaded) {
    if (m_valid == 0 || !IsValid(uploaded)) return 0;
    // Both sides are reduced to true or false, since any nonzero value counts as set. A catalogue
    // motor must have a motor id and any other motor must not.
    if ((catalogueMotor != 0) != (IsBrissen() != 0)) {
        _Report(false, uploaded, "Brissen flag");
        return 0;
    }
    // The revision limits matter only for an uploaded motor; for the rest interfaceRevision has no
    // effect.
    if (uploaded && (interfaceRevision < m_minRevision || interfaceRevision > m_maxRevision)) {
        std::string motor = m_motorId == 0xFFFF ? m_name
                                                : ddf::Printf("MotorId: %d, name: %s", m_motorId, m_name.c_str());
        std::string rev = ddf::Printf("%d, the User Application is at Quadrel Interface rev %d .", m_minRevision,
                                      interfaceRevision);
        OkBox(ddf::WithFile(ddf::Msg(14563, motor, rev), m_source).c_str(), 14563);
        return 0;
    }
    return 1;
}

// Clears the flag in memory as well as marking the section, so this object is refused by the
// three-argument IsValid too.
void MotorDesc::_MarkInvalid(const std::string& file, unsigned int section) {
    m_valid = 0;
    ddf::MarkSectionInvalid(file, section, m_bStandard != 0);
}

// Returns 1 only for a section that passes every check. The motor id is not read from the file,
// and the final check passes 0 for catalogueMotor, so the object must hold 0xFFFF as its id
// beforehand.
int MotorDesc::ReadFromINIFile(const std::string& file, unsigned short interfaceRevision, unsigned int section) {
    m_source = file;
    m_sectionNumber = static_cast<int16_t>(section);
    const std::string sec = ddf::Printf("Motor%u", section);
    char buf[129];
    GetPrivateProfileString(sec.c_str(), "name", "", buf, sizeof buf, file.c_str());
    m_name = buf;
    // The buffer takes up to 128 characters, so a name over the limit of 12 is seen as too long
    // instead of being cut to fit.
    if (m_name.size() > 12) {
        ddf::ShowError(ddf::WithFile(ddf::Msg(14069, "'" + sec + "'", "'" + m_name + "'"), file), 14069, 14099);
        return 0;
    }
    const char* f = file.c_str();
    const char* s = sec.c_str();
    m_valid = GetPrivateProfileUINT16(s, "valid", 1, f);
    if (m_valid == 0) return 0;  // marked invalid before: ignored without a report
    m_motorPoles = GetPrivateProfileUINT16(s, "motorPoles", 0xFFFF, f);
    m_encoderLines = GetPrivateProfileUINT16(s, "encoderLines", 0xFFFF, f);
    m_encoderExponent = GetPrivateProfileUINT16(s, "encoderExponent", 0xFFFF, f);
    m_encoderU = GetPrivateProfileUINT16(s, "encoderU", 0xFFFF, f);
    m_encoderRef = GetPrivateProfileUINT16(s, "encoderRef", 0xFFFF, f);
    m_encoderType = GetPrivateProfileUINT16(s, "encoderType", 0, f);
    m_variableGain = GetPrivateProfileUINT16(s, "variableGain", 0, f);
    m_rotorInertia = GetPrivateProfileDouble(s, "rotorInertia", 0, f);
    m_motorKE = GetPrivateProfileDouble(s, "motorKE", 0, f);
    m_phaseResistance = GetPrivateProfileDouble(s, "phaseResistance", 0, f);
    m_phaseInductance = GetPrivateProfileDouble(s, "phaseInductance", 0, f);
    m_maxOperatingSpeed = GetPrivateProfileUINT16(s, "maxOperatingSpeed", 0xFFFF, f);
    m_peakCurrent = GetPrivateProfileDouble(s, "peakCurrent", 0, f);
    m_continuousCurrent = GetPrivateProfileDouble(s, "continuousCurrent", 0, f);
    // Read as text first, because the key may hold a word instead of a number.
    std::string marker = plat::ProfileString(sec, "encoderMarker", "", file);
    if (strcasecmp(marker.c_str(), "unused") == 0) {
        m_encoderMarker = 360;
    } else {
        // A plain 360 is refused, since only the word "unused" may produce that value. An absent
        // key reads as 0xFFFF and is caught by the same test.
        m_encoderMarker = GetPrivateProfileUINT16(s, "encoderMarker", 0xFFFF, f);
        if (m_encoderMarker > 359) {
            ddf::ShowError(ddf::WithFile(ddf::Msg(14063, _SectionText(), "encoderMarker"), m_source), 14063, 14099);
            _MarkInvalid(file, section);
            return 0;
        }
    }
    if (IsValid(interfaceRevision, 0, 0)) return 1;
    _MarkInvalid(file, section);
    return 0;
}

namespace {
// Shared by both write methods, so their sections have the same keys. The motor id, validity and
// revision limits are not written.
void WriteKeys(ddf::Edit& e, const MotorDesc& m, unsigned int section) {
    const std::string s = ddf::Printf("Motor%u", section);
    e.Write(s, "name", m.m_name);
    e.WriteInt(s, "motorPoles", m.m_motorPoles);
    e.WriteInt(s, "encoderLines", m.m_encoderLines);
    // Written as the word because ReadFromINIFile rejects the number 360.
    if (m.m_encoderMarker == 360) e.Write(s, "encoderMarker", "unused");
    else e.WriteInt(s, "encoderMarker", m.m_encoderMarker);
    e.WriteInt(s, "encoderU", m.m_encoderU);
    e.WriteInt(s, "encoderRef", m.m_encoderRef);
    e.WriteDouble(s, "rotorInertia", m.m_rotorInertia);
    e.WriteDouble(s, "motorKE", m.m_motorKE);
    e.WriteDouble(s, "phaseResistance", m.m_phaseResistance);
    e.WriteDouble(s, "phaseInductance", m.m_phaseInductance);
    e.WriteDouble(s, "peakCurrent", m.m_peakCurrent);
    e.WriteDouble(s, "continuousCurrent", m.m_continuousCurrent);
    e.WriteInt(s, "maxOperatingSpeed", m.m_maxOperatingSpeed);
    e.WriteInt(s, "encoderExponent", m.m_encoderExponent);
    e.WriteInt(s, "encoderType", m.m_encoderType);
    e.WriteInt(s, "variableGain", m.m_variableGain);
}
}  // namespace

int MotorDesc::WriteToINIFile(const std::string& file, unsigned int section) {
    m_source = file;
    m_sectionNumber = static_cast<int16_t>(section);
    ddf::Edit e(file);
    WriteKeys(e, *this, section);
    return e.Commit() ? 1 : 0;
}

// Adds the motor after the existing ones. Sections count from 0, so with nameCount 3 the motor
// goes to Motor3 and the count becomes 4.
int MotorDesc::WriteNewMotorToINIFile(const std::string& file) {
    ddf::Edit e(file);
    std::string countText = e.Read("Definition", "nameCount", "0");
    unsigned c = static_cast<unsigned>(std::strtoul(countText.c_str(), nullptr, 10));
    // A full file is refused before any edit has been made.
    if (c >= static_cast<unsigned>(ddf::kMaxMotorSections)) return 0;
    // The new count and the new section belong to one edit, so the count cannot take effect
    // without its motor.
    e.Write("Definition", "nameCount", ddf::Printf("%u", c + 1));
    WriteKeys(e, *this, c);
    if (!e.Commit()) return 0;
    // Set only after Commit succeeds, so a failed write leaves the object tied to its former file
    // and section.
    m_source = file;
    m_sectionNumber = static_cast<int16_t>(c);
    return 1;
}

// The order of fields is the file format, and storing and loading must match item by item. Source,
// section number and revision limits are not stored.
void MotorDesc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(0x4132) << m_name << m_motorPoles << m_encoderMarker << m_encoderU << m_encoderLines
           << m_encoderExponent << m_encoderRef << m_encoderType << m_variableGain << m_peakCurrent
           << m_continuousCurrent << m_motorId << m_rotorInertia << m_motorKE << m_phaseResistance << m_phaseInductance
           << m_maxOperatingSpeed;
        return;
    }
    const short r = GetSerializeRev();
    // Archives from revision 1006 on start with the extra DWORD that the storing branch writes. It
    // must be consumed or every later field would be read from the wrong place.
    if (r > 1005) {
        DWORD skip;
        ar >> skip;
    }
    ar >> m_name >> m_motorPoles >> m_encoderMarker >> m_encoderU >> m_encoderLines;
    if (r >= 1006) ar >> m_encoderExponent;
    else m_encoderExponent = 0;
    ar >> m_encoderRef;
    // Archives before 1009 lack these two fields. Revision 1007, for example, has the leading
    // DWORD and the exponent, but takes 0 for both of these.
    if (r >= 1009) {
        ar >> m_encoderType >> m_variableGain;
        // A stored 0xFFFF is turned into 0, the same default that ReadFromINIFile uses.
        if (m_encoderType == 0xFFFF) m_encoderType = 0;
        if (m_variableGain == 0xFFFF) m_variableGain = 0;
    } else {
        m_encoderType = 0;
        m_variableGain = 0;
    }
    ar >> m_peakCurrent >> m_continuousCurrent >> m_motorId >> m_rotorInertia >> m_motorKE >> m_phaseResistance >>
        m_phaseInductance >> m_maxOperatingSpeed;
    // A loaded motor is taken as valid without a range check; call IsValid to test its values.
    m_valid = 1;
    m_bStandard = 0;
}
