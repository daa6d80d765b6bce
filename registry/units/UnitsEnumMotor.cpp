/*
 * Keeps the motor record, drive currents and limits in line with the selected motor and drive.
 * Invoke hands the publisher table to the shared motor-list run; the methods here supply the parts
 * that depend on this table's rows. A motor is either a custom instance, whose fields are copied
 * from the registry, or a standard motor, whose figures come from a built-in record. The drive and
 * motor steps leave their findings in members such as the drive type, the support mask and the
 * selected motor.
 */
#include "registry/units/UnitsEnumMotor.h"

#include <vector>

#include "registry/CoRegistry.h"
#include "registry/units/UnitsRows.h"

const CRuntimeClass UnitsEnumMotor::classUnitsEnumMotor = {"UnitsEnumMotor", 0xFFFF, nullptr,
                                                           &UnitsMotorList::classUnitsMotorList};

namespace {
namespace units_enum_motor {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumMotor)), true);

using namespace units_rows;
constexpr uint32_t kKor = kModule | kVyxP;
constexpr RegistryIdType kAxis = 0x5006, kUdmd = 0x5021, kMotor = 0x507E;

// Row numbers of the publisher table.
enum : unsigned {
    // These numbers must match the order in which Table() adds its rows, since they serve both for
    // reads and writes and as indexes into the table.
    rList = 0, rDriveType, rCvxMotorType, rMotorType, rDriveMode, rMotorUseDDF, rUdmdUseDDF, rShunt,
    rCustomFlag = 8, rUdmdCont = 9, rUdmdLines = 10, rUdmdExponent = 11, rUdmdMarker = 12, rUdmdRef = 13,
    rUdmdU = 14, rUdmdMaxSpeed = 15, rUdmdKE = 16, rUdmdPoles = 17, rUdmdPeak = 18, rUdmdL = 19, rUdmdR = 20,
    rUdmdInertia = 21, rUdmdName = 22, rUdmdEncoderType = 23, rUdmdGain = 24,
    // The gaps are rows without a name here, such as 27 and 28; the copy loop in
    // _GetMotorInformation still covers them.
    rMotorCont = 25, rMotorMaxSpeed = 26, rMotorPeak = 29, rMotorName = 33, rLastMotorRow = 35,
    rPeakTorque = 36, rPeakCurrent, rTorqueDecimal, rMaxSpeed, rMaxSpeedRevs, rVelDecimal, rScalingEnable,
    rDistVelScale, rTimeScale, rCharDistance, rCharLength, rDistDecimal,
    rDriveCont = 48, rDrivePeak, rSystemCont, rSystemPeak, rMotorContCurrent, rMotorPeakCurrent,
};

const std::vector<CalcPublisherItem>& Table() {
    // Built once, on the first call, and kept, so the data pointer that Invoke passes on stays
    // valid.
    static const std::vector<CalcPublisherItem> rows = [] {
        std::vector<CalcPublisherItem> t = {
            Row(0, false, 0x5100, 0x5122),
            Row(1, true, kAxis, 0x20F0),
            Row(2, true, kAxis, 0x202F),
            Row(3, true, kAxis, 0x20F1),
            Row(4, true, 0x5045, 0x22A3, kXol4, 21),
            Row(5, false, kMotor, 0x22A7, kXol4, 21),
            Row(6, false, kUdmd, 0x22A7, kKor, 25),
            Row(7, false, kAxis, 0x20F8, kVyxP, 33),
        };
        const RegistryIdType udmd[] = {0x2133, 0x2132, 0x2134, 0x2135, 0x2136, 0x2137, 0x2138, 0x2139, 0x213A,
                                       0x213B, 0x213C, 0x213D, 0x213E, 0x213F, 0x2140, 0x21CF, 0x21D0};
        for (int i = 0; i < 17; ++i) {
            const bool sub = udmd[i] == 0x2133 || udmd[i] == 0x2132 || udmd[i] == 0x213C;
            // The 17 ids take rows 8 to 24; the last two, rows 23 and 24, need revision 14.
            t.push_back(Row(8 + i, sub, kUdmd, udmd[i], kKor, i >= 15 ? 14 : 0));
        }
        const RegistryIdType motor[] = {0x2132, 0x2139, 0x213A, 0x213B, 0x213C, 0x2269,
                                        0x226A, 0x213F, 0x2140, 0x2262, 0x2263};
        for (int i = 0; i < 11; ++i) {
            const bool sub = motor[i] == 0x2132 || motor[i] == 0x213C;
            // The 11 ids take rows 25 to 35; the last two, rows 34 and 35, need revision 18.
            t.push_back(Row(25 + i, sub, kMotor, motor[i], kXol4, i >= 9 ? 18 : 0));
        }
        // The appended rows have to start at 36, the number of rPeakTorque, and the end mark has
        // to follow them.
        UnitsMotorList::AppendSpeedTorqueAndCurrentRows(t);
        t.push_back(End());
        return t;
    }();
    return rows;
}

}  // namespace units_enum_motor
}  // namespace

UnitsEnumMotor::UnitsEnumMotor(CoRegistry& registry) : UnitsMotorList(registry, 34) {
    m_strClassName = "UnitsEnumMotor";
}


int UnitsEnumMotor::Invoke() { return _InvokeMotorList(units_enum_motor::Table().data()); }

bool UnitsEnumMotor::_ServesDriveMode() {
    using namespace units_enum_motor;
    int mode = 0;
    // False just when a drive mode was read and is not 3; a missing or unreadable row counts as
    // served.
    return !(_HasRow(rDriveMode) && _Read(rDriveMode, mode, ATTR_cvxValue) && mode != 3);
}

bool UnitsEnumMotor::_SelectionRows(unsigned& selection, unsigned& motorType) const {
    using namespace units_enum_motor;
    selection = rCvxMotorType;
    motorType = rMotorType;
    return true;
}

void UnitsEnumMotor::_WriteResults() {
    using namespace units_enum_motor;
    // Comes first so that the motor's peak, continuous and speed members belong to the selected
    // motor before the results are written.
    _GetMaxMotorSpeedInRevs(m_nSelectedMotor);
    _WriteMaxSpeed(rPeakTorque, 9999999999.0);
    _WritePeakTorque(rPeakTorque);
    _WriteCurrents(rDriveCont);
    _WriteDriveTypeAndSelection(rList, rCvxMotorType);
    _Write(rCvxMotorType, 0, ATTR_NULL);
}

// Finds the drive's currents and support mask. CHANGED reports a drive type other than that of the
// last run, and STOP a drive without a known family or currents.
int UnitsEnumMotor::_GetDriveInformation() {
    using namespace units_enum_motor;
    int result = UNCHANGED;
    int driveType = 0;
    _Read(rDriveType, driveType, ATTR_cvxValue);
    const int type = _RegistryType();
    if ((type >= REG_VYXB && type <= REG_VYXPDN) || type == REG_VYXPPB) _SetShuntRanges(driveType);
    const int family = DriveFamily(type, driveType);
    // Returns before m_nDriveType is stored, so the type of the last known drive is kept.
    if (family == 0) return STOP;
    if (driveType != m_nDriveType) result = CHANGED;
    m_nDriveType = driveType;
    if (DriveCurrents(family, driveType, m_dDriveContinuous, m_dDrivePeak)) {
        m_driveSupportMask = 256;
    } else if (family == 4 && driveType != 255) {
        _CurrentsFromModelFile(driveType, "UnitsEnumMotor", false);
    } else {
        m_dDriveContinuous = m_dDrivePeak = 0;
        result = STOP;
    }
    // Type 255 of family 4 gets its currents from its own rows, after any zeroing above. The
    // result stays as set there.
    if (family == 4 && driveType == 255) _CustomDriveCurrents(rDriveCont);
    // The same bits as in the line-voltage list: type 3 gives 4 and type 15 gives 128. Other types
    // keep the 256 set above, or the mask of the previous run if DriveCurrents found nothing.
    const int masks[][2] = {{1, 1}, {2, 2}, {3, 4}, {11, 8}, {12, 16}, {13, 32}, {14, 64}, {15, 128}};
    for (const auto& m : masks)
        if (m[0] == driveType) m_driveSupportMask = static_cast<uint32_t>(m[1]);
    return result;
}

void UnitsEnumMotor::_SetShuntRanges(int driveType) {
    using namespace units_enum_motor;
    // Types 1 to 4 have a minimum of 30, type 5 has 20 and the others 33. A stored 25 is raised to
    // 30 for type 3 but stays for type 5.
    const int minimum = driveType <= 0 ? 33 : driveType <= 4 ? 30 : driveType == 5 ? 20 : 33;
    int shunt = 0;
    if (_Read(rShunt, shunt, ATTR_cvxValue) && shunt < minimum) _Write(rShunt, minimum, ATTR_cvxValue);
    _Write(rShunt, minimum, ATTR_Min);
}

int UnitsEnumMotor::_GetMotorInformation() {
    using namespace units_enum_motor;
    m_nUseMotorFiles = 1;
    // The two switches have different family masks, so a missing one is skipped. A switch read as
    // 0 ends the step with the motor record untouched.
    for (unsigned row : {unsigned(rMotorUseDDF), unsigned(rUdmdUseDDF)}) {
        int use = 0;
        if (!_HasRow(row) || !_Read(row, use, ATTR_cvxValue)) continue;
        m_nUseMotorFiles = use;
        if (use == 0) return UNCHANGED;
    }
    int m = -1;
    _Read(rCvxMotorType, m, ATTR_cvxValue);
    int f = 1;
    if (_HasRow(rCustomFlag)) _Read(rCustomFlag, f, ATTR_cvxValue);
    const int rev = _InterfaceRev();
    // -1 stands for no selected motor, which is also the outcome when the row can't be read.
    if (m == -1) return STOP;
    if (GetState() == 1) {
        // In state 1 the motor comes from the rMotorType row, not from the selection. A number
        // that is not an instance is replaced by the first instance if there is one.
        _Read(rMotorType, m, ATTR_cvxValue);
        if (!IsMotorInstance(m)) _ConvertKorStdMotor(m);
        _Write(rCvxMotorType, m, ATTR_cvxValue);
        if (f == 1) {
            std::string wanted;
            _Read(_HasRow(rUdmdName) ? unsigned(rUdmdName) : unsigned(rMotorName), wanted, ATTR_cvxValue);
            // The stored name outranks the number for a custom motor. If no motor has that name, m
            // becomes -1 and neither branch below loads a record.
            m = _FindMotorByName(wanted, false);
            if (m != -1) _Write(rCvxMotorType, m, ATTR_cvxValue);
        }
    }
    _Write(rCvxMotorType, m, ATTR_cvxValue);
    if (IsMotorInstance(m)) {
        _Write(rCustomFlag, 1, ATTR_cvxValue);
        const auto& table = Table();
        for (unsigned row = rUdmdCont; row <= rLastMotorRow; ++row) {
            // Copies just the rows that this registry has and that its interface revision knows;
            // address[1] names the matching field of the instance.
            if (!_HasRow(row) || table[row].minRev > rev) continue;
            TqlVariant value;
            if (_ReadInstance(0x5122, m, table[row].address[1], value)) _Write(row, value, ATTR_cvxValue);
        }
        f = 1;
    } else if (m != -1 && _LoadKorStdMotor(m)) {
        f = 0;
    }
    // Must follow the copy, because for an instance it reads the speed and currents back from the
    // rows just written.
    _GetMaxMotorSpeedInRevs(m);
    m_nCustomMotor = f;
    m_nSelectedMotor = m;
    _Write(rMotorType, m, ATTR_cvxValue);
    _Write(rCvxMotorType, m, ATTR_cvxValue);
    return CHANGED;
}

// Returns 1 when m was replaced. An instance, or a list without instances, gives 0 and leaves m
// alone.
int UnitsEnumMotor::_ConvertKorStdMotor(int& m) {
    if (IsMotorInstance(m)) return 0;
    // The standard-motor names are not carried (no model name is known), so
    // every other number takes the first instance.
    int first = 0;
    if (!_FirstInstance(first)) return 0;
    m = first;
    return 1;
}

bool UnitsEnumMotor::_LoadKorStdMotor(int id) {
    using namespace units_enum_motor;
    static const StdMotorRows rows = {rUdmdName,   rCustomFlag, rUdmdExponent, rUdmdCont,     rUdmdKE,   rUdmdPeak,
                                      rUdmdL,      rUdmdR,      rUdmdInertia,  rUdmdMarker,   rUdmdRef,  rUdmdU,
                                      rUdmdMaxSpeed, rUdmdLines, rUdmdPoles,   rUdmdEncoderType, rUdmdGain};
    // Writes the custom-motor flag 0 with the motor; a number without a
    // standard motor leaves the record and its flag alone.
    return _WriteStdMotor(id, rows);
}

int UnitsEnumMotor::_GetMaxMotorSpeedInRevs(int m) {
    using namespace units_enum_motor;
    // Standard motors take their figures from the built-in record, and an unknown number leaves
    // the earlier figures in place. Instances, and all motors when motor files are off, take
    // theirs from the rows.
    if (m_nUseMotorFiles && !IsMotorInstance(m)) {
        if (const StdMotor* s = FindStdMotor(m, -1)) {
            m_dMotorPeak = s->peak;
            m_dMotorContinuous = s->continuous;
            m_dMaxMotorSpeed = s->maxSpeed;
        }
    } else {
        m_dMotorPeak = _Descaled(_HasRow(rUdmdPeak) ? unsigned(rUdmdPeak) : unsigned(rMotorPeak));
        m_dMotorContinuous = _Descaled(_HasRow(rUdmdCont) ? unsigned(rUdmdCont) : unsigned(rMotorCont));
        m_dMaxMotorSpeed = _Descaled(_HasRow(rUdmdMaxSpeed) ? unsigned(rUdmdMaxSpeed) : unsigned(rMotorMaxSpeed));
    }
    // The short limits the returned speed to 16 bits; m_dMaxMotorSpeed keeps the full value, and
    // the callers here use the member.
    return static_cast<short>(ToInt(m_dMaxMotorSpeed));
}


BOOL UnitsEnumMotor::GetMotorName(IRegistry* registry, int motor, std::string& name) {
    const RegistryIdType address[5] = {RID_cvxUnits, 0x5122, 0, 0, 0};
    // Points this object at the custom-motor item so that the walk below lists its motors. The
    // address is not put back afterwards.
    SetRegAddr(address);
    if (registry) SetRegistry(registry);
    POSITION position = nullptr;
    if (GetHeadPosition(position) != S_OK) return FALSE;
    while (position) {
        int value = 0;
        std::string text;
        GetNextCustomMotor(position, value, text);
        // The compare follows the step, so the last motor is still checked when the position has
        // already become null. Without a match, name stays unchanged.
        if (value == motor) {
            name = TrimRight(text);
            return TRUE;
        }
    }
    return FALSE;
}
