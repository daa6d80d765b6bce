/*
 * Fills in the shared motor-list run for the register-mapped drives. Invoke hands the row table to
 * _InvokeMotorList, which calls _GetDriveInformation for the drive's currents and
 * _GetMotorInformation to settle the selected motor and load its parameters into the motor rows.
 * _WriteResults then reads those rows back and derives maximum speed and peak torque, so the motor
 * step has to come first. The row enum, the table and the address list inside it describe the same
 * indices and must change together.
 */
#include "registry/units/UnitsQdEnumMotor.h"

#include <cmath>
#include <vector>

#include "registry/CoRegistry.h"
#include "registry/units/UnitsRows.h"

const CRuntimeClass UnitsQdEnumMotor::classUnitsQdEnumMotor = {"UnitsQdEnumMotor", 0xFFFF, nullptr,
                                                               &UnitsMotorList::classUnitsMotorList};

namespace {
namespace units_qd_enum_motor {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsQdEnumMotor)), true);

using namespace units_rows;
constexpr RegistryIdType kMotor = 0x507E, kList = 0x51AF;
constexpr int kUndefinedMotor = 255;

// Each value is the index of its row in Table(). The rows rCont to rGain must stay contiguous
// because _GetMotorInformation copies them in one loop.
enum : unsigned {
    rList = 0, rDriveType, rSelection, rMotorType, rShunt, rUseDDF, rCustomFlag,
    rCont = 7, rLines, rExponent, rMarker, rRef, rU, rMaxSpeedParam, rKE, rPoles, rPeak, rL, rR, rInertia, rName,
    rEncoderType, rGain, rDistDecimal = 23, rScale, rTimeBase, rMaxSpeed = 26, rMaxSpeedRevs, rPeakTorque,
};

const std::vector<CalcPublisherItem>& Table() {
    // Built once on first use and kept for the life of the program, so the pointer that Invoke
    // hands out stays valid.
    static const std::vector<CalcPublisherItem> rows = [] {
        std::vector<CalcPublisherItem> t = {
            Row(0, false, 0x5100, kList),
            Row(1, true, 0x50A9, 0x20F0, kQd, 28),
            Row(2, true, kMotor, 0x202F, kQd, 28),
            Row(3, true, kMotor, 0x20F1, kQd, 28),
            Row(4, false, 0x50A9, 0x20F8, CALC_DEV_VYXB | CALC_DEV_VYXI, 33),
            Row(5, true, kMotor, 0x22A7, kQd, 28),
        };
        // The order follows the enum from rCustomFlag (6) to rGain (22); 0x2140, for example,
        // lands on index 20, rName.
        const RegistryIdType motor[] = {0x2133, 0x2132, 0x2134, 0x2135, 0x2136, 0x2137, 0x2138, 0x2139, 0x213A,
                                        0x213B, 0x213C, 0x213D, 0x213E, 0x213F, 0x2140, 0x21CF, 0x21D0};
        for (int i = 0; i < 17; ++i) {
            const RegistryIdType id = motor[i];
            const bool sub = id == 0x2133 || id == 0x2132 || id == 0x2139 || id == 0x213C;
            t.push_back(Row(6 + i, sub, kMotor, id, kQd, 28));
        }
        t.push_back(Row(23, true, 0x50AD, 0x2355, kQdUser, 28));
        t.push_back(Row(24, true, 0x50AD, 0x2045, kQdUser, 28));
        t.push_back(Row(25, true, 0x50AD, 0x2014, kQdUser, 28));
        t.push_back(Row(26, false, kMotor, 0x211B, kQd, 28));
        t.push_back(Row(27, false, kMotor, 0x21E8, kQd, 28));
        t.push_back(Row(28, false, 0x50AA, 0x21C1, kQd, 28));
        t.push_back(End());
        return t;
    }();
    return rows;
}
}  // namespace units_qd_enum_motor
}  // namespace

// With the limit 21, a change reported with cookie 22 or higher marks the run's output as held.
UnitsQdEnumMotor::UnitsQdEnumMotor(CoRegistry& registry) : UnitsMotorList(registry, 21) {
    m_strClassName = "UnitsQdEnumMotor";
}

// The entry for an undefined motor is offered as well, though IsMotorInstance rejects 255 because
// bit 0x8000 is not set.
bool UnitsQdEnumMotor::_Offers(int handle) {
    using namespace units_qd_enum_motor;
    return UnitsMotorList::_Offers(handle) || _GetValue(handle) == kUndefinedMotor;
}

int UnitsQdEnumMotor::Invoke() { return _InvokeMotorList(units_qd_enum_motor::Table().data()); }

void UnitsQdEnumMotor::_WriteResults() {
    using namespace units_qd_enum_motor;
    m_dMotorPeak = _Descaled(rPeak);
    m_dMotorContinuous = _Descaled(rCont);
    m_dMaxMotorSpeed = _Descaled(rMaxSpeedParam);
    const double scale = std::pow(10.0, _LSBDigits(rMaxSpeed));
    double speed = m_dMaxMotorSpeed;
    // Written on each call, before the check that may keep the other two results.
    _Write(rMaxSpeedRevs, speed * scale, ATTR_cvxValue);
    double userScale = 1;
    const int type = _RegistryType();
    if (type != REG_KORWYB && type != REG_VYXB && type != REG_OVM) {
        double unitScale = 0;
        short decimals = 0;
        _Read(rScale, unitScale, ATTR_cvxValue);
        _Read(rDistDecimal, decimals, ATTR_cvxValue);
        // A unit scale of 3600 with one decimal gives 360, and time base 1 turns that into 6. A
        // maximum speed of 5000 is then 30000 in user units.
        userScale = unitScale * std::pow(10.0, -decimals);
        int timeBase = 0;
        if (_Read(rTimeBase, timeBase, ATTR_cvxValue) && timeBase == 1) userScale /= 60;
    }
    // Holds the sources of the results rather than the written values, so a value typed by the
    // user does not look like a change.
    const Derived now{m_dMaxMotorSpeed * scale, userScale, _PeakTorquePercent(), _LSBDigits(rPeakTorque)};
    // The maximum speed in user units and the peak torque, which a page
    // lets the user type over: a run whose sources are those of the values
    // last written (a project
    // taken online runs every calculation again) keeps what the parameters
    // hold: the user may have typed over them. So does the first run after
    // a project file was opened: the file keeps them as they were saved.
    const bool opened = !m_written && GetState() == 1 && _Registry().ValuesFromFile();
    if (opened || (m_written && *m_written == now)) {
        // Recorded even when nothing is written, so a project's saved values stay only until one
        // of the sources really changes.
        m_written = now;
        return;
    }
    m_written = now;
    speed *= userScale;
    _Write(rMaxSpeed, speed * scale, ATTR_cvxValue);
    _Write(rPeakTorque, now.peakTorque * std::pow(10.0, now.torqueDigits), ATTR_cvxValue);
}

int UnitsQdEnumMotor::_GetDriveInformation() {
    using namespace units_qd_enum_motor;
    const int type = _RegistryType();
    if (type < REG_FIRST || type > REG_LAST) return STOP;
    int driveType = 0;
    _Read(rDriveType, driveType, ATTR_cvxValue);
    if ((type >= REG_VYXB && type <= REG_VYXPDN) || type == REG_VYXPPB) {
        // Drive types 1 to 4 give 30, type 5 gives 20 and the others 33. For type 5 a shunt value
        // of 15 is raised to 20 before the row's minimum is set.
        const int minimum = driveType <= 0 ? 33 : driveType <= 4 ? 30 : driveType == 5 ? 20 : 33;
        int shunt = 0;
        if (_Read(rShunt, shunt, ATTR_cvxValue) && shunt < minimum) _Write(rShunt, minimum, ATTR_cvxValue);
        _Write(rShunt, minimum, ATTR_Min);
    }
    int result = driveType != m_nDriveType ? CHANGED : UNCHANGED;
    m_nDriveType = driveType;
    if (!DriveCurrents(DriveFamily(type, driveType), driveType, m_dDriveContinuous, m_dDrivePeak)) {
        // DriveCurrents leaves its outputs alone on a miss, so without this the currents of the
        // previous drive type would remain.
        m_dDriveContinuous = m_dDrivePeak = 1.0;
        result = STOP;
    }
    return result;
}

int UnitsQdEnumMotor::_GetMotorInformation() {
    using namespace units_qd_enum_motor;
    int use = 0;
    if (_HasRow(rUseDDF) && _Read(rUseDDF, use, ATTR_cvxValue)) {
        m_nUseMotorFiles = use;
        if (use == 0) {
            // Forgetting the motor makes the next run with motor files switched on load its
            // parameters again.
            m_nSelectedMotor = -1;
            return UNCHANGED;
        }
    }
    int f = 1;
    if (_HasRow(rCustomFlag)) _Read(rCustomFlag, f, ATTR_cvxValue);
    int m = -1;
    // In state 1 the selection is rebuilt from the stored motor: by motor type when the custom
    // flag is 0, by name otherwise.
    if (GetState() == 1) {
        _Read(rMotorType, m, ATTR_cvxValue);
        bool takeFirst = false;
        // Only a project that names a motor misses one; the standard motor
        // files may hold none (a new project then has no motor chosen).
        bool named = false;
        if (f == 0) {
            if (!IsMotorInstance(m)) {
                takeFirst = m >= 0;
                m = kUndefinedMotor;
            }
        } else {
            std::string wanted;
            _Read(rName, wanted, ATTR_cvxValue);
            m = _FindMotorByName(wanted, true);
            takeFirst = m == -1;
            named = !wanted.empty();
        }
        int firstMotor = 0;
        if (takeFirst) {
            if (_FirstInstance(firstMotor)) m = firstMotor;
            else if (named) _ShowOnce("No motors are defined in the motor ddf files.");
        }
        _Write(rSelection, m, ATTR_cvxValue);
        // Forces the comparison below to see a new motor. When no motor was found either, the
        // selection is -1 too and the run reports UNCHANGED.
        m_nSelectedMotor = -1;
    }
    _Read(rSelection, m, ATTR_cvxValue);
    if (m == m_nSelectedMotor) return UNCHANGED;
    if (IsMotorInstance(m)) {
        _Write(rCustomFlag, 1, ATTR_cvxValue);
        const auto& table = Table();
        const int rev = _InterfaceRev();
        for (unsigned row = rCont; row <= rGain; ++row) {
            TqlVariant value;
            // Rows that the device lacks or that need a newer interface revision are skipped. The
            // second part of the row's address is also the parameter's id below the motor
            // instance.
            if (_HasRow(row) && table[row].minRev <= rev && _ReadInstance(kList, m, table[row].address[1], value))
                _Write(row, value, ATTR_cvxValue);
        }
        f = 1;
    } else {
        // From here m is the stored motor type, not the selection; it becomes the selection below
        // even if no standard motor is found.
        _Read(rMotorType, m, ATTR_cvxValue);
        if (_LoadStdMotor(m)) f = 0;
    }
    m_nSelectedMotor = m;
    m_nCustomMotor = f;
    _Write(rMotorType, 0, ATTR_cvxValue);
    // Keeps the row equal to m_nSelectedMotor, so the next run returns UNCHANGED instead of
    // loading the parameters again.
    _Write(rSelection, m, ATTR_cvxValue);
    return CHANGED;
}

bool UnitsQdEnumMotor::_LoadStdMotor(int id) {
    using namespace units_qd_enum_motor;
    // Positional: the order must follow the members of StdMotorRows, not the row enum.
    static const StdMotorRows rows = {rName, rCustomFlag, rExponent, rCont,   rKE,    rPeak,  rL,          rR,   rInertia,
                                      rMarker, rRef,    rU,       rMaxSpeedParam, rLines, rPoles, rEncoderType, rGain};
    return _WriteStdMotor(id, rows);
}
