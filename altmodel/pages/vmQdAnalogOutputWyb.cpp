/*
 * Extends the two-channel output page with a mode per channel that swaps the offset and scale
 * fields for limit fields. The mode lives in the registry and is read again whenever the controls
 * are updated, so the page keeps no copy of it. Writing a mode refreshes the controls at once. A
 * teach button per channel reads the four limits back, and it is enabled only while the device is
 * online and its channel is in limit mode.
 */
#include "altmodel/pages/vmQdAnalogOutputWyb.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/QdPageSupport.h"

namespace {

constexpr RegistryIdType kMinMaxMode = 9174;

// Per channel: the offset and scale controls, and the limit controls.
constexpr UINT kOffsetScale[2][2] = {{46033, 46038}, {46041, 46046}};
// Each entry is the first of three consecutive ids: title, value and units. For 46172 the value
// field is 46173 and the units field 46174. The pairs in kOffsetScale are instead the first and
// last id of a range.
constexpr UINT kLimits[2][4] = {{46172, 46178, 46184, 46190}, {46175, 46181, 46187, 46193}};

}  // namespace

vmQdAnalogOutputWyb::vmQdAnalogOutputWyb(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdAnalogOutput(dialog, node, view, resources) {}

vmQdAnalogOutputWyb::~vmQdAnalogOutputWyb() = default;

// Needs its own static list, since the one in the base class is built without the limit rows.
const std::vector<qd::PageControl>& vmQdAnalogOutputWyb::Controls() const {
    static const std::vector<qd::PageControl> controls = [] {
        std::vector<qd::PageControl> c = ChannelControls(true);
        for (UINT id : {kTeach1, kTeach2, kMode1, kMode2}) c.push_back(qd::PageControl{id, qd::PageControl::EnableBox});
        return c;
    }();
    return controls;
}

// Goes straight to BaseViewManager, so the base page's choice of kDialog isn't made here. An
// indexer type needs module revision 30 or later; a base type needs none.
int vmQdAnalogOutputWyb::DisplayDialog(UINT instance) {
    if (UAppNodeBase* node = GetUappNode()) {
        const int t = qd::RegistryType(*node);
        if (qd::IsBaseType(t) || (qd::IsIndexerType(t) && qd::ModuleRev(*node) >= 30)) m_uiDialog = kDialogWyb;
    }
    return BaseViewManager::DisplayDialog(instance);
}

// A failed read counts as mode 0, which shows offset and scale.
int vmQdAnalogOutputWyb::_GetMinMaxMode(int channel) {
    TqlVariant v;
    if (qd::GetInstanceAttribute(_GetRegistryInterface(), ChannelItem(kMinMaxMode),
                                 static_cast<unsigned short>(channel), ATTR_cvxValue, v) != S_OK)
        return 0;
    return static_cast<int>(v);
}

int vmQdAnalogOutputWyb::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kTeach1 || controlId == kTeach2) {
        qd::AnswerButton(controlId, "Press to Upload the drive Analog Output setting after teaching", attribute, value);
        return 1;
    }
    if (controlId == kMode1 || controlId == kMode2) {
        TqlVariant v;
        if (qd::GetInstanceAttribute(_GetRegistryInterface(), ChannelItem(kMinMaxMode), controlId == kMode1 ? 1 : 2,
                                     attribute, v) == S_OK)
            value = v;
        return 1;
    }
    return vmQdAnalogOutput::GetAttribute(controlId, attribute, value);
}

// Mode writes refresh the controls because the visible fields depend on the mode. Source selectors
// go on to the base class, whose scaling reset includes the limits here because HasLimits returns
// true.
int vmQdAnalogOutputWyb::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == kTeach1 || controlId == kTeach2) {
        _UploadTeachValues(controlId == kTeach1 ? 1 : 2);
        return 1;
    }
    if (controlId == kMode1 || controlId == kMode2) {
        qd::SetInstanceAttribute(_GetRegistryInterface(), ChannelItem(kMinMaxMode), controlId == kMode1 ? 1 : 2,
                                 attribute, value);
        _UpdateControls();
        return 1;
    }
    return vmQdAnalogOutput::SetAttribute(controlId, attribute, value);
}

// The channel doubles as the registry instance, so values other than 1 and 2 are refused before
// any control or registry access.
BOOL vmQdAnalogOutputWyb::_UploadTeachValues(int channel) {
    if (channel != 1 && channel != 2) return FALSE;
    const UINT button = channel == 1 ? kTeach1 : kTeach2;
    EnableControl(button, FALSE);
    const bool read = qd::ReadBackInOrder(
        _GetRegistryInterface(),
        {ChannelItem(8630), ChannelItem(8632), ChannelItem(8631), ChannelItem(8633)},
        static_cast<unsigned short>(channel), "Communications error, failed to read all the Analog Output data");
    EnableControl(button, IsOnline() ? TRUE : FALSE);
    return read ? TRUE : FALSE;
}

// With channel 2 in limit mode, 46041 to 46046 are hidden and disabled, the four limit triples
// such as 46175 to 46177 are shown, and the value field 46176 is enabled.
int vmQdAnalogOutputWyb::_UpdateControls() {
    if (!m_bDialogLoaded) return 0;
    for (int ch = 0; ch < 2; ++ch) {
        const bool minMax = _GetMinMaxMode(ch + 1) != 0;
        for (UINT id = kOffsetScale[ch][0]; id <= kOffsetScale[ch][1]; ++id) {
            ShowControl(id, minMax ? FALSE : TRUE);
            EnableControl(id, minMax ? FALSE : TRUE);
        }
        for (UINT first : kLimits[ch]) {
            for (UINT id = first; id < first + 3; ++id) ShowControl(id, minMax ? TRUE : FALSE);
            EnableControl(first + 1, minMax ? TRUE : FALSE);  // the value field
        }
        ShowControl(ch == 0 ? kTeach1 : kTeach2, minMax ? TRUE : FALSE);
    }
    // This comes last because the loop only shows or hides the teach buttons; whether they are
    // enabled also depends on the online state.
    ChangeOnlineStatus(IsOnline());
    return 1;
}

// Reads both modes again, so a teach button stays disabled online while its channel uses offset
// and scale.
int vmQdAnalogOutputWyb::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) return 0;
    EnableControl(kTeach1, online != 0 && _GetMinMaxMode(1) != 0 ? TRUE : FALSE);
    EnableControl(kTeach2, online != 0 && _GetMinMaxMode(2) != 0 ? TRUE : FALSE);
    return vmQdPage::ChangeOnlineStatus(online);
}
