/*
 * Builds the dual loop node, its printout and its page, which shows its settings only while the
 * dual loop is switched on. Optional parts are shown or printed if their registry addresses exist.
 * An edit is stored first, then _UpdateControls sets the visible controls and ChangeOnlineStatus
 * the online tab and the LED's polling. The online side waits until m_mask is complete, meaning
 * that the online tab has loaded or that there is none.
 */
#include "projmodel/setup/DualLoopPage.h"
#include "projmodel/setup/SetupIds.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ILed.h"
#include "viewkit/ITab.h"
#include "viewkit/ViewkitIds.h"

namespace {

namespace sid = setup::ids;
constexpr RegistryIdType kPosnFdbkSource = 8904;

}  // namespace

// ---- node ----

UApp3DualLoop::UApp3DualLoop(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : SetupNode(uapp, view, resources, idDualLoop, kCaption, 3, 4305) {
    const RegistryIdType encoderOutput[5] = {sid::kEncoderOutput, 0, 0, 0, 0};
    const RegistryIdType moduleOutput[5] = {sid::kModuleOutputEncoder, 0, 0, 0, 0};
    // The dialog follows the sync output the project has, and the encoder output wins if both
    // exist. With neither, no page is set here.
    if (DoesAddressExist(encoderOutput) == 1) SetViewManager(new vmDualLoop(4312, this, view, resources));
    else if (DoesAddressExist(moduleOutput) == 1) SetViewManager(new vmDualLoop(4305, this, view, resources));
    SetTabStops({50, 75, 100, 300});
    _Initialize();
}

void UApp3DualLoop::PrintRows(PrintJob* job) {
    std::vector<tagPrintColumn> rows;
    AddParameter(rows, {sid::kDualLoop, 9277}, 1, 3);
    AddHeading(rows, "Encoder Setup:");
    if (AddressExists({sid::kDualLoop, kPosnFdbkSource})) AddParameter(rows, {sid::kDualLoop, kPosnFdbkSource}, 1, 3);
    AddParameter(rows, {sid::kDualLoop, 8905}, 1, 3);
    AddParameter(rows, {sid::kMasterAxis, 8391}, 1, 3);
    // The page binds the drive input signal of the motor axis.
    AddParameter(rows, {sid::kMotorAxis, 8392}, 1, 3);
    // The two connectors are tested independently, so a project with both objects prints the
    // heading twice, once for each source.
    if (AddressExists({sid::kModuleOutputEncoder, 0})) {
        AddHeading(rows, "Sync Output Connector:");
        AddParameter(rows, {sid::kModuleOutputEncoder, sid::kSource}, 1, 3);
    }
    if (AddressExists({sid::kEncoderOutput, 0})) {
        AddHeading(rows, "Sync Output Connector:");
        AddParameter(rows, {sid::kEncoderOutput, sid::kSource}, 1, 3);
    }
    AddHeading(rows, "Dual Loop Ratio:");
    for (RegistryIdType p : {9280, 9281, 9275}) AddParameter(rows, {sid::kDualLoop, p}, 1, 3);
    PrintTable(job, std::move(rows));
}

// ---- page ----

vmDualLoop::vmDualLoop(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources) {
    m_indicator.SetRegistry(_GetRegistryInterface());
}

vmDualLoop::~vmDualLoop() {
    // Undoes the constructor and the LED mapping: the indicator loses its LED and stops polling
    // before it gives up the registry.
    m_indicator.SetpIndicator(nullptr);
    m_indicator.SetPollingEnable(FALSE);
    m_indicator.ReleaseRegistry();
}

// Gives the source written to the master axis when the dual loop is switched on: 6 for type 9, 3
// for the types IsVyxP accepts, otherwise 0.
long vmDualLoop::MasterSourceFor(int type) {
    if (type == 9) return 6;
    if (setup::IsVyxP(type)) return 3;
    return 0;
}

int vmDualLoop::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    switch (id) {
    case kDisplayControl:
    case kSourceControl: SetPublisherToCUApp(control, ATTR_cvxValue); return 1;
    case kTab:
        // The option family passes 0 for the dialog, as it has no online page.
        m_onlineTab = LoadOnlineTab(control, setup::IsOptionFamily(RegistryType()) ? 0 : kOnlineDialog);
        // With no online tab there will be no DialogLoaded call for one, so its part of the mask
        // is marked here; otherwise ChangeOnlineStatus would go on returning 0.
        if (!m_onlineTab) m_mask.Mark(1);
        ShowControl(kTab, TRUE);
        return 1;
    // the headings, and the connectors' source titles, which name their
    // connector in the template
    case 44883: case 44884: case 44885: case 41082: case 40867: return 1;
    case kLed: {
        auto* led = QueryControl<ILed>(control, IID_ILed);
        if (!led) return 0;
        m_indicator.SetpIndicator(led);
        // Gives back the reference from the query; the indicator uses the LED until _CleanUpNode
        // or the destructor clears it.
        led->Release();
        return 1;
    }
    default: return 0;
    }
}

int vmDualLoop::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kDisplayControl && id != kSourceControl) return 0;
    value = _GetAttribute(id, attribute);
    return 1;
}

int vmDualLoop::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != kDisplayControl && id != kSourceControl) return 0;
    _SetAttribute(id, attribute, value);
    // Switching the dual loop on hands the master input to it.
    if (id == kDisplayControl && attribute == ATTR_cvxValue && setup::ToLong(value) != 0)
        setup::WriteIfDifferent(_GetRegistryInterface(), {sid::kMasterAxis, setup::ids::kSource}, MasterSourceFor(RegistryType()));
    // Both calls read the dual loop switch back, so they must follow the store.
    _UpdateControls();
    ChangeOnlineStatus(Online());
    return 1;
}

int vmDualLoop::_UpdateControls() {
    const bool on = ValueOf(kDisplayControl) != 0;
    auto both = [this](std::initializer_list<UINT> ids, bool state) {
        ShowAll(ids, state);
        EnableAll(ids, state);
    };
    // Stays true if the project has no feedback source parameter, so the controls that depend on
    // the motor source then follow the dual loop switch alone.
    bool sourceIsMotor = true;
    const RegistryIdType source[5] = {sid::kDualLoop, kPosnFdbkSource, 0, 0, 0};
    if (DoesAddressExist(source) == 1) {
        both({40862, 40864}, on);
        // A source value of 0 means the motor; any other value hides the controls set at the end,
        // even with the dual loop on.
        sourceIsMotor = ValueOf(kSourceControl) == 0;
    }
    const RegistryIdType moduleOutput[5] = {sid::kModuleOutputEncoder, 0, 0, 0, 0};
    const RegistryIdType encoderOutput[5] = {sid::kEncoderOutput, 0, 0, 0, 0};
    if (DoesAddressExist(moduleOutput) == 1) both({41080, 41082}, on);
    if (DoesAddressExist(encoderOutput) == 1) both({40865, 40867}, on);
    both({40859, 41563, 40847, 40856, 40845}, on);
    ShowAll({40861, 41565, 40849, 40848, 40858, 40857, 40846, 44883, 44884, 44885, 44886}, on);
    EnableControl(40154, on && sourceIsMotor);
    ShowControl(40154, on && sourceIsMotor);
    ShowControl(40156, on && sourceIsMotor);
    return 1;
}

int vmDualLoop::ChangeOnlineStatus(UINT online) {
    if (!m_mask.Complete() || !GetControl(kTab)) return 0;
    // Being online is not enough: with the dual loop switched off, the online page is hidden and
    // the LED is not polled.
    const bool live = online == 1 && ValueOf(kDisplayControl) != 0;
    if (auto* tab = m_onlineTab ? QueryControl<ITab>(GetControl(kTab), IID_ITab) : nullptr) {
        tab->EnableLogicalPage(0, live);
        tab->ShowLogicalPage(0, live);
        tab->Release();
    }
    // The tab may be updated before the main dialog has loaded, but polling also waits for
    // m_bDialogLoaded.
    m_polling = m_bDialogLoaded && live;
    m_indicator.SetPollingEnable(m_polling ? TRUE : FALSE);
    return m_bDialogLoaded ? 1 : 0;
}

int vmDualLoop::DialogLoaded(UINT dialogId) {
    // The option-module family has no online tab: nothing to wait for.
    if (dialogId == kOnlineDialog || setup::IsOptionFamily(RegistryType())) m_mask.Mark(1);
    if (dialogId == m_uiDialog) m_bDialogLoaded = 1;
    if (m_mask.Complete() && GetControl(kTab)) ChangeOnlineStatus(Online());
    BaseViewManager::DialogLoaded(dialogId);
    return 1;
}

int vmDualLoop::_CleanUpNode() {
    m_polling = false;
    // Polling stops before the LED is detached, so no poll runs without it.
    m_indicator.SetPollingEnable(FALSE);
    m_indicator.SetpIndicator(nullptr);  // the soft view deletes the LED with the dialog
    // Makes the next display wait for its online tab again.
    m_mask.Clear();
    m_bDialogLoaded = 0;
    return 1;
}
