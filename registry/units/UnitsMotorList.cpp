/*
 * Runs the calculation that the motor lists have in common. A changed setting passes through
 * OnAttributeChange to Invoke, and a derived list hands its publisher table to _InvokeMotorList,
 * which runs the base list, asks the derived class for drive and motor information, checks the
 * selection and lets the derived class write its results. The steps share their findings through
 * member fields: the currents, the maximum speed and the selected motor must be set before the
 * write helpers combine them. Those helpers reach rows by offset from a first index, so the order
 * of a table's rows and the offsets must agree.
 */
#include "registry/units/UnitsMotorList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drivelink/DdfUtil.h"
#include "registry/CoRegistry.h"
#include "registry/units/UnitsRows.h"
#include "registry/VariantInt.h"
#include "trace/tqlTraceDlg.h"
#include "xmlwrap/cOstModelLookup.h"

const CRuntimeClass UnitsMotorList::classUnitsMotorList = {"UnitsMotorList", 0xFFFF, nullptr,
                                                           &UnitsEnum::classUnitsEnum};

namespace {
namespace units_motor_list {
// The flag exists for its initializer: the comma expression registers the class during static
// initialization and then yields true.
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsMotorList)), true);

struct DriveCurrentRecord {
    int family;
    int driveType;
    double continuous;
    double peak;
};
// Record order matters: DriveCurrents takes the first match for a given family but the last one
// for family 0.
const DriveCurrentRecord kDriveCurrents[] = {
#include "registry/data/motor_drive_currents.inc"
};

const UnitsMotorList::StdMotor kStdMotors[] = {
#include "registry/data/standard_motors.inc"
};

// A list position carries a registry variable handle in pointer form, not an address, so a null
// position becomes handle 0.
int HandleOf(POSITION position) { return static_cast<int>(reinterpret_cast<intptr_t>(position)); }
}  // namespace units_motor_list
}  // namespace

UnitsMotorList::UnitsMotorList(CoRegistry& registry, ULONG cookieLimit)
    : UnitsEnum(registry), m_nCookieLimit(cookieLimit) {}

// Leaves both outputs untouched when no record matches, so the caller must set its own fallback on
// false.
bool UnitsMotorList::DriveCurrents(int family, int driveType, double& continuous, double& peak) {
    using namespace units_motor_list;
    bool found = false;
    for (const DriveCurrentRecord& r : kDriveCurrents) {
        if (r.driveType != driveType || (family != 0 && r.family != family)) continue;
        continuous = r.continuous;
        peak = r.peak;
        found = true;
        if (family != 0) break;
    }
    return found;
}

// The drive type counts only in the first group: type 10 gives family 1, type 11 gives family 3. A
// registry type that is not listed gives 0, which DriveCurrents takes as a match for any family.
int UnitsMotorList::DriveFamily(int type, int driveType) {
    if ((type >= REG_KOR3 && type <= REG_KOR4PB) || type == REG_KOR3EIP || type == REG_KOR4EIP)
        return driveType <= 10 ? 1 : 3;
    if (type == REG_XOL4 || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ) return 4;
    if (type >= REG_KORWYB && type <= REG_KORWYIDN) return 2;
    if ((type >= REG_VYXB && type <= REG_VYXPDN) || type == REG_VYXPPB) return 5;
    if (type == REG_OVM || type == REG_KOR2OVD) return 3;
    return 0;
}

// The lock is held while the node is used. Placeholder ids pass the instance test too, hence the
// second check.
bool UnitsMotorList::_Offers(int handle) {
    CoRegistry::Guard guard = _Registry().Lock();
    DescNode* node = _Registry().NodeFromVarHandle(handle);
    return node && IsInstanceId(node->GetId()) && !IsInstancePlaceholder(node->GetId());
}

HRESULT UnitsMotorList::GetHeadPosition(POSITION& position) {
    const HRESULT hr = UnitsEnum::GetHeadPosition(position);
    if (SUCCEEDED(hr)) return hr;
    // Entries that are no instances only: the list is not empty.
    CoRegistry::Guard guard = _Registry().Lock();
    DescNode* own = _Registry().GetRegNode(m_RegAddr);
    position = nullptr;
    // The result 1 is a success code with a null position, so callers must compare with S_OK;
    // SUCCEEDED alone would let them go on without an entry.
    if (own)
        for (const auto& c : own->Children())
            if (IsSelectionId(c->GetId()) || IsInstanceId(c->GetId())) return 1;
    return E_FAIL;
}

int UnitsMotorList::_InvokeMotorList(const CalcPublisherItem* table) {
    const int list = UnitsEnum::Invoke();
    // The list result is tested first, so a failed list never enters the guarded section that
    // _ExitInvoke has to close.
    if (list == 0 || _EnterInvoke()) return 0;
    const bool first = !m_pPublisherTable;
    if (first) _AquirePublishers(table);
    int result = list;
    if (GetState() != 0 && _ServesDriveMode()) {
        int b = _GetDriveInformation();
        // The first run goes on as CHANGED whatever the drive step returned, STOP included, so
        // that the selection is checked at least once.
        if (first) b = CHANGED;
        int c = _GetMotorInformation();
        unsigned selection = 0, motorType = 0;
        // The check may replace the selected motor, so it runs after both information steps and
        // before the results are written.
        if ((b == CHANGED || m_nSelectedMotor == -1) && _SelectionRows(selection, motorType))
            c = _ValidateMotorType(c, selection, motorType);
        if (b == STOP || c == STOP) {
            result = 0;
        } else {
            _WriteResults();
            _RefreshControls(ATTR_UnitString);
        }
    }
    _ExitInvoke();
    return result;
}

int UnitsMotorList::_FindMotorByName(const std::string& wanted, bool instancesOnly) {
    POSITION position = nullptr;
    if (GetHeadPosition(position) == S_OK)
        while (position) {
            int value = 0;
            std::string name;
            GetNext(position, value, name, 1);
            if ((!instancesOnly || IsMotorInstance(value)) && ddf::SameMotorName(name, wanted)) return value;
        }
    return -1;
}

// Mark 2 means that the change came from a row above the cookie limit; writing then would feed the
// run's own output back into the selection.
void UnitsMotorList::_WriteDriveTypeAndSelection(unsigned listRow, unsigned selectionRow) {
    if (m_nOutputMark == 2) return;
    _Write(listRow, std::to_string(m_nDriveType).c_str(), ATTR_UnitString);
    _Write(selectionRow, m_nSelectedMotor, ATTR_cvxValue);
}

// Fills value and name for the current entry, then moves on to the next one offered. E_FAIL
// therefore also comes with the last entry, whose value and name are valid; only E_INVALIDARG
// means that nothing was read.
HRESULT UnitsMotorList::GetNextCustomMotor(POSITION& position, int& value, std::string& name) {
    using namespace units_motor_list;
    name = "Not found";
    CoRegistry::Guard guard = _Registry().Lock();
    const int handle = HandleOf(position);
    if (!handle || !_Offers(handle)) return E_INVALIDARG;
    DescNode* node = _Registry().NodeFromVarHandle(handle);
    value = static_cast<int>(node->GetId());
    if (DescNode* child = node->FindChild(0x2140)) {
        TqlVariant v;
        if (child->GetAttribute(ATTR_cvxValue, v) && v.vt == VT_BSTR) name = TrimRight(v.bstrVal);
    }
    POSITION next = position;
    // Entries that the list does not offer are skipped here, so the position handed back is either
    // null or usable for the next call.
    _GetNext(next);
    while (next && !_Offers(HandleOf(next))) _GetNext(next);
    position = next;
    return next ? S_OK : E_FAIL;
}

HRESULT UnitsMotorList::OnAttributeChange(AttributeIdEnum, ULONG cookie) {
    m_nLastCookie = cookie;
    // With a limit of 21, cookie 21 gives mark 1 and cookie 22 gives mark 2. The mark lasts for
    // this one run; a direct Invoke sees 0.
    m_nOutputMark = cookie > m_nCookieLimit ? 2 : 1;
    Invoke();
    m_nOutputMark = 0;
    return S_OK;
}

int UnitsMotorList::_LSBDigits(unsigned row) {
    short digits = 0;
    return _Read(row, digits, ATTR_LSBDigits) ? digits : 0;
}

double UnitsMotorList::_Descaled(unsigned row) {
    double value = 0;
    if (!_Read(row, value, ATTR_cvxValue)) return 0;
    // A stored 1234 with two LSB digits becomes 12.34; _WriteStdMotor does the reverse.
    return value * std::pow(10.0, -_LSBDigits(row));
}

bool UnitsMotorList::_ReadInstance(RegistryIdType list, int motor, RegistryIdType id, TqlVariant& value) {
    // The closing 0 ends the address path.
    const RegistryIdType address[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, list, static_cast<RegistryIdType>(motor), id, 0};
    return _Read(address, value, ATTR_cvxValue) != 0;
}

int UnitsMotorList::_PeakTorquePercent() const {
    // The weaker side limits the system, separately for each current. A drive of 5 A continuous
    // and 10 A peak with a motor of 4 A and 15 A gives 10 / 4, or 250 percent.
    const double continuous = std::min(m_dDriveContinuous, m_dMotorContinuous);
    if (continuous <= 0) return 0;
    return ToInt(std::min(m_dDrivePeak, m_dMotorPeak) / continuous * 100 + 0.5);
}

void UnitsMotorList::_CurrentsFromModelFile(int driveType, const char* who, bool withStop) {
    cOstModelLookup models;
    POSITION entry = nullptr;
    // A file that fails to load and a drive type that is not in it both leave entry null and share
    // one message; both currents then become 0.
    if (SUCCEEDED(models.LoadDocument("ostrel.xml"))) entry = models.FindPID(static_cast<unsigned>(driveType));
    if (!entry) {
        char text[160];
        std::snprintf(text, sizeof text, "Error:  Drive PID %d is not found in ostrel.xml%s", driveType,
                      withStop ? "." : "");
        tqlTraceDlg::PostMsg("[%s::_GetDriveInformation]%s", who, text);
        _ShowOnce(std::string(text) + "  Check if you have the latest ostrel.xml file.");
    }
    m_dDriveContinuous = entry ? models.GetDriveContinuousCurrent(entry) : 0;
    m_dDrivePeak = entry ? models.GetDrivePeakCurrent(entry) : 0;
}

void UnitsMotorList::_ShowOnce(const std::string& text) { _ShowValidationBox(text.c_str()); }

bool UnitsMotorList::_FirstInstance(int& value) {
    POSITION position = nullptr;
    if (GetHeadPosition(position) != S_OK || !position) return false;
    std::string name;
    GetNextCustomMotor(position, value, name);
    return true;
}

// Scales the motor speed by distance over length, then by the velocity settings. Distance 3600
// with one decimal and length 1 gives 360 per revolution; at speed 5000 with scaling off, no
// velocity decimals and time scale 2 the result is 1800000 / 60 = 30000, before the clamp.
void UnitsMotorList::_WriteMaxSpeed(unsigned first, double clamp) {
    const unsigned velDecimalRow = first + 5;
    double distance = 0, length = 0, distVelScale = 0;
    short distDecimals = 0, velDecimals = 0, timeScale = 0, scaling = 0;
    _Read(velDecimalRow, velDecimals, ATTR_cvxValue);
    _Read(velDecimalRow + 1, scaling, ATTR_cvxValue);
    _Read(velDecimalRow + 2, distVelScale, ATTR_cvxValue);
    _Read(velDecimalRow + 3, timeScale, ATTR_cvxValue);
    _Read(velDecimalRow + 4, distance, ATTR_cvxValue);
    _Read(velDecimalRow + 5, length, ATTR_cvxValue);
    _Read(velDecimalRow + 6, distDecimals, ATTR_cvxValue);
    double speed = 0;
    // A length of 0 leaves the speed at 0 instead of dividing by it.
    if (length != 0) speed = distance * std::pow(10.0, -distDecimals) / length * m_dMaxMotorSpeed;
    if (scaling && distVelScale != 0) speed /= distVelScale;
    speed *= std::pow(10.0, velDecimals);
    if (timeScale == 1) speed /= 60000;
    else if (timeScale == 2) speed /= 60;
    _Write(first + 3, std::min(speed, clamp), ATTR_cvxValue);
}

void UnitsMotorList::_WritePeakTorque(unsigned first) {
    int torque = _PeakTorquePercent();
    short decimals = 0;
    // 250 percent with one torque decimal becomes 2500. The comparison below uses this scaled
    // value, so a change of decimals alone also causes a write.
    if (_Read(first + 2, decimals, ATTR_cvxValue))
        for (int i = 0; i < decimals; ++i) torque *= 10;
    const unsigned loads = _Registry().ValuesLoaded();
    const bool loaded = loads != m_peakTorqueLoads;
    // Both the load count and the torque are recorded before the early return. After a load, the
    // next run with the same torque therefore still leaves the loaded value alone.
    m_peakTorqueLoads = loads;
    const bool same = m_peakTorqueWritten && *m_peakTorqueWritten == torque;
    m_peakTorqueWritten = torque;
    if (loaded || same) return;
    _Write(first, torque, ATTR_cvxValue);
    _Write(first + 1, torque, ATTR_cvxValue);
}

void UnitsMotorList::_WriteCurrents(unsigned first) {
    auto hundredths = [](double a) { return static_cast<int>(std::llround(a * 100)); };
    _Write(first, hundredths(m_dDriveContinuous), ATTR_cvxValue);
    _Write(first + 1, hundredths(m_dDrivePeak), ATTR_cvxValue);
    _Write(first + 4, hundredths(m_dMotorContinuous), ATTR_cvxValue);
    _Write(first + 5, hundredths(m_dMotorPeak), ATTR_cvxValue);
    // The system rows hold the smaller of drive and motor: 5 A and 4 A continuous are written as
    // 500, 400 and, here, 400.
    _Write(first + 2, hundredths(std::min(m_dDriveContinuous, m_dMotorContinuous)), ATTR_cvxValue);
    _Write(first + 3, hundredths(std::min(m_dDrivePeak, m_dMotorPeak)), ATTR_cvxValue);
}

void UnitsMotorList::_CustomDriveCurrents(unsigned first) {
    m_dDriveContinuous = m_dDrivePeak = 0;
    double continuous = 0, peak = 0;
    // Both rows must be readable, otherwise both currents stay 0; a lone value is not used. The
    // rows hold hundredths, so 250 is read as 2.5.
    if (m_pIRegistry && m_pIRegistry->IsOnline() == S_OK && _Read(first, continuous, ATTR_cvxValue) &&
        _Read(first + 1, peak, ATTR_cvxValue)) {
        m_dDriveContinuous = continuous / 100;
        m_dDrivePeak = peak / 100;
    }
}

int UnitsMotorList::_ValidateMotorType(int c, unsigned selectionRow, unsigned motorTypeRow) {
    POSITION position = nullptr;
    // With no entry on offer there is nothing to put in place of the selection, so it stays as it
    // is.
    if (GetHeadPosition(position) != S_OK) return c;
    int first = 0;
    bool any = false;
    while (position) {
        int value = 0;
        std::string name;
        GetNext(position, value, name, 0);
        // A separate flag marks the first entry because 0 could itself be a motor value.
        if (!any) first = value;
        any = true;
        if (value == m_nSelectedMotor) return c;
    }
    if (GetState() == 2 && m_nUseMotorFiles)
        _ShowOnce("The selected motor is not supported by the drive type selected.  Please select a new motor type.");
    m_nSelectedMotor = first;
    _Write(selectionRow, first, ATTR_cvxValue);
    _Write(motorTypeRow, first, ATTR_cvxValue);
    return CHANGED;
}

const UnitsMotorList::StdMotor* UnitsMotorList::FindStdMotor(int id, int rev) {
    using namespace units_motor_list;
    const StdMotor* found = nullptr;
    // The revision bounds are inclusive. With a revision of 0 or more, found stays null, so a
    // motor known only at other revisions is reported as missing.
    for (const StdMotor& m : kStdMotors) {
        if (m.id != id) continue;
        if (rev < 0) found = &m;
        else if (m.minRev <= rev && rev <= m.maxRev) return &m;
    }
    return found;
}

bool UnitsMotorList::_WriteStdMotor(int id, const StdMotorRows& rows) {
    RevEnum rev = REV_0;
    // Without an interface the lookup uses revision 0. The unsigned value is never negative, so
    // the revision range always applies here.
    unsigned short base = 0;
    if (m_pIRegistry) m_pIRegistry->GetInterfaceRev(rev, base);
    const StdMotor* s = FindStdMotor(id, base);
    if (!s || !_HasRow(rows.name)) return false;
    _Write(rows.name, "Std Motor", ATTR_cvxValue);
    _Write(rows.customFlag, 0, ATTR_cvxValue);
    _Write(rows.exponent, 0, ATTR_cvxValue);
    // These six values are stored as integers in the row's own LSB digits: 12.34 in a row with two
    // digits is written as 1234.
    auto scaled = [this](unsigned row, double x) {
        _Write(row, static_cast<int>(std::llround(x * std::pow(10.0, _LSBDigits(row)))), ATTR_cvxValue);
    };
    scaled(rows.continuous, s->continuous);
    scaled(rows.ke, s->ke);
    scaled(rows.peak, s->peak);
    scaled(rows.inductance, s->inductance);
    scaled(rows.resistance, s->resistance);
    scaled(rows.inertia, s->inertia);
    _Write(rows.marker, s->marker, ATTR_cvxValue);
    _Write(rows.ref, s->ref, ATTR_cvxValue);
    _Write(rows.u, s->u, ATTR_cvxValue);
    _Write(rows.maxSpeed, s->maxSpeed, ATTR_cvxValue);
    _Write(rows.lines, static_cast<unsigned short>(s->lines), ATTR_cvxValue);
    _Write(rows.poles, static_cast<unsigned short>(s->poles), ATTR_cvxValue);
    _Write(rows.encoderType, static_cast<unsigned short>(s->encoderType), ATTR_cvxValue);
    _Write(rows.gain, static_cast<unsigned short>(s->variableGain), ATTR_cvxValue);
    return true;
}

void UnitsMotorList::AppendSpeedTorqueAndCurrentRows(std::vector<CalcPublisherItem>& t) {
    using namespace units_rows;
    constexpr RegistryIdType kAxis = 0x5006;
    // Indices continue from the current table size, so the rows must be appended before the end
    // row and without gaps.
    const int first = static_cast<int>(t.size());
    t.push_back(Row(first, false, kAxis, 0x21C1, kAll, 10));      // cvxPeakTorque
    t.push_back(Row(first + 1, false, kAxis, 0x2538, kAll, 18));  // cvxPeakCurrent
    t.push_back(Row(first + 2, true, 0x5004, 0x2018));            // TorqueUnits.Decimal
    t.push_back(Row(first + 3, false, kAxis, 0x211B));            // cvxMaxMotorSpeed
    t.push_back(Row(first + 4, false, kAxis, 0x21E8));            // cvxMaxMotorSpeedInRevs
    // _WriteMaxSpeed reads these seven rows at offsets 5 to 11 in exactly this order.
    const RegistryIdType scaling[][2] = {{0x5002, 0x2018}, {0x5002, 0x2064}, {0x5002, 0x2095}, {0x5002, 0x2019},
                                         {0x5001, 0x212F}, {0x5001, 0x2017}, {0x5001, 0x2018}};
    for (int i = 0; i < 7; ++i) t.push_back(Row(first + 5 + i, true, scaling[i][0], scaling[i][1]));
    // Drive, system and motor pairs, each continuous then peak, at offsets 12 to 17.
    // _WriteCurrents relies on this order, counted from the first of the six.
    const RegistryIdType currents[] = {0x2536, 0x2537, 0x2580, 0x2581, 0x2582, 0x2583};
    for (int i = 0; i < 6; ++i)
        t.push_back(Row(first + 12 + i, false, kAxis, currents[i], kXol4, i < 4 ? 19 : 21));
}
