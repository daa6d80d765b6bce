/*
 * Builds and serves a page with two analog output channels whose fields are bound to registry
 * instances 1 and 2. ChannelControls makes the control list from a table of ids, and a derived
 * page can ask for the limit rows too. The two source selectors are read and written here
 * directly, while phantom and heading controls are declined by GetAttribute. Writing a source
 * stores it first and then offers to reset that channel's scaling from DefaultsFor.
 */
#include "altmodel/pages/vmQdAnalogOutput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/QdPageSupport.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"

namespace {

qd::PageControl Phantom(UINT id, UINT row, UINT channel) { return qd::PhantomControl(id, row, channel); }
// The selectors are listed under the EnableBox kind although GetAttribute and SetAttribute answer
// them by id.
qd::PageControl Served(UINT id) { return qd::PageControl{id, qd::PageControl::EnableBox}; }

}  // namespace

vmQdAnalogOutput::vmQdAnalogOutput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

vmQdAnalogOutput::~vmQdAnalogOutput() = default;

// In the listed cases the scale is a tenth of the upper user limit, as in 600 for 6000, except for
// source 1, which pairs scale 1 with the range 0 to 1023. The voltage limits are the same for each
// listed source. A source without a case, such as 9, gets zeros throughout.
vmQdAnalogOutput::Defaults vmQdAnalogOutput::DefaultsFor(int source) {
    switch (source) {
    case 0: return {100, 1000, -1000, 10000, -10000};
    case 1: return {1, 1023, 0, 10000, -10000};
    case 2:
    case 3: return {600, 6000, -6000, 10000, -10000};
    case 4:
    case 5:
    case 7:
    case 8: return {30, 300, -300, 10000, -10000};
    case 6: return {10000, 100000, -100000, 10000, -10000};
    case 11: return {1000, 10000, -10000, 10000, -10000};
    case 12: return {200000, 2000000, -2000000, 10000, -10000};
    default: return {0, 0, 0, 0, 0};
    }
}

// Each channel gives a source title, a feedback field and three controls per row. Without limits
// that is 2 + 2 * 3 = 8 per channel, or 18 with the two selectors; with limits it is 2 + 6 * 3 =
// 20 per channel, or 42 in all.
std::vector<qd::PageControl> vmQdAnalogOutput::ChannelControls(bool limits) {
    // Per channel the title, value and units ids (channel 2 after channel 1)
    // with the table rows of value and units.
    struct Row {
        UINT ids[2][3];
        UINT value, units;
    };
    // Offset and scale must stay the first two rows, because the loop below takes just those when
    // the limits are left out.
    static const Row rows[] = {
        {{{46033, 46034, 46035}, {46041, 46042, 46043}}, 47076, 47077},  // Offset
        {{{46036, 46037, 46038}, {46044, 46045, 46046}}, 47079, 47080},  // Scale
        {{{46172, 46173, 46174}, {46175, 46176, 46177}}, 47062, 47063},  // MaxUserValue
        {{{46178, 46179, 46180}, {46181, 46182, 46183}}, 47065, 47066},  // MaxVoltageValue
        {{{46184, 46185, 46186}, {46187, 46188, 46189}}, 47070, 47071},  // MinUserValue
        {{{46190, 46191, 46192}, {46193, 46194, 46195}}, 47073, 47074},  // MinVoltageValue
    };
    std::vector<qd::PageControl> out;
    for (UINT channel = 1; channel <= 2; ++channel) {
        // the titles name their output (the template's texts)
        out.push_back(qd::HeadingControl(channel == 1 ? 46031 : 46039));  // Source title
        out.push_back(Phantom(channel == 1 ? 46198 : 46199, 47059, channel));  // Feedback
        for (size_t r = 0; r < (limits ? 6u : 2u); ++r) {
            // Channels count from 1 as registry instances but from 0 in the id table, hence the
            // subtraction.
            const UINT* ids = rows[r].ids[channel - 1];
            out.push_back(qd::HeadingControl(ids[0]));
            out.push_back(Phantom(ids[1], rows[r].value, channel));
            out.push_back(Phantom(ids[2], rows[r].units, channel));
        }
    }
    out.push_back(Served(kSource1));
    out.push_back(Served(kSource2));
    return out;
}

// The list is built once and shared by all pages of this class, so it must not depend on the state
// of one page.
const std::vector<qd::PageControl>& vmQdAnalogOutput::Controls() const {
    static const std::vector<qd::PageControl> controls = ChannelControls(false);
    return controls;
}

const std::vector<qd::PageTab>& vmQdAnalogOutput::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4446, "Online"}};
    return tabs;
}

int vmQdAnalogOutput::DisplayDialog(UINT instance) {
    if (GetUappNode() && qd::IsFamilyType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

// Returns 1 for a source selector even if the registry read fails; the caller's value is then left
// untouched. Ids not in Controls() get 0, as do phantom and heading controls.
int vmQdAnalogOutput::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kSource1 || controlId == kSource2) {
        TqlVariant v;
        if (qd::GetInstanceAttribute(_GetRegistryInterface(), ChannelItem(8375), controlId == kSource1 ? 1 : 2, attribute, v) ==
            S_OK)
            value = v;
        return 1;
    }
    const qd::PageControl* c = Find(controlId);
    const bool own = c && c->kind != qd::PageControl::Phantom && c->kind != qd::PageControl::Heading;
    return own ? vmQdPage::GetAttribute(controlId, attribute, value) : 0;
}

// The source is written before the question is asked, so answering No or Cancel keeps the new
// source with the old scaling.
int vmQdAnalogOutput::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId != kSource1 && controlId != kSource2) return 0;
    const int channel = controlId == kSource1 ? 1 : 2;
    qd::SetInstanceAttribute(_GetRegistryInterface(), ChannelItem(8375), static_cast<unsigned short>(channel), attribute, value);
    _ResetScalingForSource(value, channel);
    return 1;
}

// Anything but Yes leaves the scaling alone. For source 1, Yes writes offset 0 and scale 1, and a
// page with limits also gets 1023, 0, 10000 and -10000.
void vmQdAnalogOutput::_ResetScalingForSource(const TqlVariant& source, int channel) {
    if (plat::MessageBox("Do you wish to reset the Scaling to it's default values for the selected source? Recommended", {},
                         MB_YESNOCANCEL | MB_ICONWARNING) != IDYES)
        return;
    TqlVariant s(source);
    const Defaults d = DefaultsFor(static_cast<int>(s));
    IRegistry* reg = _GetRegistryInterface();
    const auto n = static_cast<unsigned short>(channel);
    auto write = [&](RegistryIdType parameter, TqlVariant v) {
        qd::SetInstanceAttribute(reg, ChannelItem(parameter), n, ATTR_cvxValue, v);
    };
    write(8250, TqlVariant(0L));       // Offset
    write(8261, TqlVariant(d.scale));  // Scale
    // HasLimits is virtual, so the same routine serves the derived page, which goes on to the four
    // limits.
    if (!HasLimits()) return;
    write(8630, TqlVariant(d.maxUser));
    write(8631, TqlVariant(d.minUser));
    write(8632, TqlVariant(d.maxVoltage));
    write(8633, TqlVariant(d.minVoltage));
}

// Nothing on this page is enabled or hidden by another control, so this just reports whether the
// dialog is loaded.
int vmQdAnalogOutput::_UpdateControls() { return m_bDialogLoaded ? 1 : 0; }
