/*
 * Runs the pages of cyclic and real-time programs with one class, whose control ids, registry ids
 * and texts come from a Kind table. The constructor ties a lamp calculation to the node's registry
 * and instance, and binding the lamps hands their indicators to it. Polling follows the online
 * status once the page's dialog has loaded, and cleanup stops it before taking the indicators
 * away. Attribute calls compare the control id with the ids in the Kind, where an id of 0 means
 * that the page has no such control.
 */
#include "projmodel/programs/vmProgramCyclic.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "viewkit/ILed.h"

// The values are matched to the fields of Kind by position, so a field added or moved there needs
// the same change in both tables.
const vmProgramCyclic::Kind vmProgramCyclic::kCyclic = {
    kCyclicDialog,
    20666,
    42751,
    4262,
    40681,
    40686,
    40687,
    "Cyclic Program are a high priority and are Automatically initiated by the control loop every X Control loop "
    "times.",
    "Real Time Cyclic Program",
    "unknown Program",
    44719,
    44720,
    44721,
    372401,
    2,
};

// The two zeros stand for updateRate and updateRateTitle: this page has neither control, and the
// code tests for zero before comparing ids.
const vmProgramCyclic::Kind vmProgramCyclic::kServo = {
    kServoDialog,
    20664,
    42495,
    4263,
    42150,
    0,
    0,
    "The Real Time Program is run to completion every Control loop cycle.",
    "Real Time Program",
    "unknown control Loop Program",
    44722,
    44723,
    44724,
    372404,
    1,
};

// The base class is built from the kind parameter because m_kind is not bound until the base is
// complete. The page keeps a reference to the Kind, so the table must outlive it, as the two
// static ones do. The calculation must not be null, since it is used without a test. Without a
// node it gets neither a registry nor an instance.
vmProgramCyclic::vmProgramCyclic(const Kind& kind, std::unique_ptr<CalcOnlineLamps> calc, UAppNodeBase* node,
                                 CSoftView* view, HINSTANCE resources)
    : ProgramPageBase(kind.dialog, node, view, resources, kind.object, kind.placeholder, kind.dragFilter,
                      "ServoProgram_Splitter"),
      m_kind(kind), m_pCalc(std::move(calc)) {
    if (CUApp* uapp = node ? node->GetUApp() : nullptr) m_pCalc->SetRegistry(uapp->GetIRegistry());
    if (node) m_pCalc->SetInstance(node->GetNodeInstance());
}

vmProgramCyclic::vmProgramCyclic(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmProgramCyclic(kCyclic, std::make_unique<CalcOnlineCyclicProgram>(), node, view, resources) {}

vmProgramServo::vmProgramServo(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmProgramCyclic(kServo, std::make_unique<CalcOnlineServoProgram>(), node, view, resources) {}

// The destructor's body runs before its members are destroyed, so polling is switched off while
// the calculation still exists.
vmProgramCyclic::~vmProgramCyclic() { m_pCalc->SetPollingEnable(FALSE); }

int vmProgramCyclic::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    const int edit = BindEditControl(controlId, control);
    if (edit >= 0) return edit;
    if (controlId == m_kind.name || controlId == kDescription || controlId == m_kind.peakReset ||
        (m_kind.updateRate && (controlId == m_kind.updateRate || controlId == m_kind.updateRateTitle))) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (controlId == m_kind.blockedLamp || controlId == m_kind.enabledLamp) {
        auto* led = QueryControl<ILed>(control, IID_ILed);
        if (!led) return 0;
        led->Release();  // the lamp lives as long as the page's dialog
        // The calculation keeps these pointers without the reference released above, which is why
        // _CleanUpNode has to clear them.
        if (controlId == m_kind.blockedLamp) m_pCalc->SetpIndicator1(led);
        else m_pCalc->SetpIndicator(led);
        return 1;
    }
    if (controlId == kTab) return LoadTabs({{kEditDialog, "Edit"}, {m_kind.onlineDialog, "Online"}});
    return 0;
}

int vmProgramCyclic::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == m_kind.name) {
        value = _GetAttribute(controlId, attribute);
        return 1;
    }
    if (m_kind.updateRate && controlId == m_kind.updateRate) {
        RegistryIdType at[5] = {};
        IRegistry* reg = _GetRegistryInterface();
        return reg && ProgramAddress(kUpdateRate, at) && SUCCEEDED(reg->GetAttribute(at, attribute, value)) ? 1 : 0;
    }
    // Counts as answered, with the value left as it came in.
    if (m_kind.updateRateTitle && controlId == m_kind.updateRateTitle) return 1;
    if (controlId == kDescription) {
        switch (attribute) {
        case ATTR_AtomicDataType:
            value = TqlVariant(8L);
            return 1;
        case ATTR_HelpString:
            value = TqlVariant(m_kind.tooltip);
            return 1;
        case ATTR_cvxValue:
            // Instance 0 gets its own text. Instance 1, for example, gets the other one, and so
            // does a page without a node.
            value = TqlVariant(m_pNode && m_pNode->GetNodeInstance() == 0 ? m_kind.firstInstanceText
                                                                          : m_kind.otherInstanceText);
            return 1;
        case ATTR_HelpId:
            value = TqlVariant(static_cast<long>(kDescriptionHelpId));
            return 1;
        default:
            return 0;
        }
    }
    // The button has no value to read, so ATTR_cvxValue falls to the default and returns 0.
    if (controlId == m_kind.peakReset) {
        switch (attribute) {
        case ATTR_AtomicDataType:
            value = TqlVariant(7L);
            return 1;
        case ATTR_HelpString:
            value = TqlVariant("Reset the Peak Duration");
            return 1;
        case ATTR_HelpId:
            value = TqlVariant(static_cast<long>(m_kind.peakResetHelpId));
            return 1;
        default:
            return 0;
        }
    }
    return 0;
}

int vmProgramCyclic::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId == m_kind.name) {
        const int written = _SetAttribute(controlId, attribute, value);
        if (attribute == ATTR_cvxValue) ProgramRenamed(value.GetText());
        return written;
    }
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    if (m_kind.updateRate && controlId == m_kind.updateRate)
        return reg && ProgramAddress(kUpdateRate, at) && SUCCEEDED(reg->SetAttribute(at, attribute, value)) ? 1 : 0;
    // Any attribute set on the button triggers the reset. The value passed in is ignored and zero
    // is written to the program's peak duration.
    if (controlId == m_kind.peakReset) {
        TqlVariant zero(0L);
        return reg && ProgramAddress(kPeakDuration, at) && SUCCEEDED(reg->WriteDirect(at, zero, 1)) ? 1 : 0;
    }
    // Writes to the description and the update rate title are accepted and dropped, as nothing is
    // stored for them.
    if (controlId == kDescription || (m_kind.updateRateTitle && controlId == m_kind.updateRateTitle)) return 1;
    return 0;
}

int vmProgramCyclic::ChangeOnlineStatus(UINT online) {
    // Before the page's dialog has loaded, polling is kept off whatever status is passed in, and 0
    // tells the caller that it was not applied.
    if (!m_bDialogLoaded) {
        m_pCalc->SetPollingEnable(FALSE);
        return 0;
    }
    m_pCalc->SetPollingEnable(online ? TRUE : FALSE);
    _UpdateControls();
    return 1;
}

int vmProgramCyclic::_UpdateControls() {
    CUApp* uapp = GetpUApp();
    // The button follows the application's own online status rather than the argument of
    // ChangeOnlineStatus. Without an application object it is disabled.
    EnableControl(m_kind.peakReset, uapp && uapp->GetOnlineStatus() ? TRUE : FALSE);
    return 1;
}

int vmProgramCyclic::DialogLoaded(UINT dialogId) {
    // If the "Online" tab loads first, ChangeOnlineStatus finds m_bDialogLoaded still unset and
    // leaves polling off; the load of the page's own dialog then applies the status again.
    EditDialogLoaded(dialogId);
    const int result = BaseViewManager::DialogLoaded(dialogId);
    // The lamps and the button sit on the "Online" tab, which may load
    // before or after the page's own dialog: the polling and the button
    // follow the online status once both are there.
    if (dialogId == m_uiDialog || dialogId == m_kind.onlineDialog)
        if (CUApp* uapp = GetpUApp()) ChangeOnlineStatus(uapp->GetOnlineStatus());
    return result;
}

int vmProgramCyclic::SetSize(UINT dialogId, RECT& viewRect) {
    if (viewRect.right == viewRect.left || viewRect.bottom == viewRect.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) return BaseViewManager::SetSize(dialogId, viewRect);
    const int edit = SizeEditDialog(dialogId, viewRect);
    // Dialogs that the edit tab does not know, such as the "Online" tab, keep their layout, and
    // the call reports 1.
    return edit >= 0 ? edit : 1;
}

int vmProgramCyclic::_CleanUpNode() {
    // Polling stops first, so the indicators are not taken away while the calculation is still
    // polling.
    m_pCalc->SetPollingEnable(FALSE);
    // The lamps go with the page's dialog.
    m_pCalc->SetpIndicator(nullptr);
    m_pCalc->SetpIndicator1(nullptr);
    CleanUpEditTab();
    return 1;
}
