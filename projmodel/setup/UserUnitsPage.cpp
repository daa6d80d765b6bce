/*
 * Builds the user units node and runs its page of decimal places, scaling and positive direction.
 * The decimal lists are filled from the limits the registry gives for each units object, and three
 * of them subscribe directly at their parameter through DecimalPublisher. Writes that affect other
 * controls pass through _UpdateControls. On closing offline, _CleanUpNode asks about decimal
 * places that carry a warning, and the answer can keep the page open.
 */
#include "projmodel/setup/UserUnitsPage.h"

#include "corelib/IDataPublisher.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupIds.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <cstdio>

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kUserUnitsDecimal = 8216;

// The four lists use the same parameter, kUserUnitsDecimal, so the units object is what tells them
// apart. Other controls yield 0.
RegistryIdType UnitsOf(UINT decimalControl) {
    switch (decimalControl) {
    case vmUserUnits::kDistanceDecimal: return sid::kDistUnits;
    case vmUserUnits::kVelocityDecimal: return sid::kVelocityUnits;
    case vmUserUnits::kAccelDecimal: return sid::kAccelUnits;
    case vmUserUnits::kTorqueDecimal: return sid::kTorqueUnits;
    default: return 0;
    }
}

}  // namespace

// ---- node ----

UApp3UserUnits::UApp3UserUnits(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idUserUnits, kCaption, 3, 0) {
    const UINT dialog = setup::IsOptionFamily(RegistryType()) ? 4149 : 4011;
    SetHelpDialog(dialog);
    SetViewManager(new vmUserUnits(dialog, this, view, resources));
    SetFooter(false);
    SetTabStops({50, 75, 300});
    _Initialize();
}

void UApp3UserUnits::PrintRows(PrintJob* job) {
    std::vector<tagPrintColumn> rows;
    // Every row of a group belongs to the one object given, so the items are bare parameter
    // numbers.
    auto group = [&](const char* heading, RegistryIdType object, std::initializer_list<RegistryIdType> items) {
        AddHeading(rows, heading);
        for (RegistryIdType p : items) AddParameter(rows, {object, p}, 1, 2);
    };
    group("Distance Units:", sid::kDistUnits, {8193, kUserUnitsDecimal, 8495, 8215});
    group("Velocity Units:", sid::kVelocityUnits, {8292, 8193, kUserUnitsDecimal, 8217, 8341});
    group("Acceleration Units:", sid::kAccelUnits, {8217, kUserUnitsDecimal});
    group("Torque Units:", sid::kTorqueUnits, {8193, kUserUnitsDecimal, 8373, 8248});
    PrintTable(job, std::move(rows));
}

// ---- page ----

std::string vmUserUnits::DecimalText(int places) {
    // Three places give "0.000"; zero or a negative count gives "0". The early return also keeps a
    // negative count from being cast to a huge size.
    if (places <= 0) return "0";
    return "0." + std::string(static_cast<size_t>(places), '0');
}

bool vmUserUnits::FillDecimalList(UINT id) {
    auto* data = QueryControl<IControlData>(GetControl(id), IID_IControlData);
    if (!data) return false;
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType a[5] = {UnitsOf(id), kUserUnitsDecimal, 0, 0, 0};
    // Both limits start at 0, so without a registry the list still gets one entry, "0".
    TqlVariant lo(0L), hi(0L);
    if (reg) {
        reg->GetAttribute(a, ATTR_Min, lo);
        reg->GetAttribute(a, ATTR_Max, hi);
    }
    const long first = setup::ToLong(lo), last = setup::ToLong(hi);
    // Limits of 0 and 4 give five entries, from "0" to "0.0000", each passed with its number of
    // places. The cap of 32 entries bounds the list if the registry reports a very large maximum;
    // a maximum below the minimum leaves it empty.
    for (long v = first; v <= last && v - first < 32; ++v)
        data->AddString(DecimalText(static_cast<int>(v)), static_cast<WORD>(v));
    data->Release();
    return true;
}

int vmUserUnits::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    switch (id) {
    case kAccelDecimal: case kDistanceDecimal: case kTorqueDecimal: case kVelocityDecimal:
        // A list that could not be filled is not connected to a publisher either.
        if (!FillDecimalList(id)) return 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case 42972:
        // This control is mapped only if the control table has a record for it; it then joins the
        // cases below.
        if (!_LookupControl(id)) return 0;
        [[fallthrough]];
    case 40779: case 42966: case kDirectionPlus: case kDirectionMinus:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        _UpdateControls();
        return 1;
    case 44124: return _RedirectControl(id, 42981, ATTR_cvxValue);
    case 44125: return _RedirectControl(id, 40789, ATTR_cvxValue);
    default: return 0;
    }
}

int vmUserUnits::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == kDirectionPlus || id == kDirectionMinus) {
        // Each radio button stands for one value of the positive direction:
        // it is a Boolean, set while the direction has its value, and tells
        // the parameter's help.
        if (attribute == ATTR_cvxValue) {
            const bool plus = setup::ValueAt(_GetRegistryInterface(), {sid::kMotorAxis, sid::kPositiveDirection}) == 1;
            // With the direction at 1, the plus button compares true with true and reads 1, while
            // minus compares true with false and reads 0.
            value = TqlVariant(plus == (id == kDirectionPlus) ? 1L : 0L);
        } else if (attribute == ATTR_AtomicDataType) {
            value = TqlVariant(7L);
        } else {
            value = _GetAttribute(kDirectionValue, attribute);
        }
        return 1;
    }
    value = _GetAttribute(id, attribute);
    return 1;
}

int vmUserUnits::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    switch (id) {
    case kAccelDecimal: case kDistanceDecimal: case kTorqueDecimal: case kVelocityDecimal:
        _SetAttribute(id, attribute, value);
        // No other control depends on the decimal places, so these writes skip the update below.
        return 1;
    case 40779: case 42966: case 42972:
        _SetAttribute(id, attribute, value);
        break;
    case kDirectionPlus:
    case kDirectionMinus: {
        // Which button was pressed sets the direction; the incoming value is not used.
        TqlVariant direction(id == kDirectionPlus ? 1L : 0L);
        _SetAttribute(kDirectionValue, ATTR_cvxValue, direction);
        break;
    }
    default: return 0;
    }
    _UpdateControls();
    return 1;
}

IDataPublisher* vmUserUnits::DecimalPublisher(HWND window) {
    const UINT id = _GetControlID(window);
    // The torque list is not among these, so its window gets no publisher here.
    if (id != kAccelDecimal && id != kDistanceDecimal && id != kVelocityDecimal) return nullptr;
    const SvcDbItemStruct* record = _LookupControl(id);
    RegistryIdType address[5] = {};
    // A control without a record, or one whose address cannot be converted, gives null, which both
    // callers check.
    return record && ConvertedAddress(*record, 0, address) ? PublisherOf(address) : nullptr;
}

// The decimal lists are served by the page but follow the registry's value
// as it changes: their windows subscribe at the parameter itself.
int vmUserUnits::Subscribe(HWND window, AttributeIdEnum attribute, int poll, DWORD cookie) {
    const UINT id = _GetControlID(window);
    if (id != kAccelDecimal && id != kDistanceDecimal && id != kVelocityDecimal) return 1;
    if (IDataPublisher* publisher = DecimalPublisher(window)) publisher->Subscribe(window, attribute, poll, cookie);
    // Returns 0 for the three lists even when no publisher was found; 1 is kept for all other
    // windows.
    return 0;
}

int vmUserUnits::Unsubscribe(HWND window, AttributeIdEnum attribute) {
    // The publisher is not remembered from Subscribe but looked up again, so the window's control
    // record must still lead to the same address.
    if (IDataPublisher* publisher = DecimalPublisher(window)) publisher->Unsubscribe(window, attribute);
    return 0;
}

int vmUserUnits::_UpdateControls() {
    // Any direction other than 1 shows as minus. Both buttons are set explicitly, so exactly one
    // ends up checked.
    const bool plus = setup::ValueAt(_GetRegistryInterface(), {sid::kMotorAxis, sid::kPositiveDirection}) == 1;
    SetChecked(plus ? kDirectionPlus : kDirectionMinus, TRUE);
    SetChecked(plus ? kDirectionMinus : kDirectionPlus, FALSE);
    // Distance and velocity places can be edited only while their controlling values, 40779 and
    // 42966, are 0. The acceleration and torque lists are not restricted here.
    EnableControl(kDistanceDecimal, ValueOf(40779) == 0);
    EnableControl(kVelocityDecimal, ValueOf(42966) == 0);
    const bool scaling = ValueOf(42972) != 0;
    SetChecked(42972, scaling);
    EnableAll({42982, 42981, 42971, 42970, 44124, 44125}, scaling);
    return 1;
}

int vmUserUnits::CheckDecimalPlaces(UINT id) {
    const long warning = setup::ToLong(_GetAttribute(id, ATTR_cvxWarning));
    // Only warnings 1 and 2 lead to a question; any other value lets the page close.
    if (warning != 1 && warning != 2) return 1;
    TqlVariant compose(3L);
    // This write has to precede the read of the same attribute below, which fetches the text for
    // the question.
    _SetAttribute(id, ATTR_cvxWarningMsg, compose);
    const std::string text = _GetAttribute(id, ATTR_cvxWarningMsg).GetText();
    const std::string question = text + "\n\nDo you want to go back and change the decimal place?";
    // Yes means going back, so it returns 0 and stops the closing; any other answer returns 1.
    return plat::MessageBox(question, "User Units Assistant", MB_YESNO | MB_ICONWARNING) == IDYES ? 0 : 1;
}

int vmUserUnits::_CleanUpNode() {
    // While online the page closes without asking about decimal places.
    if (Online() == 1) {
        m_bDialogLoaded = 0;
        return 1;
    }
    // The first Yes ends the loop and leaves m_bDialogLoaded set, since the page stays open; later
    // lists are not asked about in that round.
    for (UINT id : {kDistanceDecimal, kVelocityDecimal, kAccelDecimal})
        if (!CheckDecimalPlaces(id)) return 0;
    m_bDialogLoaded = 0;
    return 1;
}
