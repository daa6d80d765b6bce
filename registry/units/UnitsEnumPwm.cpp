/*
 * Narrows a frequency list to what the drive type allows and repairs the selection when that type
 * changes. Invoke runs the base list, then turns registry type, drive type and interface revision
 * into a support mask, a fallback frequency and, in one case, a forced frequency. In state 2 it
 * compares the current drive type with the one remembered in row 2 and falls back when their
 * classes differ or the list lacks the frequency. Row 2 carries the drive type from one run to the
 * next, so it must be read before it is overwritten.
 */
#include "registry/units/UnitsEnumPwm.h"

#include "registry/units/UnitsRows.h"

const CRuntimeClass UnitsEnumPwm::classUnitsEnumPwm = {"UnitsEnumPwm", 0xFFFF, nullptr, &UnitsEnum::classUnitsEnum};
namespace {
namespace units_enum_pwm {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumPwm)), true);

using namespace units_rows;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5006, 0x21D1),            // MotorAxis.SwitchingFrequency
    Row(1, true, 0x5006, 0x20F0),             // MotorAxis.DriveType
    Row(2, false, 0x5006, 0x2539, kAll, 26),  // MotorAxis.cvxPwmDriveType: drive type of the last choice
    End(),
};

// Drive types 1-3 and 11-15 are the two classes of the drives that choose by
// drive type; every other drive type is a third class.
int DriveClass(int type, int driveType) {
    // On these registry types all drive types share one class, so Invoke never sees a class change
    // there.
    if (!UnitsEnum::ChoosesByDriveType(type)) return 2;
    if (driveType >= 1 && driveType <= 3) return 0;
    if (driveType >= 11 && driveType <= 15) return 1;
    return 2;
}
}  // namespace units_enum_pwm
}  // namespace

UnitsEnumPwm::UnitsEnumPwm(CoRegistry& registry) : UnitsEnum(registry) { m_strClassName = "UnitsEnumPwm"; }

HRESULT UnitsEnumPwm::OnAttributeChange(AttributeIdEnum attribute, ULONG) {
    if (attribute != ATTR_korValue) Invoke();
    return S_OK;
}

bool UnitsEnumPwm::_Offers(int handle) { return _OffersForDrive(handle); }

int UnitsEnumPwm::Invoke() {
    using namespace units_enum_pwm;
    // The base list runs before this method takes its own guard, so a re-entered call still runs
    // it and then returns 0 instead of its result.
    const int result = UnitsEnum::Invoke();
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    const int rev = _InterfaceRev();
    unsigned short driveType = 0, previous = 0;
    int frequency = 0;
    _Read(1, driveType, ATTR_cvxValue);
    // Without row 2 there is no remembered type, and taking the current one makes the class
    // comparison below find no change.
    if (_HasRow(2)) _Read(2, previous, ATTR_cvxValue);
    else previous = driveType;
    _Read(0, frequency, ATTR_cvxValue);
    if (GetState() != 2) {
        // Creation and loading: the drive type the frequency was chosen for.
        _Write(2, driveType, ATTR_cvxValue);
        previous = driveType;
    }

    const int type = _RegistryType();
    int fallback = 2;
    if (type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB) {
        m_driveSupportMask = 1;
    } else if (UnitsEnum::ChoosesByDriveType(type)) {
        // This fallback lasts only for a drive type outside 1-3 and 11-15; both ranges below set
        // their own.
        fallback = UnitsEnum::IsModuleType(type) ? 1 : 4;
        if (driveType >= 1 && driveType <= 3) {
            // Types 1-3 take bits 0-2 and types 11-15 take bits 3-7, so the ranges never share a
            // bit: type 3 gives 4, type 11 gives 8, type 15 gives 128.
            m_driveSupportMask = 1u << (driveType - 1);
            if (rev >= 25) {
                fallback = 2;
                // From revision 25 on, drive types 1-3 get frequency 2 in every state, whatever
                // was read from row 0.
                frequency = 2;
            } else {
                fallback = 1;
            }
        } else if (driveType >= 11 && driveType <= 15) {
            m_driveSupportMask = 8u << (driveType - 11);
            fallback = 4;
        }  // any other drive type keeps the mask of the previous run
    } else {
        m_driveSupportMask = 0;
    }

    if (GetState() == 2) {
        // Going from drive type 3 to 11 changes the class from 0 to 1 and sets frequency 4 without
        // a message. Going from 1 to 2 stays in class 0 and keeps the frequency if the list offers
        // it.
        if (DriveClass(type, previous) != DriveClass(type, driveType)) frequency = fallback;
        if (!_ListOffers(frequency)) {
            _ShowValidationBox(
                "The selected Switching Frequency is not supported by the drive type selected.  Please select a "
                "different Frequency.");
            frequency = fallback;
            _Write(0, frequency, ATTR_cvxValue);
        }
    }
    // Passing through 0 makes the next write differ from the value just before it, even when the
    // frequency itself has not changed.
    _Write(0, 0, ATTR_cvxValue);
    _Write(0, frequency, ATTR_cvxValue);
    _Write(0, fallback, ATTR_DefaultNum);
    _Write(2, driveType, ATTR_cvxValue);
    _RefreshControls(ATTR_UnitString);
    _ExitInvoke();
    return result;
}
