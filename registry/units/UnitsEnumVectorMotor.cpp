/*
 * Supplies the motor-list base class with the row table and the steps for vector motors, on three
 * registry types. _GetDriveInformation fills the drive currents, and _GetMotorInformation settles
 * the selected motor and copies its instance data into the record rows. _WriteResults then takes
 * speed and currents from those rows and passes them on to the speed, torque and current rows. All
 * steps address rows by the enum's numbers, so the enum and the order in Table() must change
 * together.
 */
#include "registry/units/UnitsEnumVectorMotor.h"

#include <vector>

#include "registry/CoRegistry.h"
#include "registry/units/UnitsRows.h"

const CRuntimeClass UnitsEnumVectorMotor::classUnitsEnumVectorMotor = {"UnitsEnumVectorMotor", 0xFFFF, nullptr,
                                                                       &UnitsMotorList::classUnitsMotorList};

namespace {
namespace units_enum_vector_motor {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumVectorMotor)), true);

using namespace units_rows;
constexpr RegistryIdType kAxis = 0x5006, kVector = 0x508C, kList = 0x517B;

// Rows 6 to 22 hold the motor record; its first row is also the full load current, hence the two
// names for 6. Rows 23 and 35 lie in the block that AppendSpeedTorqueAndCurrentRows adds, so a row
// inserted before it shifts both.
enum : unsigned {
    rList = 0, rDriveType, rSelection, rMotorType, rDriveMode, rUseDDF,
    rFirstMotorRow = 6, rFullLoadCurrent = 6, rMaxOperatingSpeed = 8, rPeak = 11, rName = 22,
    rPeakTorque = 23, rDriveCont = 35,
};

const std::vector<CalcPublisherItem>& Table() {
    // Built once on first use and kept for the whole program, so the pointer that Invoke passes on
    // stays valid.
    static const std::vector<CalcPublisherItem> rows = [] {
        std::vector<CalcPublisherItem> t = {
            Row(0, false, 0x5100, kList),
            Row(1, true, kAxis, 0x20F0),
            Row(2, true, kAxis, 0x22B8, kXol4, 21),
            Row(3, true, kAxis, 0x20F1),
            Row(4, true, 0x5045, 0x22A3, kXol4, 21),
            Row(5, false, kVector, 0x22A7, kXol4, 21),
        };
        const RegistryIdType motor[] = {0x22A9, 0x22AB, 0x2139, 0x22B2, 0x213B, 0x213C, 0x226A, 0x22A8, 0x22AC,
                                        0x2268, 0x213F, 0x22B0, 0x22B1, 0x22AF, 0x2263, 0x22AA, 0x2140};
        // The 17 entries become rows 6 to 22 in array order. The two with the true flag, rows 6
        // and 11, are the ones _WriteResults uses as continuous and peak motor current.
        for (int i = 0; i < 17; ++i)
            t.push_back(Row(6 + i, motor[i] == 0x22A9 || motor[i] == 0x213C, kVector, motor[i], kXol4, 21));
        UnitsMotorList::AppendSpeedTorqueAndCurrentRows(t);
        t.push_back(End());
        return t;
    }();
    return rows;
}
}  // namespace units_enum_vector_motor
}  // namespace

UnitsEnumVectorMotor::UnitsEnumVectorMotor(CoRegistry& registry) : UnitsMotorList(registry, 21) {
    m_strClassName = "UnitsEnumVectorMotor";
}

int UnitsEnumVectorMotor::Invoke() {
    using namespace units_enum_vector_motor;
    const int type = _RegistryType();
    if (type != REG_XOL4 && type != REG_XOL4_PELLOR_B && type != REG_XOL4_PELLOR_VRZ) return 1;
    return _InvokeMotorList(Table().data());
}

bool UnitsEnumVectorMotor::_ServesDriveMode() {
    using namespace units_enum_vector_motor;
    int mode = 0;
    // A missing mode row counts as served, but a row that is present and cannot be read does not.
    return !_HasRow(rDriveMode) || (_Read(rDriveMode, mode, ATTR_cvxValue) && mode == 2);
}

bool UnitsEnumVectorMotor::_SelectionRows(unsigned& selection, unsigned& motorType) const {
    using namespace units_enum_vector_motor;
    selection = rSelection;
    motorType = rMotorType;
    return true;
}

void UnitsEnumVectorMotor::_WriteResults() {
    using namespace units_enum_vector_motor;
    // These come from the record rows, not from the motor instance, so the rows' own values count
    // when _GetMotorInformation has left them alone.
    m_dMotorContinuous = _Descaled(rFullLoadCurrent);
    m_dMaxMotorSpeed = _Descaled(rMaxOperatingSpeed);
    m_dMotorPeak = _Descaled(rPeak);
    _WriteMaxSpeed(rPeakTorque, 999999999.0);
    _WritePeakTorque(rPeakTorque);
    _WriteCurrents(rDriveCont);
    _WriteDriveTypeAndSelection(rList, rSelection);
}

int UnitsEnumVectorMotor::_GetDriveInformation() {
    using namespace units_enum_vector_motor;
    int result = UNCHANGED;
    int driveType = 0;
    _Read(rDriveType, driveType, ATTR_cvxValue);
    // The comparison must come before the member is overwritten, or a new drive type would never
    // be reported as CHANGED.
    if (driveType != m_nDriveType) result = CHANGED;
    m_nDriveType = driveType;
    // Drive type 255 takes the custom currents either way, but if DriveCurrents has none for it
    // the result is STOP, even when the type has just changed. Other types without an entry use
    // the model file and keep the result.
    if (DriveCurrents(0, driveType, m_dDriveContinuous, m_dDrivePeak)) {
        if (driveType == 255) _CustomDriveCurrents(rDriveCont);
    } else if (driveType == 255) {
        result = STOP;
        _CustomDriveCurrents(rDriveCont);
    } else {
        _CurrentsFromModelFile(driveType, "UnitsEnumVectorMotor", true);
    }
    return result;
}

int UnitsEnumVectorMotor::_GetMotorInformation() {
    using namespace units_enum_vector_motor;
    // Motor files count as in use when the row is absent or unreadable. A 0 in the row ends the
    // step here, with selection and record untouched.
    m_nUseMotorFiles = 1;
    int use = 0;
    if (_HasRow(rUseDDF) && _Read(rUseDDF, use, ATTR_cvxValue)) {
        m_nUseMotorFiles = use;
        if (use == 0) return UNCHANGED;
    }
    int m = 0;
    if (!_Read(rSelection, m, ATTR_cvxValue)) m = 0;
    // In state 1 the stored name decides, not the stored number: if the number is 7 but the name
    // is found as 9, the selection is first 7 and both rows end as 9. The name must be read before
    // the loop below, which can overwrite its row.
    if (GetState() == 1) {
        _Read(rMotorType, m, ATTR_cvxValue);
        _Write(rSelection, m, ATTR_cvxValue);
        std::string wanted;
        _Read(rName, wanted, ATTR_cvxValue);
        m = _FindMotorByName(wanted, false);
    }
    if (IsMotorInstance(m)) {
        const auto& table = Table();
        for (unsigned row = rFirstMotorRow; row <= rName; ++row) {
            TqlVariant value;
            // The same attribute id addresses the record row and the value in the motor instance,
            // so one table serves both sides. A value that cannot be read leaves its row as it
            // was.
            if (_HasRow(row) && _ReadInstance(kList, m, table[row].address[1], value)) _Write(row, value, ATTR_cvxValue);
        }
    }
    // A number that is no instance copies no data but is still remembered and written to both
    // rows.
    m_nSelectedMotor = m;
    _Write(rMotorType, m, ATTR_cvxValue);
    _Write(rSelection, m, ATTR_cvxValue);
    return CHANGED;
}

