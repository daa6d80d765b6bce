/*
 * Runs an encoder page from one table that ties control ids to slot parameters and to the module
 * kinds that have them. Attribute reads and writes look up the row and pass through to the slot.
 * The encoder type is cached at construction and again whenever its control is read or written,
 * since the dialog choice and the control states both depend on it. Writing the type schedules a
 * page reload; writing a flagged row reruns the state pass, which ends with the simulated output
 * and may then write parameters too.
 */
#include "projmodel/hardware/SlotEncoderSupportClass.h"

#include "corelib/IRegistry.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/IViewkit.h"

#include <initializer_list>
#include <utility>
#include <map>
#include <vector>

namespace {

using G = SlotEncoderSupportClass::Group;
enum : UINT {
    kEncBaudRateControl = 42215, kResolution = 42218, kAutoConfig = 42220, kAutoConfigLabel = 42221, kLinesPerRev = 42222,
    kOutputSource = 42224, kSimDenominator = 42227, kSimNumerator = 42229, kSimSource = 42231, kSupply = 42234,
    kTurns = 42237, kEncTypeControl = 42239, kDivider = 42244,
};
constexpr RegistryIdType kEncoderTypeParam = 8655, kAutoConfigParam = 8853, kOutputSourceParam = 8272,
                         kLinesPerRevParam = 8500, kSimSourceParam = 8805, kSimNumeratorParam = 8806,
                         kSimDenominatorParam = 8807, kSlotModuleTypeParam = 8756, kCharacteristicLength = 8215;
constexpr RegistryIdType kEncRkDriveEncoder = 20607, kVirtualMaster = 20669;
// Indexed by output source minus 2, so sources 2, 3 and 4 pick these objects in order.
constexpr RegistryIdType kEncSlotObjects[3] = {20580, 20581, 20582};

// Lookup goes by control, because kLinesPerRevParam appears twice, under a universal and a
// resolver control. The last column marks rows whose write must rerun Refresh.
const SlotEncoderSupportClass::ControlRow kEncoderSupportRows[] = {
    {kEncBaudRateControl, 8852, G::U, false},       {kResolution, 8850, G::U, false},
    {kAutoConfig, kAutoConfigParam, G::U, true}, {kLinesPerRev, kLinesPerRevParam, G::U, true},
    {kOutputSource, kOutputSourceParam, G::B, true}, {kSimDenominator, kSimDenominatorParam, G::B, false},
    {kSimNumerator, kSimNumeratorParam, G::B, false}, {kSimSource, kSimSourceParam, G::B, false},
    {kSupply, 8730, G::U, false},          {kTurns, 8849, G::U, false},
    {kEncTypeControl, kEncoderTypeParam, G::U, false}, {kDivider, 8851, G::B, false},
    {42319, kLinesPerRevParam, G::R, false}, {42327, 8845, G::R, false},
    {42331, 8844, G::R, false},            {42334, 8848, G::R, false},
};

// The labels and units shown and hidden with a control.
const std::map<UINT, std::vector<UINT>>& Companions() {
    // The simulation entries are repeated by hand in _UpdateSimulationControls, which does not use
    // this map; a label added here for those controls must be added there too.
    static const std::map<UINT, std::vector<UINT>> c = {
        {kEncBaudRateControl, {42217}},   {kResolution, {42219}},  {kAutoConfig, {kAutoConfigLabel}}, {kLinesPerRev, {42223}},
        {kSimDenominator, {42228}}, {kSimNumerator, {42230}}, {kSimSource, {42232, 42233}}, {kTurns, {42238}},
        {kDivider, {42245}},
    };
    return c;
}

}  // namespace

const SlotEncoderSupportClass::ControlRow* SlotEncoderSupportClass::FindRow(UINT controlId) {
    for (const ControlRow& r : kEncoderSupportRows)
        if (r.control == controlId) return &r;
    return nullptr;
}

// Auto-configuration matters only for types 7, 8 and 9. Type 7 with it on gives {2, 2, 2, 1, 2,
// 1}: turns, resolution, lines and baud rate are visible but locked, while the divider stays
// editable. With it off, only the baud rate remains locked.
SlotEncoderSupportClass::States SlotEncoderSupportClass::StatesFor(int type, bool a) {
    switch (type) {
    case 6: return {0, 0, 1, 1, 0, 0};
    case 7: return a ? States{2, 2, 2, 1, 2, 1} : States{1, 1, 1, 1, 2, 1};
    case 8: return a ? States{2, 2, 0, 0, 1, 1} : States{1, 1, 0, 0, 1, 1};
    case 9: return a ? States{2, 2, 2, 1, 1, 1} : States{1, 1, 1, 1, 1, 1};
    case 10:
    case 11: return {1, 1, 1, 0, 1, 1};
    default: return {1, 1, 1, 1, 1, 1};
    }
}

// Below revision 20 both kinds share 4183, from 20 to 32 a comms encoder gets 4197, and from 33
// both kinds have new pages.
UINT SlotEncoderSupportClass::DialogFor(int revision, bool comms) {
    if (revision >= 33) return comms ? 4284 : 4283;
    if (revision >= 20) return comms ? 4197 : 4183;
    return 4183;
}

SlotEncoderSupportClass::SlotEncoderSupportClass(vmXol4SlotBase* page) : SlotSupportClass(page) {
    TqlVariant v;
    // The type must be known before GetModuleDialogId is asked for a page. If the read fails, the
    // type stays 0 and the plain page is chosen.
    if (ReadSlot({kEncoderTypeParam}, ATTR_cvxValue, v)) TakeEncoderType(v);
}

SlotEncoderSupportClass::~SlotEncoderSupportClass() = default;

// Sets both members together so that the comms flag cannot disagree with the type.
void SlotEncoderSupportClass::TakeEncoderType(const TqlVariant& value) {
    m_nEncoderType = static_cast<int16_t>(setup::ToLong(value, 0));
    m_bCommsEncoder = IsCommsEncoder(m_nEncoderType) ? TRUE : FALSE;
}

UINT SlotEncoderSupportClass::GetModuleDialogId() { return DialogFor(Revision(), m_bCommsEncoder != FALSE); }

int SlotEncoderSupportClass::MapModuleControl(UINT id) {
    if (!PageControl(id) || !m_pPage) return 0;
    // The labels and units beside the values name no parameter of the
    // slot: they are texts, shown with their values.
    for (const auto& c : Companions())
        for (UINT companion : c.second)
            if (companion == id) return 1;
    const ControlRow* row = FindRow(id);
    if (!row) return 0;
    bool bound = false;
    switch (row->group) {
    case G::U: bound = m_pPage->IsUniversalEncoderSlot(); break;
    case G::B: bound = m_pPage->IsResolverSlot() || m_pPage->IsUniversalEncoderSlot(); break;
    case G::R: bound = m_pPage->IsResolverSlot(); break;
    }
    // The group test comes first, so a control belonging to the other module kind is never bound
    // and is reported as not mapped.
    return bound && BindToUApp(id) ? 1 : 0;
}

int SlotEncoderSupportClass::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const ControlRow* row = FindRow(id);
    if (!row) return 0;
    ReadSlot({row->parameter}, attribute, value);
    // Only the value attribute carries the type; taking it from another attribute, such as a help
    // text, would spoil the cached type.
    if (id == kEncTypeControl && attribute == ATTR_cvxValue) TakeEncoderType(value);
    return 1;
}

int SlotEncoderSupportClass::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const ControlRow* row = FindRow(id);
    if (!row) return 0;
    WriteSlot({row->parameter}, attribute, value);
    if (id == kEncTypeControl) {
        TakeEncoderType(value);
        // The plain and serial encoders have different pages: the page is
        // replaced once this control has finished with the change.
        if (m_pPage) m_pPage->_ScheduleSlotReload();
    } else if (row->updateAfterWrite) {
        // Passing true is what permits the simulated output to be written after this change.
        Refresh(true);
    }
    return 1;
}

// State 2 disables the control yet leaves it visible. Companion labels follow visibility only.
void SlotEncoderSupportClass::ApplyState(UINT control, int state) {
    PageEnable(control, state == 1);
    PageShow(control, state != 0);
    auto it = Companions().find(control);
    if (it != Companions().end())
        for (UINT c : it->second) PageShow(c, state != 0);
}

int SlotEncoderSupportClass::UpdateControls() { return Refresh(false); }

int SlotEncoderSupportClass::Refresh(bool fromWrite) {
    // Auto-configuration is read afresh from the slot, whereas the type comes from the cached
    // member.
    const bool autoConfig = SlotValue({kAutoConfigParam}) != 0;
    const States s = StatesFor(m_nEncoderType, autoConfig);
    ApplyState(kTurns, s.turns);
    ApplyState(kResolution, s.resolution);
    ApplyState(kLinesPerRev, s.linesPerRev);
    ApplyState(kDivider, s.divider);
    ApplyState(kEncBaudRateControl, s.baudRate);
    ApplyState(kAutoConfig, s.autoConfig);
    // Types 10 and 11 reuse the auto-configuration control for another choice, so its caption
    // changes with the type.
    if (IViewkit* label = PageControl(kAutoConfigLabel))
        label->SetValue(m_nEncoderType == 10 || m_nEncoderType == 11 ? "SSI Binary Format Select"
                                                                     : "Enable Auto Encoder Configuration");
    _UpdateSimulationControls(fromWrite);
    return 1;
}

// Turns the output source into a state for the three simulation fields and, for some sources, into
// values for them. Source 0 leaves them to the user, 5 and 6 hide them, and a source outside 0 to
// 7 keeps the initial state 2, shown but locked, with nothing written.
int SlotEncoderSupportClass::_UpdateSimulationControls(bool fromWrite) {
    IRegistry* reg = _GetRegistryInterface();
    const long source = SlotValue({kOutputSourceParam});
    int state = 2;
    bool write = false;
    long simSource = 0, numerator = 0;
    if (source == 0) {
        state = 1;
    } else if (source == 1) {
        simSource = 329;
        numerator = setup::ValueAt(reg, {kEncRkDriveEncoder, kLinesPerRevParam});
        write = true;
    } else if (source >= 2 && source <= 4) {
        // Source 3, for example, looks at object 20581 and, if that slot holds module type 4,
        // gives 1505 + 100 = 1605 with that slot's lines per revolution as numerator. With another
        // module there, the fields become editable instead.
        const RegistryIdType other = kEncSlotObjects[source - 2];
        if (setup::ValueAt(reg, {other, kSlotModuleTypeParam}) == 4) {
            simSource = 1505 + 100 * (source - 2);
            numerator = setup::ValueAt(reg, {other, kLinesPerRevParam});
            write = true;
        } else {
            state = 1;
        }
    } else if (source == 5 || source == 6) {
        state = 0;
    } else if (source == 7) {
        // Integer division: a length of 4096 gives a numerator of 1024, and a remainder is
        // dropped.
        numerator = setup::ValueAt(reg, {kVirtualMaster, kCharacteristicLength}) / 4;
        auto holdsMotionModule = [reg](int slot) {
            EnumXol4SlotType t{};
            return reg && SUCCEEDED(reg->GetXol4SlotType(slot, t)) && static_cast<int>(t) == 2;
        };
        // The first match wins, slot 1 before slot 2; 1749 is the result when neither matches.
        simSource = holdsMotionModule(1) ? 1549 : holdsMotionModule(2) ? 1649 : 1749;
        write = true;
    }
    // Only what differs is written, and only for a user's change on the page.
    if (write && fromWrite) {
        const std::pair<RegistryIdType, long> values[] = {
            {kSimSourceParam, simSource}, {kSimNumeratorParam, numerator}, {kSimDenominatorParam, 16384L}};
        bool wrote = false;
        for (const auto& [param, wanted] : values)
            if (SlotValue({param}, wanted + 1) != wanted) {
                TqlVariant v(wanted);
                // WriteSlot stands left of the || so that it still runs after an earlier success;
                // swapped, the later parameters would be skipped.
                wrote = WriteSlot({param}, ATTR_cvxValue, v) || wrote;
            }
        if (wrote)
            for (UINT c : {kSimSource, kSimNumerator, kSimDenominator}) BindToUApp(c);
    }
    for (UINT c : {kSimSource, kSimNumerator, kSimDenominator}) PageEnable(c, state == 1);
    for (UINT c : {UINT{kSimSource}, 42233u, 42232u, UINT{kSimNumerator}, 42230u, UINT{kSimDenominator}, 42228u})
        PageShow(c, state != 0);
    return 1;
}
