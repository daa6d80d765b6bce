/*
 * Serves the Ethernet module's page. Plain settings pass between a control and its slot parameter,
 * two choice controls share one stored parameter, and two readouts are fed directly by registry
 * publishers. MapModuleControl attaches the controls and subscribes the poll subscriber to each
 * readout's publisher; the subscriptions are kept in a list that PreDelete, CleanUpModule and the
 * destructor all empty through the same routine. UpdateControls works out what is visible and
 * editable from the priority parameter's existence, the revision and the stored address setting.
 */
#include "projmodel/hardware/SlotEthernetSupportClass.h"

#include "corelib/IDataPublisher.h"
#include "corelib/IDataSubscriber.h"
#include "corelib/IRegistry.h"
#include "projmodel/PollSubscriber.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/IViewkit.h"

#include <atomic>

namespace {
constexpr RegistryIdType kChangeAddressEnableParam = 9210, kActualDataRateParam = 8977, kDiagnosticsParam = 8980;
}  // namespace

SlotEthernetSupportClass::SlotEthernetSupportClass(vmXol4SlotBase* page) : SlotSupportClass(page), m_pPoll(new PollSubscriber) {}

SlotEthernetSupportClass::~SlotEthernetSupportClass() {
    // Must precede the Release below, because unsubscribing still passes the poll subscriber.
    StopWatching();
    m_pPoll->Release();
}

// A publisher enters the list only after a successful subscription and with its own reference, so
// each entry is owed exactly one Unsubscribe and one Release.
void SlotEthernetSupportClass::Watch(IDataPublisher* publisher) {
    if (!publisher || FAILED(publisher->Subscribe(m_pPoll, ATTR_cvxValue, 1, 0))) return;
    publisher->AddRef();
    m_watched.push_back(publisher);
}

void SlotEthernetSupportClass::StopWatching() {
    for (IDataPublisher* p : m_watched) {
        p->Unsubscribe(m_pPoll, ATTR_cvxValue);
        p->Release();
    }
    // Emptying the list makes a repeated call do nothing, which matters as several teardown paths
    // come here.
    m_watched.clear();
}

int SlotEthernetSupportClass::PreDelete() {
    StopWatching();
    return 0;
}

int SlotEthernetSupportClass::CleanUpModule() {
    StopWatching();
    return 1;
}

// Returns 0 for controls that are not plain settings; the attribute methods then go on to their
// special cases.
RegistryIdType SlotEthernetSupportClass::ParameterOf(UINT id) {
    switch (id) {
    case kChangeAddressEnable: return kChangeAddressEnableParam;
    case kDataRate: return 8830;
    case kCrossover: return 8978;
    case kGateway: return 8786;
    case kIpAddress: return 8784;
    case kSubnetMask: return 8785;
    default: return 0;
    }
}

bool SlotEthernetSupportClass::HasCommsPriority() const {
    RegistryIdType a[5];
    SlotAddress({kCommsPriority}, a);
    return DoesAddressExist(a) == 1;
}

int SlotEthernetSupportClass::MapModuleControl(UINT id) {
    IViewkit* control = PageControl(id);
    if (!control || !m_pPage) return 0;
    switch (id) {
    case kChangeAddressEnable: BindToUApp(id); return 1;
    case kDataRate:
    case kCrossover:
    case kGateway:
    case kIpAddress:
    case kSubnetMask:
        if (!m_pPage->IsEthernetSlot()) return 0;
        BindToUApp(id);
        return 1;
    case kX37Note1:
    case kX37Note2:
        if (!m_pPage->IsEthernetSlot()) return 0;
        BindToUApp(id);
        // The notes may come after the choice they explain: shown with it.
        PageShow(id, HasCommsPriority());
        return 1;
    case kActualDataRate:
    case kDiagnostics: {
        // Straight to the module's node: the value the module reports.
        RegistryIdType a[5];
        SlotAddress({id == kActualDataRate ? kActualDataRateParam : kDiagnosticsParam}, a);
        IDataPublisher* publisher = nullptr;
        if (IRegistry* reg = _GetRegistryInterface(); reg && SUCCEEDED(reg->GetPublisher(a, publisher)) && publisher) {
            control->SetDataSource(publisher, ATTR_cvxValue);
            Watch(publisher);
            // Drops the reference obtained from GetPublisher; Watch has taken its own if it
            // subscribed.
            publisher->Release();
        }
        return 1;
    }
    case kTurnX37Off:
    case kLeaveX37On:
        // Without the priority parameter there is nothing to bind, but the control is still
        // claimed and UpdateControls hides it.
        if (HasCommsPriority()) {
            if (!m_pPage->IsEthernetSlot()) return 0;
            BindToUApp(id);
        }
        UpdateControls();
        return 1;
    default: return 0;
    }
}

int SlotEthernetSupportClass::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (const RegistryIdType p = ParameterOf(id)) {
        ReadSlot({p}, attribute, value);
        return 1;
    }
    switch (id) {
    case kTurnX37Off:
    case kLeaveX37On:
        if (attribute == ATTR_HelpId) {
            value = TqlVariant(setup::ControlHelpId(id));
        } else if (attribute == ATTR_HelpString) {
            value = TqlVariant(kX37Help);
        } else if (attribute == ATTR_AtomicDataType) {
            value = TqlVariant(7L);
        } else {
            ReadSlot({kCommsPriority}, attribute, value);
            if (attribute == ATTR_cvxValue) {
                const long stored = setup::ToLong(value, -1);
                // Turns the one stored number into two on/off values: stored 1 sets kTurnX37Off,
                // stored 0 sets kLeaveX37On. The fallback of -1 sets neither.
                value = TqlVariant((id == kTurnX37Off ? stored == 1 : stored == 0) ? 1L : 0L);
            }
        }
        return 1;
    case kX37Note1:
    // The notes have no parameter: a help id request is declined, and other attributes are
    // accepted with the value left untouched.
    case kX37Note2: return attribute == ATTR_HelpId ? 0 : 1;
    default: return 0;
    }
}

int SlotEthernetSupportClass::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (const RegistryIdType p = ParameterOf(id)) {
        WriteSlot({p}, attribute, value);
        if (id == kChangeAddressEnable) UpdateControls();
        return 1;
    }
    switch (id) {
    case kTurnX37Off:
    case kLeaveX37On: {
        // The control that was used decides what is stored, not the value passed in, so each of
        // the pair writes its own fixed number.
        TqlVariant choice(id == kTurnX37Off ? 1L : 0L);
        WriteSlot({kCommsPriority}, ATTR_cvxValue, choice);
        return 1;
    }
    case kX37Note1:
    case kX37Note2: return 1;
    default: return 0;
    }
}

int SlotEthernetSupportClass::UpdateControls() {
    const bool x37 = HasCommsPriority();
    for (UINT c : {kTurnX37Off, kLeaveX37On, kX37Note1, kX37Note2}) PageShow(c, x37);
    // Starts at 1 so that below revision 32, where the enabling parameter is not read, the address
    // fields stay editable. From 32 on, a stored 0 locks all three.
    long allowed = 1;
    const bool switchable = Revision() >= 32;
    for (UINT c : {kChangeAddressEnable, 42250u}) {
        PageShow(c, switchable);
        PageEnable(c, switchable);
    }
    if (switchable) allowed = SlotValue({kChangeAddressEnableParam});
    for (UINT c : {kIpAddress, kSubnetMask, kGateway}) PageEnable(c, allowed != 0);
    return 1;
}

int SlotEthernetSupportClass::SetOnline(BOOL online) {
    // The readouts show what the module itself reports, so they are enabled only while online.
    for (UINT c : {42258u, kActualDataRate, 42274u, kDiagnostics}) PageEnable(c, online != FALSE);
    if (online) BindToUApp(kIpAddress);
    return 1;
}
