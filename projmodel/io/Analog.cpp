/*
 * Shows and edits the drive's two analog outputs and its analog input, and prints their settings.
 * A node picks its page's dialog by the registry type, and the page then either binds a control
 * straight to a registry parameter or serves it through GetAttribute and SetAttribute. On the
 * output page an edit is written to the registry first, ReadMode then caches the channel's source
 * mode in m_channels, and UpdateChannel shows and enables controls from that cache, so ReadMode
 * has to run before it. Variable names reach the registry through a handle found from the
 * parameter's address. Both pages share the popup variable picker and the drag and drop handling
 * of the base page.
 */
#include "projmodel/io/Analog.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/programs/PrgTreeMenu.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "registry/calc/CalcKorAnalogOut.h"
#include "viewkit/IControlData.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <QMimeData>

#include <cmath>

namespace analogio {

// The two entries are function-local statics, so they are built once however often this is called.
// The returned pointer matters little; g_registered uses it to force the first call while static
// objects are set up, before a node is asked for by its class name.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped out{"UApp3Analog", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                           return new UApp3Analog(u, v, r);
                                       }};
    static UAppNodeFactory::Scoped in{"UApp3AnalogIn", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                          return new UApp3AnalogIn(u, v, r);
                                      }};
    return &in;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// One channel's controls on the analog output page.
struct ChannelControls {
    // The module pages and the VyxP page name the custom variable in different controls:
    // moduleSourceTitle goes with moduleBox, customTitle with vyxBox. UpdateChannel shows one pair
    // by the registry type.
    UINT enableTitle, enable, sourceTitle, source, moduleSourceTitle, customTitle, moduleBox, vyxBox;
    UINT range[4][3];  // MaxUser, MaxOutput, MinUser, MinOutput: title, value, unit text
    // Title, value and unit text, in the order of kTriple.
    UINT feedback[3];
};
// Indexed by channel number less one.
constexpr ChannelControls kChannels[2] = {
    {44070, 44071, 44074, 44075, 44585, 44663, 44229, 44664,
     {{44068, 44069, 44569}, {44072, 44073, 44571}, {44573, 44574, 44575}, {44576, 44577, 44578}},
     {44065, 44066, 44067}},
    {44081, 44082, 44085, 44086, 44586, 44665, 44230, 44666,
     {{44079, 44080, 44570}, {44083, 44084, 44572}, {44579, 44580, 44581}, {44582, 44583, 44584}},
     {44076, 44077, 44078}},
};
// The order must match the rows of ChannelControls::range and the values of DefaultRange, since
// the same index k is used for all three.
constexpr RegistryIdType kRangeItems[4] = {vmAnalog::kMaxUserValue, vmAnalog::kMaxOutputValue, vmAnalog::kMinUserValue,
                                           vmAnalog::kMinOutputValue};
// Indexed by the column of a control triple. Column 0 is listed for completeness of the index; the
// mapping leaves titles unbound.
constexpr AttributeIdEnum kTriple[3] = {ATTR_Title, ATTR_cvxValue, ATTR_UnitString};

// Default ranges of a source in display units: max user, max output, min
// user, min output.
bool DefaultRange(long source, const double*& values) {
    // For source 2 the table means 300 user units at an output of 10 and 0 at 0. The caller gets a
    // pointer to static storage, which it must not free, and has to scale the values before
    // comparing them with the registry. Source 4, the custom one, has no default and answers
    // false.
    static constexpr double k7[4] = {10, 10, -10, -10}, k1[4] = {1, 10, -1, -10}, k23[4] = {300, 10, 0, -10},
                            k56[4] = {6000, 10, -6000, -10};
    switch (source) {
    case 7: values = k7; return true;
    case 1: values = k1; return true;
    case 2: case 3: values = k23; return true;
    case 5: case 6: values = k56; return true;
    default: return false;
    }
}

// Checks both kinds of box without regard to the registry type; 44230 gives channel 2, and 0 means
// the control is no variable box.
int ChannelOfBox(UINT id) {
    for (int c = 0; c < 2; ++c)
        if (id == kChannels[c].moduleBox || id == kChannels[c].vyxBox) return c + 1;
    return 0;
}

// An empty variant becomes an empty string without being asked for its text.
std::string Text(const TqlVariant& v) { return v.vt == VT_EMPTY ? std::string() : v.GetText(); }

}  // namespace analogio

// ---- the shared node ----

UApp3AnalogBase::UApp3AnalogBase(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption,
                                 int image)
    : IoNode(uapp, view, resources, id, caption, image, 0), m_pWndCtrl(std::make_unique<PrgWndCtrl>()) {
    m_pWndCtrl->SetOwnerNode(this);
}

// Open windows are closed while the node, which they have as owner, still exists.
UApp3AnalogBase::~UApp3AnalogBase() { m_pWndCtrl->CloseAll(); }

// The popup gets its registry and parameters before it is moved into the window control, as the
// local pointer is empty after that. The result tells whether a picker is displayed, be it the new
// one or one already open.
int UApp3AnalogBase::ShowVariablePicker() {
    IRegistry* registry = _GetRegistryInterface();
    auto popup = std::make_unique<PrgTreeMenu>(static_cast<unsigned>(io::RegistryType(registry)));
    popup->SetCaption("Select Variables From Tree");
    popup->SetIRegistry(registry);
    popup->SetComParameters(GetUApp());
    // A second picker is refused and dropped; the open one shows.
    m_pWndCtrl->AddWindow(GetUApp() ? GetUApp()->GetResourceModule() : m_hResources, std::move(popup),
                          PrgWndCtrl::kKindVariables);
    return m_pWndCtrl->DisplayWindow(PrgWndCtrl::kKindVariables) ? 1 : 0;
}

// The table is printed only when bit 0x04 of the print options is set; the base class's Print runs
// in either case. With 0 instances the rows are printed once, with 2 they follow a heading for
// channel 1 and again for channel 2. Null rows leave just the section header. The rows must end
// with an entry of column -1.
void UApp3AnalogBase::PrintTable(PrintJob* job, const tagPrintColumn* rows, int instances) {
    CUApp* uapp = GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & 0x04)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 100, 300};
        if (rows) {
            if (instances == 0) PrintGroup(job, rows, 0);
            for (int i = 1; i <= instances; ++i) {
                // The heading row keeps a bare pointer into this string, so it has to live until
                // PrintGroup has returned.
                const std::string channel = std::to_string(i);
                const tagPrintColumn head[] = {{0, "Channel", {}, ATTR_cvxValue, 1},
                                               {3, channel.c_str(), {}, ATTR_cvxValue, 0},
                                               {-1, nullptr, {}, ATTR_cvxValue, 0}};
                PrintGroup(job, head, static_cast<unsigned short>(i));
                PrintGroup(job, rows, static_cast<unsigned short>(i));
            }
        }
    }
    UAppNodeBase::Print(job);
}

// ---- the shared page ----

UApp3AnalogBase* vmAnalogBase::AnalogNode() const { return dynamic_cast<UApp3AnalogBase*>(m_pNode); }

// Popup windows go with the page. Clearing the flag also turns UpdateChannel, CheckDefaultRange
// and UpdateEnables into calls that do nothing.
int vmAnalogBase::_CleanUpNode() {
    if (UApp3AnalogBase* node = AnalogNode()) node->GetWndCtrl().CloseAll();
    m_bDialogLoaded = 0;
    return 1;
}

// An empty rectangle is refused. Only the picker's tree is stretched over its dialog; the page's
// own controls keep their places.
int vmAnalogBase::SetSize(UINT dialogId, RECT& viewRect) {
    if (viewRect.right == viewRect.left || viewRect.bottom == viewRect.top) return 0;
    if (dialogId == kPickerDialog)
        if (IViewkit* tree = GetControl(kPickerTree))
            tree->SetWindowPos(0, 0, viewRect.right - viewRect.left, viewRect.bottom - viewRect.top);
    return 1;
}

// Accepts text over a variable box without looking at its content; DropDrag still refuses text of
// several lines.
int vmAnalogBase::TestDrag(DWORD, UINT controlId, const QMimeData* data) {
    return IsVariableBox(controlId) && data && data->hasText() ? 1 : 0;
}

int vmAnalogBase::DropDrag(DWORD, UINT controlId, const QMimeData* data) {
    if (!IsVariableBox(controlId) || !data || !data->hasText()) return 0;
    const std::string text = data->text().toStdString();
    // A box holds one variable name, so a drag of several lines is not taken.
    if (text.find('\n') != std::string::npos) return 0;
    // The box is updated whether or not the name was accepted, so after a refusal it shows the
    // stored name again. The drop itself counts as handled.
    AssignDropped(controlId, text);
    _UpdateControl(controlId);
    return 1;
}

// Only status 1 counts as online; other nonzero states do not.
int vmAnalogBase::IsOnline() const {
    CUApp* uapp = GetpUApp();
    return uapp && uapp->GetOnlineStatus() == 1 ? 1 : 0;
}

// Once bound, the control follows the registry parameter itself instead of going through the
// page's GetAttribute. A missing control or publisher gives 0, which the mapping passes on.
int vmAnalogBase::BindTo(UINT controlId, const RegistryIdType* address, AttributeIdEnum attribute) {
    IViewkit* control = GetControl(controlId);
    IDataPublisher* publisher = control ? PublisherOf(address) : nullptr;
    if (!publisher) return 0;
    control->SetDataSource(publisher, attribute);
    return 1;
}

// The text comes from the interface that refused the name, so this must be called while the
// caller's VariablesRef is still alive.
void vmAnalogBase::ShowRefusal(IKor3Variables* vars) { plat::MessageBox(io::ErrorText(vars)); }

// ---- analog outputs ----

vmAnalog::vmAnalog(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmAnalogBase(dialogId, node, view, resources) {}

// An empty string means that the source has no fixed variable; ReadMode relies on this to tell
// fixed sources from unknown ones.
std::string vmAnalog::FixedVariable(long source) { return CalcKorAnalogOut::SourceVariable(source); }

// Turns the template address into the address of the given channel. Item 0, which SourceParameter
// returns for an unsupported registry type, is refused. Use out only after a true result, which
// also proves that the registry interface exists.
bool vmAnalog::Address(int channel, RegistryIdType item, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType templ[5] = {kObject, kInstance, item, 0, 0};
    return item && reg && reg->ConvertInstance(templ, out, static_cast<unsigned short>(channel)) == S_OK;
}

RegistryIdType vmAnalog::SourceParameter() const {
    const int type = RegistryType();
    return io::IsModuleFamily(type) ? kModuleSource : io::IsVyxP(type) ? kCustomSourceVariable : 0;
}

// The channel must be 1 or 2, as it indexes the table unchecked.
UINT vmAnalog::CustomBox(int channel) const {
    const auto& c = analogio::kChannels[channel - 1];
    return io::IsVyxP(RegistryType()) ? c.vyxBox : c.moduleBox;
}

// The fallback is returned when the parameter cannot be read. Callers pass -1 for the source, so
// that a failed read is not mistaken for one of the known sources.
long vmAnalog::ReadChannel(int channel, RegistryIdType item, long fallback) const {
    const RegistryIdType templ[5] = {kObject, kInstance, item, 0, 0};
    return io::ReadLong(_GetRegistryInterface(), templ, static_cast<unsigned short>(channel), fallback);
}

bool vmAnalog::IsVariableBox(UINT controlId) const { return analogio::ChannelOfBox(controlId) != 0; }

// The variable is assigned first, and the source turns to 4 only if that worked, so a refused name
// leaves the channel's source unchanged.
int vmAnalog::AssignDropped(UINT controlId, const std::string& name) {
    const int channel = analogio::ChannelOfBox(controlId);
    const int ok = AssignSourceVariable(channel, name);
    // A dropped variable makes the channel's source the custom one.
    if (ok) {
        RegistryIdType at[5] = {};
        TqlVariant custom(4L);
        if (Address(channel, kSource, at)) _GetRegistryInterface()->SetAttribute(at, ATTR_cvxValue, custom);
        // UpdateChannel works from the cached mode, which is out of date after the write above.
        ReadMode(channel);
        UpdateChannel(channel);
    }
    return ok;
}

// Goes from the parameter's address to a handle and from there to the name of the variable it
// points at. A failure at either step gives an empty string, which ReadMode treats as an invalid
// custom source.
std::string vmAnalog::SourceVariable(int channel) const {
    io::VariablesRef proxy(_GetRegistryInterface());
    RegistryIdType at[5] = {};
    int handle = 0, target = 0, decimals = 0;
    TqlVariant name;
    std::string units;
    if (!proxy.vars || !Address(channel, SourceParameter(), at) || FAILED(proxy.vars->GetVarHandle(at, handle)) ||
        FAILED(proxy.vars->GetAddressVariable(handle, target, name, units, decimals)))
        return {};
    return analogio::Text(name);
}

// Shows a message only when the name itself is refused; a missing interface, address or handle
// returns 0 silently.
int vmAnalog::AssignSourceVariable(int channel, const std::string& name) {
    io::VariablesRef proxy(_GetRegistryInterface());
    RegistryIdType at[5] = {};
    int handle = 0;
    if (!proxy.vars || !Address(channel, SourceParameter(), at) || FAILED(proxy.vars->GetVarHandle(at, handle)))
        return 0;
    if (proxy.vars->AssignAddressVariable(handle, TqlVariant(name), FALSE, TRUE, TRUE, FALSE) != S_OK) {
        ShowRefusal(proxy.vars);
        return 0;
    }
    return 1;
}

// Reads the source from the registry into m_channels. Source 4 is the custom mode, valid only if a
// variable name can be read; a source with a fixed variable gives kFixed; anything else becomes
// kUnset and returns 0, which stops ApplySource. For an unsupported registry type the cache is
// left alone and the result is 1.
int vmAnalog::ReadMode(int channel) {
    Channel& ch = m_channels[channel - 1];
    const int type = RegistryType();
    if (!io::IsModuleFamily(type) && !io::IsVyxP(type)) return 1;
    const long source = ReadChannel(channel, kSource, -1);
    if (source == 4) {
        ch.mode = kCustom;
        ch.customName = SourceVariable(channel);
        ch.valid = ch.customName.empty() ? 0 : 1;
        return 1;
    }
    if (!FixedVariable(source).empty()) {
        ch.mode = kFixed;
        return 1;
    }
    ch.mode = kUnset;
    ch.customName = "unknown";
    ch.valid = 0;
    return 0;
}

// Choosing a fixed source also writes its variable into the source parameter, so that the two
// agree. A custom source keeps the variable already assigned.
int vmAnalog::ApplySource(int channel) {
    if (!ReadMode(channel)) return 0;
    if (m_channels[channel - 1].mode != kFixed) return 1;
    AssignSourceVariable(channel, FixedVariable(ReadChannel(channel, kSource, -1)));
    if (IViewkit* box = GetControl(CustomBox(channel))) SetPublisherToCUApp(box, ATTR_cvxValue);
    return 1;
}

// Compares the channel's four range values with the source's defaults and offers to set them when
// any differs. The custom source has no defaults and counts as success, an unknown one as failure.
// Answering No changes nothing, and the result then tells only whether the reads worked.
int vmAnalog::CheckDefaultRange(int channel) {
    if (!m_bDialogLoaded) return 0;
    const long source = ReadChannel(channel, kSource, -1);
    if (source == 4) return 1;
    const double* table = nullptr;
    if (!analogio::DefaultRange(source, table)) return 0;
    IRegistry* reg = _GetRegistryInterface();
    int result = 1;
    long scaled[4] = {};
    bool differs = false;
    for (int k = 0; k < 4; ++k) {
        RegistryIdType at[5] = {};
        TqlVariant digits, current;
        long d = 0;
        if (!Address(channel, analogio::kRangeItems[k], at) || FAILED(reg->GetAttribute(at, ATTR_LSBDigits, digits)) ||
            !io::AsLong(digits, d))
            result = 0;
        // The defaults are in display units while the registry keeps scaled whole numbers: 10 with
        // 3 digits becomes 10000.
        scaled[k] = static_cast<long>(table[k] * std::pow(10.0, static_cast<double>(d)));
        long now = 0;
        if (FAILED(reg->GetAttribute(at, ATTR_cvxValue, current)) || !io::AsLong(current, now)) {
            result = 0;
            // A value that could not be read is not taken as a difference, so it does not bring up
            // the question by itself.
            continue;
        }
        // The output values are kept as 16-bit numbers.
        const bool output = k == 1 || k == 3;
        // Narrowing both sides lets a negative output match its unsigned form: a stored 55536 and
        // a default of -10000 are the same 16-bit number. User values are compared in full.
        if (output ? static_cast<int16_t>(now) != static_cast<int16_t>(scaled[k]) : now != scaled[k]) differs = true;
    }
    if (differs && plat::MessageBox(kDefaultQuestion, {}, MB_ICONQUESTION | MB_YESNO) == IDYES) {
        // One Yes writes all four values, also those that already matched, and a failed write does
        // not stop the others.
        for (int k = 0; k < 4; ++k) {
            RegistryIdType at[5] = {};
            TqlVariant v(scaled[k]);
            if (!Address(channel, analogio::kRangeItems[k], at) || reg->SetAttribute(at, ATTR_cvxValue, v) != S_OK)
                result = 0;
        }
    }
    return result;
}

// Shows and enables one channel's controls from its enable parameter and its cached mode. Call
// ReadMode first when the source may have changed.
int vmAnalog::UpdateChannel(int channel) {
    if (!m_bDialogLoaded) return 0;
    Channel& ch = m_channels[channel - 1];
    const auto& c = analogio::kChannels[channel - 1];
    // Cleared first, so that a channel that has left the custom mode no longer holds the picker
    // open.
    ch.customAndEnabled = 0;
    const BOOL enabled = ReadChannel(channel, kChannelEnable, 0) ? TRUE : FALSE;
    const BOOL custom = ch.mode == kCustom && enabled ? TRUE : FALSE;
    if (ch.mode == kCustom) ch.customAndEnabled = enabled;
    auto both = [&](UINT id, BOOL on) {
        EnableControl(id, on);
        ShowControl(id, on);
    };
    EnableControl(c.enableTitle, TRUE);  // the enable's title names its channel always
    both(c.sourceTitle, enabled);
    both(c.source, enabled);
    for (const auto& row : c.range)
        for (UINT id : row) both(id, enabled);
    for (UINT id : c.feedback) both(id, enabled);
    const bool vyx = io::IsVyxP(RegistryType());
    // Only the pair that belongs to the registry type is touched; it shows when the channel is
    // both enabled and custom.
    both(vyx ? c.customTitle : c.moduleSourceTitle, custom);
    both(vyx ? c.vyxBox : c.moduleBox, custom);
    // The picker serves both channels, so it stays while either one needs it: with channel 1
    // custom and enabled, a fixed source on channel 2 does not hide it.
    const BOOL picker = m_channels[0].customAndEnabled || m_channels[1].customAndEnabled ? TRUE : FALSE;
    both(kPicker, picker);
    // The feedback is live only while online.
    for (UINT id : c.feedback) EnableControl(id, enabled && IsOnline() ? TRUE : FALSE);
    return 1;
}

int vmAnalog::_UpdateControls() {
    // Showing the page reads the channels; it writes nothing and asks nothing.
    for (int channel : {1, 2}) ReadMode(channel);
    // The first call may still see an old flag for channel 2; the picker settles with the second
    // call, when both flags are fresh.
    for (int channel : {1, 2}) UpdateChannel(channel);
    return 1;
}

// Other dialogs, such as the picker's, can report here too and must not mark the page as loaded.
int vmAnalog::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // Set before the update, because UpdateChannel returns at once while the flag is clear.
        m_bDialogLoaded = 1;
        _UpdateControls();
        if (UApp3AnalogBase* node = AnalogNode()) node->GetWndCtrl().DisplayAll();
    }
    return 1;
}

// Changes only whether the feedback is enabled; its visibility stays as UpdateChannel set it.
int vmAnalog::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    for (int channel : {1, 2}) {
        const BOOL on = online && ReadChannel(channel, kChannelEnable, 0) ? TRUE : FALSE;
        for (UINT id : analogio::kChannels[channel - 1].feedback) EnableControl(id, on);
    }
    return 1;
}

// Enable and source pass the registry's answer through and return 1 even if nothing could be read,
// which leaves value as it came in. The variable boxes are served here, as their text is a name
// found through a handle and not a plain parameter value.
int vmAnalog::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    for (int channel : {1, 2}) {
        const auto& c = analogio::kChannels[channel - 1];
        RegistryIdType at[5] = {};
        if (controlId == c.enable || controlId == c.source) {
            // A read is only a read: the source is applied on the user's edit.
            if (Address(channel, controlId == c.enable ? kChannelEnable : kSource, at) && reg)
                reg->GetAttribute(at, attribute, value);
            return 1;
        }
        if (controlId == c.moduleBox || controlId == c.vyxBox) {
            switch (attribute) {
            case ATTR_AtomicDataType: value = TqlVariant(8L); return 1;
            case ATTR_Min: value = TqlVariant(0L); return 1;
            case ATTR_Max: value = TqlVariant(100L); return 1;
            case ATTR_HelpString:
                value = TqlVariant("Enter parameter name using dot notation format, or use the Popup Variables button "
                                   "below to drag a parameter from the list");
                return 1;
            // Read anew from the registry instead of from the cached customName, so the box cannot
            // show an outdated name.
            case ATTR_cvxValue: value = TqlVariant(SourceVariable(channel)); return 1;
            case ATTR_HelpId:
                if (Address(channel, controlId == c.moduleBox ? kModuleSource : kCustomSourceVariable, at) && reg)
                    reg->GetAttribute(at, ATTR_HelpId, value);
                return 1;
            default: return 0;
            }
        }
    }
    if (controlId == kPicker) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); return 1;
        case ATTR_HelpString:
            value = TqlVariant("PopUp a window of available system parameters that can be dragged into 'Module "
                               "Parameter' or 'Custom Variable' edit boxes.");
            return 1;
        case ATTR_HelpId: value = TqlVariant(372227L); return 1;
        default: value = TqlVariant(0L); return 1;
        }
    }
    return 0;
}

// Returns 0 when a write to the enable or the source fails, and then nothing else of the channel
// is changed.
int vmAnalog::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    for (int channel : {1, 2}) {
        const auto& c = analogio::kChannels[channel - 1];
        RegistryIdType at[5] = {};
        if (controlId == c.enable) {
            if (!reg || !Address(channel, kChannelEnable, at) || reg->SetAttribute(at, attribute, value) != S_OK) return 0;
            long on = 0;
            io::AsLong(value, on);
            ReadMode(channel);
            UpdateChannel(channel);
            // Default ranges are offered when a channel is switched on, not when it is switched
            // off.
            if (on) CheckDefaultRange(channel);
            return 1;
        }
        if (controlId == c.source) {
            if (!reg || !Address(channel, kSource, at) || reg->SetAttribute(at, attribute, value) != S_OK) return 0;
            if (attribute == ATTR_cvxValue) {
                // ApplySource comes first as it refreshes the cached mode and assigns the fixed
                // variable; UpdateChannel comes last and shows the result.
                ApplySource(channel);
                CheckDefaultRange(channel);
                UpdateChannel(channel);
            }
            return 1;
        }
        if (controlId == c.moduleBox || controlId == c.vyxBox) {
            if (attribute != ATTR_cvxValue) return 0;
            // An accepted name makes the source custom, as a drop does. The steps below run after
            // a refusal too, so the page goes back to the stored state.
            if (AssignSourceVariable(channel, analogio::Text(value))) {
                value = TqlVariant(4L);
                TqlVariant custom(4L);
                if (Address(channel, kSource, at)) reg->SetAttribute(at, ATTR_cvxValue, custom);
            }
            ReadMode(channel);
            UpdateChannel(channel);
            // The source may have been changed by this edit of another control, so its own display
            // is brought up to date.
            _UpdateControl(c.source);
            return 1;
        }
    }
    if (controlId == kPicker) {
        if (UApp3AnalogBase* node = AnalogNode()) node->ShowVariablePicker();
        return 1;
    }
    return 0;
}

// Controls whose edits have side effects get the page as their data source, so that SetAttribute
// sees the change. Range and feedback values are bound straight to the channel's parameters.
int vmAnalog::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    if (controlId == kPicker) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (controlId == kPickerTree) {
        SetPublisherToCUApp(control);
        // The tree sits in the popup window, so the window control that owns the popup finishes
        // its mapping.
        if (UApp3AnalogBase* node = AnalogNode())
            node->GetWndCtrl().SubRoutineFirstChangeMapping(PrgWndCtrl::kKindVariables, control);
        return 1;
    }
    for (int channel : {1, 2}) {
        const auto& c = analogio::kChannels[channel - 1];
        RegistryIdType at[5] = {};
        if (controlId == c.enable || controlId == c.source || controlId == c.moduleBox || controlId == c.vyxBox) {
            SetPublisherToCUApp(control, ATTR_cvxValue);
            return 1;
        }
        // A title keeps the template's text, which names its channel; the
        // value and its units follow the channel's parameter.
        auto bind = [&](RegistryIdType item, int column) {
            // Checked even for titles, so a title counts as mapped only if its parameter exists
            // for this registry type and channel.
            if (!Address(channel, item, at)) return 0;
            return column == 0 ? 1 : BindTo(controlId, at, analogio::kTriple[column]);
        };
        if (controlId == c.enableTitle) return bind(kChannelEnable, 0);
        if (controlId == c.sourceTitle) return bind(kSource, 0);
        if (controlId == c.moduleSourceTitle) return bind(kModuleSource, 0);
        if (controlId == c.customTitle) return bind(kCustomSourceVariable, 0);
        // Row and column follow the shared tables: 44575 is row 2, column 2 of channel 1, the unit
        // text of kMinUserValue.
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                if (controlId == c.range[k][j]) return bind(analogio::kRangeItems[k], j);
        for (int j = 0; j < 3; ++j)
            if (controlId == c.feedback[j]) return bind(kFeedback, j);
    }
    return 0;
}

// ---- analog input ----

vmAnalogIn::vmAnalogIn(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmAnalogBase(dialogId, node, view, resources) {}

// Unlike SourceParameter this has no 0 for an unsupported type; whatever is not VyxP gets the
// module parameter.
RegistryIdType vmAnalogIn::DestinationParameter() const {
    return io::IsVyxP(RegistryType()) ? kCustomDestinationVariable : kModuleDestination;
}

// Both boxes stand for the same destination, so the code after this need not tell them apart.
bool vmAnalogIn::IsVariableBox(UINT controlId) const { return controlId == 40016 || controlId == 40038; }

int vmAnalogIn::AssignDropped(UINT, const std::string& name) { return AssignDestinationVariable(name); }

// The input has no instance in its address, so no channel conversion is needed. A refused name is
// reported to the user; a missing interface or handle is not.
int vmAnalogIn::AssignDestinationVariable(const std::string& name) {
    io::VariablesRef proxy(_GetRegistryInterface());
    const RegistryIdType at[5] = {kObject, DestinationParameter(), 0, 0, 0};
    int handle = 0;
    if (!proxy.vars || FAILED(proxy.vars->GetVarHandle(at, handle))) return 0;
    if (proxy.vars->AssignAddressVariable(handle, TqlVariant(name), TRUE, TRUE, TRUE, TRUE) != S_OK) {
        ShowRefusal(proxy.vars);
        return 0;
    }
    return 1;
}

// Fills name by way of the parameter's handle. On 0 its content must not be relied on, and
// GetAttribute replaces it with an empty text.
int vmAnalogIn::ReadDestinationVariable(TqlVariant& name) {
    io::VariablesRef proxy(_GetRegistryInterface());
    const RegistryIdType at[5] = {kObject, DestinationParameter(), 0, 0, 0};
    int handle = 0, target = 0, decimals = 0;
    std::string units;
    return proxy.vars && SUCCEEDED(proxy.vars->GetVarHandle(at, handle)) &&
                   SUCCEEDED(proxy.vars->GetAddressVariable(handle, target, name, units, decimals))
               ? 1
               : 0;
}

// Offers one entry for each number of decimals between the parameter's limits, both included: 0
// gives "0" and 3 gives "0.000". Limits that cannot be read fall back to 0, which leaves the
// single entry "0".
int vmAnalogIn::FillDecimals(IViewkit* control) {
    auto* data = QueryControl<IControlData>(control, IID_IControlData);
    if (!data) return 0;
    const RegistryIdType at[5] = {kObject, kDecimal, 0, 0, 0};
    IRegistry* reg = _GetRegistryInterface();
    const long lo = static_cast<int16_t>(io::ReadLong(reg, at, 0, 0, ATTR_Min));
    const long hi = static_cast<int16_t>(io::ReadLong(reg, at, 0, 0, ATTR_Max));
    for (long n = lo; n <= hi; ++n) data->AddString(n == 0 ? "0" : "0." + std::string(static_cast<size_t>(n), '0'),
                                                    static_cast<WORD>(n));
    data->Release();
    return 1;
}

int vmAnalogIn::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    switch (controlId) {
    case 40014: case 40040: case 40016: case 40038: case 40021:
    case kSetMaxButton: case kSetMinButton: case kReadBackButton: case kPicker:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case 40018:
        // The entries are added before the control gets its data source, so the current value
        // finds its entry in the list.
        if (!FillDecimals(control)) return 0;
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case kPickerTree:
        SetPublisherToCUApp(control);
        if (UApp3AnalogBase* node = AnalogNode())
            node->GetWndCtrl().SubRoutineFirstChangeMapping(PrgWndCtrl::kKindVariables, control);
        return 1;
    default:
        return 0;
    }
}

int vmAnalogIn::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    switch (controlId) {
    case 40014: case 40040: case 40018: case 40021:
        value = _GetAttribute(controlId, attribute);
        return 1;
    case 40016: case 40038:
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(8L); return 1;
        case ATTR_Min: case ATTR_LSBDigits: value = TqlVariant(0L); return 1;
        case ATTR_Max: value = TqlVariant(100L); return 1;
        case ATTR_HelpString:
            value = TqlVariant("Enter parameter name using dot notation format, or use the Popup Variables button to "
                               "drag a parameter from the list");
            return 1;
        case ATTR_cvxValue:
            // A read never asks anything: an unreadable destination shows empty.
            if (GetRegistryRev() < 25 || !ReadDestinationVariable(value)) value = TqlVariant("");
            return 1;
        default:
            if (GetRegistryRev() < 25) value = TqlVariant(0L);
            else value = _GetAttribute(controlId, attribute);
            return 1;
        }
    // The buttons have no value of their own; only their help id is read from the command
    // parameter that they trigger.
    case kSetMaxButton: case kSetMinButton: {
        const RegistryIdType at[5] = {kObject, controlId == kSetMaxButton ? kSetMax : kSetMin, 0, 0, 0};
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); return 1;
        case ATTR_HelpString:
            value = TqlVariant(controlId == kSetMaxButton ? "Set Max Voltage" : "Set Min Voltage");
            return 1;
        case ATTR_HelpId: value = TqlVariant(io::ReadLong(_GetRegistryInterface(), at, 0, 0, ATTR_HelpId)); return 1;
        default: value = TqlVariant(0L); return 1;
        }
    }
    case kReadBackButton:
        if (!io::ServedButtonAttribute(controlId, attribute, "Read Max and Min Voltage Settings from the drive", value))
            value = TqlVariant(0L);
        return 1;
    case kPicker:
        if (!io::ServedButtonAttribute(controlId, attribute,
                                       "PopUp a window of available system parameters that can be dragged into "
                                       "'Module Parameter' or 'Destination Variable' edit boxes.",
                                       value))
            value = TqlVariant(0L);
        return 1;
    default:
        return 0;
    }
}

int vmAnalogIn::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    switch (controlId) {
    // These three controls decide what else is usable, so the enables are worked out again from
    // the stored values after each write, even one that was not accepted.
    case 40014: case 40021: case 40040:
        _SetAttribute(controlId, attribute, value);
        UpdateEnables();
        return 1;
    case 40018:
        _SetAttribute(controlId, attribute, value);
        return 1;
    // Only the text of the box can be set. A refused name has already been reported by
    // AssignDestinationVariable, and the edit still counts as handled.
    case 40016: case 40038:
        if (attribute != ATTR_cvxValue) return 0;
        AssignDestinationVariable(analogio::Text(value));
        _UpdateControls();
        return 1;
    case kSetMaxButton:
    case kSetMinButton:
        SetVoltageOnDevice(controlId == kSetMaxButton);
        return 1;
    case kReadBackButton:
        ReadVoltagesFromDevice();
        return 1;
    case kPicker:
        if (UApp3AnalogBase* node = AnalogNode()) node->ShowVariablePicker();
        return 1;
    default:
        return 0;
    }
}

// Reads the value from the drive and stores it in the registry, from which the page shows it. If
// the drive cannot be read, the stored value stays as it was.
int vmAnalogIn::ReadFromDevice(RegistryIdType item) {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType at[5] = {kObject, item, 0, 0, 0};
    TqlVariant v;
    if (!reg || FAILED(reg->ReadDirect(at, v, static_cast<OnlineValueStorageEnum>(0), 0))) return 0;
    RegistryIdType target[5] = {kObject, item, 0, 0, 0};
    return reg->SetAttribute(target, ATTR_cvxValue, v) == S_OK ? 1 : 0;
}

// Writes 1 to the command parameter and then fetches the resulting voltage from the drive. The two
// failures have their own messages, since in the second case the drive has already taken the
// command.
int vmAnalogIn::SetVoltageOnDevice(bool maximum) {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType command[5] = {kObject, maximum ? kSetMax : kSetMin, 0, 0, 0};
    TqlVariant one(1L);
    const char* what = maximum ? "Set Max Voltage" : "Set Min Voltage";
    if (!reg || FAILED(reg->WriteDirect(command, one, 1))) {
        plat::MessageBox(std::string(what) + " failed: the drive did not take the command.", "ERROR",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!ReadFromDevice(maximum ? kMaxVoltageValue : kMinVoltageValue)) {
        plat::MessageBox(std::string(what) + ": the drive's new voltage could not be read back.", "ERROR",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    RefreshControl(maximum ? 40029 : 40035);
    return 1;
}

int vmAnalogIn::ReadVoltagesFromDevice() {
    // The single & makes both reads run; && would skip the minimum after a failed maximum.
    const int ok = ReadFromDevice(kMaxVoltageValue) & ReadFromDevice(kMinVoltageValue);
    RefreshControl(40029);
    RefreshControl(40035);
    if (!ok)
        plat::MessageBox("The voltage settings could not be read from the drive.", "ERROR", MB_OK | MB_ICONEXCLAMATION);
    return ok;
}

// Works in passes, each overriding the one before: the enable parameter, then the online state,
// then the choice between destination and decimals, and last the limits of old revisions.
int vmAnalogIn::UpdateEnables() {
    if (!m_bDialogLoaded) return 0;
    const int rev = GetRegistryRev();
    BOOL e = TRUE;
    // Older revisions are treated as enabled, without asking control 40021. From 25 on, a value
    // that cannot be read counts as off.
    if (rev >= 25) {
        TqlVariant v = _GetAttribute(40021, ATTR_cvxValue);
        long on = 0;
        e = io::AsLong(v, on) && on ? TRUE : FALSE;
    }
    static constexpr UINT kByEnable[] = {40020, 40018, 40043, 40042, 40025, 40023, 40024, 40028, 40026, 40027,
                                         40031, 40029, 40030, 40034, 40032, 40033, 40037, 40035, 40036, 40039,
                                         40038, 40017, 40016, 40041, 40040, 40015, 40014, 40046, 40044, 40045,
                                         40048, 40047, 40050, 40049, 40053, 40051, 40052};
    for (UINT id : kByEnable) EnableControl(id, e);
    ShowControl(40018, e);
    if (e) {
        // The loop has also enabled the controls that need a connection, so this call switches
        // them off again while offline.
        ChangeOnlineStatus(IsOnline());
        // Chooses between two groups that exclude each other: with d true the picker and the
        // destination box appear, otherwise the decimals. On VyxP at revision 25, a 1 in 40014
        // shows 40038 and hides 40018.
        BOOL d = FALSE;
        if (rev >= 25) {
            TqlVariant v = _GetAttribute(io::IsVyxP(RegistryType()) ? 40014 : 40040, ATTR_cvxValue);
            long on = 0;
            d = io::AsLong(v, on) && on ? TRUE : FALSE;
        }
        for (UINT id : {kPicker, 40038u, 40039u}) {
            ShowControl(id, d);
            EnableControl(id, d);
        }
        for (UINT id : {40043u, 40042u, 40018u, 40020u}) {
            ShowControl(id, !d);
            EnableControl(id, !d);
        }
    }
    // Must come last, since 40040 and 40041 are also in the list that was enabled above.
    if (rev < 25)
        for (UINT id : {40021u, 40022u, 40040u, 40041u}) {
            ShowControl(id, FALSE);
            EnableControl(id, FALSE);
        }
    return 1;
}

int vmAnalogIn::_UpdateControls() { return UpdateEnables(); }

// The flag is set before UpdateEnables, which does nothing without it. Windows kept by the node
// are shown once the page itself is ready.
int vmAnalogIn::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        m_bDialogLoaded = 1;
        UpdateEnables();
        if (UApp3AnalogBase* node = AnalogNode()) node->GetWndCtrl().DisplayAll();
    }
    return 1;
}

// Covers the buttons that talk to the drive and the other controls that are usable only online.
int vmAnalogIn::ChangeOnlineStatus(UINT online) {
    const BOOL on = online == 1 ? TRUE : FALSE;
    for (UINT id : {kSetMaxButton, kSetMinButton, kReadBackButton, 40046u, 40044u, 40045u, 40053u, 40051u, 40052u})
        EnableControl(id, on);
    return 1;
}

// ---- nodes ----

UApp3Analog::UApp3Analog(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3AnalogBase(uapp, view, resources, idAnalog, kCaption, 23) {
    // An unsupported registry type gets no view manager, so the node has no page of its own. Where
    // there is one, it is set before _Initialize runs.
    const int type = io::RegistryType(_GetRegistryInterface());
    if (io::IsModuleFamily(type)) SetViewManager(new vmAnalog(vmAnalog::kModuleDialog, this, view, resources));
    else if (io::IsVyxP(type)) SetViewManager(new vmAnalog(vmAnalog::kVyxPDialog, this, view, resources));
    SetHelpId(io::IsVyxP(type) ? 135313 : 135109);
    _Initialize();
}

UApp3Analog::~UApp3Analog() = default;

// Builds a title and value pair for each parameter, with the source variable's parameter chosen by
// registry type. The 2 makes PrintTable print the rows once for each output channel.
void UApp3Analog::Print(PrintJob* job) {
    const int type = io::RegistryType(_GetRegistryInterface());
    const RegistryIdType o = vmAnalog::kObject, i = vmAnalog::kInstance;
    const RegistryIdType source = io::IsVyxP(type) ? vmAnalog::kCustomSourceVariable : vmAnalog::kModuleSource;
    std::vector<tagPrintColumn> rows;
    for (RegistryIdType item : {vmAnalog::kName, vmAnalog::kChannelEnable, vmAnalog::kSource, source,
                                vmAnalog::kMaxUserValue, vmAnalog::kMaxOutputValue, vmAnalog::kMinUserValue,
                                vmAnalog::kMinOutputValue}) {
        rows.push_back({1, nullptr, {o, i, item, 0, 0}, ATTR_Title, 1});
        rows.push_back({3, nullptr, {o, i, item, 0, 0}, ATTR_cvxValue, 0});
    }
    rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
    const bool known = io::IsModuleFamily(type) || io::IsVyxP(type);
    // The rows are built for any type but handed on only for a known one; otherwise just the
    // section header is printed.
    PrintTable(job, known ? rows.data() : nullptr, 2);
}

UApp3AnalogIn::UApp3AnalogIn(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3AnalogBase(uapp, view, resources, idAnalogIn, kCaption, 21) {
    // The same choice of dialog as for the outputs, with the input's own pages and help ids.
    const int type = io::RegistryType(_GetRegistryInterface());
    if (io::IsModuleFamily(type)) SetViewManager(new vmAnalogIn(vmAnalogIn::kModuleDialog, this, view, resources));
    else if (io::IsVyxP(type)) SetViewManager(new vmAnalogIn(vmAnalogIn::kVyxPDialog, this, view, resources));
    SetHelpId(io::IsVyxP(type) ? 135312 : 135179);
    _Initialize();
}

UApp3AnalogIn::~UApp3AnalogIn() = default;

// The parameter list depends on the registry type: the module list includes the decimals, the VyxP
// list does not. A type in neither group leaves the list empty.
void UApp3AnalogIn::Print(PrintJob* job) {
    const int type = io::RegistryType(_GetRegistryInterface());
    std::vector<RegistryIdType> items;
    if ((type >= 1 && type <= 9) || type == 21 || type == 22)
        items = {8861, 8193, vmAnalogIn::kDecimal, 8380, 8969, vmAnalogIn::kModuleDestination, 8630,
                 vmAnalogIn::kMaxVoltageValue, 8631, vmAnalogIn::kMinVoltageValue};
    else if (io::IsVyxP(type))
        items = {8861, 8380, vmAnalogIn::kCustomDestinationVariable, 8630, vmAnalogIn::kMaxVoltageValue, 8631,
                 vmAnalogIn::kMinVoltageValue};
    std::vector<tagPrintColumn> rows;
    for (RegistryIdType item : items) {
        rows.push_back({1, nullptr, {vmAnalogIn::kObject, item, 0, 0, 0}, ATTR_Title, 1});
        rows.push_back({3, nullptr, {vmAnalogIn::kObject, item, 0, 0, 0}, ATTR_cvxValue, 0});
    }
    rows.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
    // The closing entry means rows is never empty, so items tells whether there is anything to
    // print. The 0 prints the rows once without a channel heading, as these addresses have no
    // instance.
    PrintTable(job, items.empty() ? nullptr : rows.data(), 0);
}
