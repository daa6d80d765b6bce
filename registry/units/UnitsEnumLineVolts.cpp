/*
 * Filters line voltages by drive type and replaces a stored voltage that the filter rejects.
 * Invoke rebuilds the map, turns registry type and drive type into the support mask, then checks
 * the voltage against the list, whose walk reads that mask through _Offers.
 */
#include "registry/units/UnitsEnumLineVolts.h"

#include "registry/units/UnitsRows.h"

const CRuntimeClass UnitsEnumLineVolts::classUnitsEnumLineVolts = {"UnitsEnumLineVolts", 0xFFFF, nullptr,
                                                                   &UnitsEnum::classUnitsEnum};
namespace {
namespace units_enum_line_volts {
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsEnumLineVolts)), true);

using namespace units_rows;
constexpr uint32_t kFamilies = kModule | kXol4 | kVyxP;
const CalcPublisherItem kTable[] = {
    Row(0, false, 0x5006, 0x20F2, kFamilies),  // MotorAxis.LineVoltage
    Row(1, true, 0x5006, 0x20F0, kFamilies),   // MotorAxis.DriveType
    End(),
};
}  // namespace units_enum_line_volts
}  // namespace

UnitsEnumLineVolts::UnitsEnumLineVolts(CoRegistry& registry) : UnitsEnum(registry) {
    m_strClassName = "UnitsEnumLineVolts";
}

HRESULT UnitsEnumLineVolts::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

bool UnitsEnumLineVolts::_Offers(int handle) { return _OffersForDrive(handle); }

int UnitsEnumLineVolts::Invoke() {
    using namespace units_enum_line_volts;
    const int result = UnitsEnum::Invoke();
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(kTable);
    unsigned short driveType = 0;
    int voltage = 0;
    _Read(1, driveType, ATTR_cvxValue);
    _Read(0, voltage, ATTR_cvxValue);

    const int type = _RegistryType();
    int fallback = 230;
    bool report = true;
    if (type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB) {
        m_driveSupportMask = 1;
    } else if (ChoosesByDriveType(type)) {
        if (driveType >= 1 && driveType <= 3) {
            // One bit per drive type: type 3 gives 1 << 2 = 4.
            m_driveSupportMask = 1u << (driveType - 1);
        } else if (driveType >= 11 && driveType <= 15) {
            // Continues after the three bits above: type 11 gives 8, type 15 gives 128. These
            // types fall back to 480, and the voltage is corrected without a message.
            m_driveSupportMask = 8u << (driveType - 11);
            fallback = 480;
            report = false;
        } else if ((driveType >= 21 && driveType <= 24) || (driveType >= 31 && driveType <= 35)) {
            m_driveSupportMask = 256;
        } else if (!IsModuleType(type)) {
            m_driveSupportMask = 256;
        }  // a module's unlisted drive type keeps the mask of the previous run
    } else {
        // With no mask, entries that carry a support bitmap are all left out.
        m_driveSupportMask = 0;
    }

    // Must follow the choice of the mask, which _ListOffers depends on. An empty list counts as
    // offering the voltage, so nothing is corrected then.
    if (GetState() == 2 && !_ListOffers(voltage)) {
        if (report)
            _ShowValidationBox(
                "The selected line voltage is not supported by the drive type selected.  Please select a different "
                "line voltage.");
        _Write(0, fallback, ATTR_cvxValue);
    }
    // Written on each run, so the default follows the drive type even when the stored voltage
    // stays.
    _Write(0, fallback, ATTR_DefaultNum);
    _RefreshControls(ATTR_UnitString);
    _ExitInvoke();
    return result;
}
