/*
 * Provides the pages and tree nodes for user bits, timers and user variables. Each page class
 * hands a PageLayout to vmInstanceCountPage, which does the common work; the classes here add only
 * what differs, such as the bit masks and the wiring updates after a count change. Each node
 * creates its page in its constructor, fills its own row and prints its table through
 * userdata::PrintTable. The three node classes are registered by name with UAppNodeFactory while
 * the program's static objects are initialized.
 */
#include "projmodel/programs/userdata/UserDataPages.h"

#include "corelib/COleException.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/IViewkit.h"

#include <string>

using userdata::Column;
using userdata::PageLayout;

namespace {

// The name item is shared by bits, timers and user variables, in their trees as well as in their
// printed tables.
constexpr RegistryIdType kUserItemName = 0x2001;

// Items differ only in index, minRev and the first three address parts. Polled(1, 32, kT, kI,
// 0x23F0) gives index 1, minRev 32 and the address {kT, kI, 0x23F0, 0, 0}.
CalcPublisherItem Polled(int index, int minRev, RegistryIdType a, RegistryIdType b, RegistryIdType c) {
    return {index, 1, 1, minRev, 32000, 0x3FF, {a, b, c, 0, 0}};
}
// Closes the poll list of every layout, marked by index -1.
constexpr CalcPublisherItem kUserPollEnd = {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}};

// The online tree of the bits and of the user variables keeps its widths in one section.
const char* const kSharedOnlineSection = "UserVariables_OnlineTree";

// The rows are single bits, but the count is of registers, so kBitRegister stands beside kBit here
// where the other layouts repeat one id. In both trees the "#" column has no registry item: three
// headings go with two items. The setup tree reads the value through ATTR_cvxValue and the online
// tree through ATTR_korValue.
PageLayout BitLayout() {
    constexpr RegistryIdType kValue = vmBit::kBitValue;
    return {vmBit::kBit,
            vmBit::kBitInstance,
            vmBit::kBitRegister,
            0,
            vmBit::kMaxRegisters,
            44292,
            40511,
            {vmBit::kDialog, 4079},
            {{4079, "Online"}, {4080, "Setup"}, {4140, "Mask"}},
            {44151, 4080, {"#", "Name", "Initial Value (X to set)"}, {5.0f, 2.5f, 2.0f}, "UserBIT_Window",
             {{kUserItemName, ATTR_cvxValue}, {kValue, ATTR_cvxValue}}, false},
            {44150, 4079, {"#", "Name", "Online Value"}, {5.0f, 2.5f, 2.0f}, kSharedOnlineSection,
             {{kUserItemName, ATTR_cvxValue}, {kValue, ATTR_korValue}}, true},
            true,
            "You can not change the number of instances while online",
            "You are deleting Bit Registers.\nDo you wish to continue?",
            {Polled(0, 17, vmBit::kBit, vmBit::kBitInstance, kValue), kUserPollEnd}};
}

// The setup tree sits on the main dialog itself, so "Online" is the only further page. The three
// polled items are the value columns of the online tree, in the same order; a column added there
// needs its own poll item, with the next index, before kUserPollEnd.
PageLayout TimerLayout() {
    constexpr RegistryIdType kT = vmTimer::kTimer, kI = vmTimer::kTimerInstance;
    return {kT,
            kI,
            kT,
            2,
            8,
            44695,
            42738,
            {vmTimer::kDialog, 4102},
            {{4102, "Online"}},
            {44009, vmTimer::kDialog, {"#", "Name", "Timebase", "Type", "Preset"}, {5.0f, 2.5f, 1.75f, 5.0f, 4.0f},
             "Timer_Window",
             {{kUserItemName, ATTR_cvxValue}, {0x23EB, ATTR_cvxValue}, {0x23EA, ATTR_cvxValue}, {0x23EC, ATTR_cvxValue}}, false},
            {44213, 4102, {"#", "Name", "Elapsed Time", "Timer Active", "Timer Output"}, {5.0f, 2.5f, 1.5f, 1.2f, 1.2f},
             "Timer_OnlineWindow",
             {{kUserItemName, ATTR_korValue}, {0x23ED, ATTR_korValue}, {0x23F0, ATTR_korValue}, {0x23F1, ATTR_korValue}}, true},
            false,
            "You can not change the number of instances while online.",
            "You are deleting Timers.\nDo you wish to continue?",
            {Polled(0, 32, kT, kI, 0x23ED), Polled(1, 32, kT, kI, 0x23F0), Polled(2, 32, kT, kI, 0x23F1), kUserPollEnd}};
}

// The online tree has the same dialog, headings and widths as that of the bits, and both store
// their widths in kSharedOnlineSection. Changing the columns of one alone would leave the stored
// widths unfit for the other.
PageLayout VariablesLayout() {
    constexpr RegistryIdType kV = vmUserVariables::kVariables, kI = vmUserVariables::kVariableInstance;
    constexpr RegistryIdType kValue = 0x219B;
    return {kV,
            kI,
            kV,
            0,
            255,
            44220,
            42885,
            {vmUserVariables::kDialog, 4079},
            {{4079, "Online"}, {4080, "Setup"}},
            {44151, 4080, {"#", "Name", "Decimal", "Initial Value"}, {5.0f, 2.5f, 1.2f, 2.0f}, "UserVariables_Window",
             {{kUserItemName, ATTR_cvxValue}, {0x2018, ATTR_cvxValue}, {kValue, ATTR_cvxValue}}, false},
            {44150, 4079, {"#", "Name", "Online Value"}, {5.0f, 2.5f, 2.0f}, kSharedOnlineSection,
             {{kUserItemName, ATTR_cvxValue}, {kValue, ATTR_korValue}}, true},
            false,
            "You can not change the number of instances while online",
            "You are deleting User Variables.\nDo you wish to continue?",
            {Polled(0, 9, kV, kI, kValue), kUserPollEnd}};
}

// Does nothing without an application, without wiring, or when the wiring is not a ZentarWireing,
// since dynamic_cast then yields null.
void ResyncWiring(CUApp* uapp, int group) {
    if (auto* wiring = dynamic_cast<ZentarWireing*>(uapp ? uapp->GetWiring() : nullptr)) wiring->ResyncGroup(group);
}

void AddWiringInstance(CUApp* uapp, RegistryIdType object) {
    if (IUAppWiring* wiring = uapp ? uapp->GetWiring() : nullptr) wiring->AddInstance(object);
}

// A text that begins with "Resource string" counts as a missing resource and gives way to the
// fallback. The search is anchored at position 0, so the same words further on do not matter; an
// empty text is returned as it is.
std::string CaptionOr(const UAppNodeBase& node, UINT id, const char* fallback) {
    std::string text = node.LoadStringA(id);
    return text.rfind("Resource string", 0) == 0 ? fallback : text;
}

// The lambda captures nothing, so the type is fixed by the template argument alone. Each call
// makes a new node.
template <typename Node>
UAppNodeFactory::Scoped Maker(const char* name) {
    return UAppNodeFactory::Scoped{name, [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* { return new Node(u, v, r); }};
}

// The entries are function statics, so they are built once, on the first call, and live until the
// program ends. The returned pointer only gives g_registered something to be initialized with.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped bits = Maker<UApp3Bit>("UApp3Bit");
    static UAppNodeFactory::Scoped timers = Maker<UApp3Timer>("UApp3Timer");
    static UAppNodeFactory::Scoped variables = Maker<UApp3UserVariables>("UApp3UserVariables");
    return &variables;
}
// Initializing this pointer is what makes Register run; without it none of the three names would
// be registered.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace

// ---- user bits ----

vmBit::vmBit(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmInstanceCountPage(dialogId, node, view, resources, BitLayout()) {}

// Returns the register number of a mask control, or -1 for any other id, which callers pass on to
// the base page.
int vmBit::MaskIndex(UINT id) {
    for (int k = 0; k < kMaxRegisters; ++k)
        if (MaskControl(k) == id) return k;
    return -1;
}

// Turns the template address into that of register k. True also means that Registry() was not
// null, so callers may use it directly, but only after this test.
bool vmBit::MaskAddress(int k, RegistryIdType address[5]) const {
    const RegistryIdType templ[5] = {kBitRegister, kRegisterInstance, kValueMask, 0, 0};
    IRegistry* reg = Registry();
    return reg && reg->ConvertInstance(templ, address, static_cast<unsigned short>(k)) == S_OK;
}

int vmBit::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const int k = MaskIndex(id);
    if (k < 0) return vmInstanceCountPage::GetAttribute(id, attribute, value);
    RegistryIdType address[5] = {};
    return MaskAddress(k, address) && SUCCEEDED(Registry()->GetAttribute(address, attribute, value)) ? 1 : 0;
}

// The 1 says that the id belongs to a mask control; the registry's own result is not passed on.
int vmBit::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const int k = MaskIndex(id);
    if (k < 0) return vmInstanceCountPage::SetAttribute(id, attribute, value);
    RegistryIdType address[5] = {};
    if (MaskAddress(k, address)) Registry()->SetAttribute(address, attribute, value);
    return 1;
}

// Labels a mask control and shows its register's mask. A control whose register is not in the
// registry is disabled and hidden, yet still counts as handled.
int vmBit::_FirstChangeMapping(UINT id) {
    const int k = MaskIndex(id);
    if (k < 0) return vmInstanceCountPage::_FirstChangeMapping(id);
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    SetPublisherToCUApp(control);
    control->SetValue(("Mask" + std::to_string(k)).c_str());
    RegistryIdType address[5] = {};
    TqlVariant type, mask;
    // Converting the address does not settle whether the register exists; reading its data type
    // does.
    const bool exists = MaskAddress(k, address) && SUCCEEDED(Registry()->GetAttribute(address, ATTR_AtomicDataType, type));
    control->EnableWindow(exists ? TRUE : FALSE);
    control->ShowWindow(exists ? TRUE : FALSE);
    if (exists && SUCCEEDED(Registry()->GetAttribute(address, ATTR_cvxValue, mask))) {
        // The conversion to long throws when the variant holds no number. The control then keeps
        // the "Mask" label set above.
        try {
            const long value = static_cast<long>(mask);
            control->SetValue(static_cast<LONG>(value));
        } catch (const COleException&) {
            // A mask that holds no number is not shown as one.
        }
    }
    return 1;
}

// Shows one mask control for each register: with a new count of 2, controls 0 and 1 appear and the
// rest are disabled and hidden. The wiring is told in both directions, so the old count is not
// needed.
void vmBit::CountChanged(long, long newCount) {
    for (int k = 0; k < kMaxRegisters; ++k) {
        EnableControl(MaskControl(k), k < newCount ? TRUE : FALSE);
        ShowControl(MaskControl(k), k < newCount ? TRUE : FALSE);
    }
    AddWiringInstance(GetpUApp(), kBit);
    ResyncWiring(GetpUApp(), 33);
}

// ---- timers ----

vmTimer::vmTimer(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmInstanceCountPage(dialogId, node, view, resources, TimerLayout()) {}

// Only the main dialog makes the Connect call, before the base handles the load; the online page
// goes straight to the base. Each pointer on the way may be null, and the call is then left out.
int vmTimer::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog)
        if (IUAppWiring* wiring = GetpUApp() ? GetpUApp()->GetWiring() : nullptr)
            if (AssignmentsCalcObject* assignments = wiring->GetAssignmentsCalcObject())
                assignments->Connect(nullptr, nullptr);
    return vmInstanceCountPage::DialogLoaded(dialogId);
}

// Fewer timers resync the wiring group and more timers add to the wiring; an unchanged count does
// neither.
void vmTimer::CountChanged(long oldCount, long newCount) {
    if (newCount < oldCount) ResyncWiring(GetpUApp(), 43);
    else if (newCount > oldCount) AddWiringInstance(GetpUApp(), kTimer);
}

// ---- user variables ----

vmUserVariables::vmUserVariables(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmInstanceCountPage(dialogId, node, view, resources, VariablesLayout()) {}

// ---- nodes ----

UApp3Bit::UApp3Bit(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idBit);
    SetViewManager(new vmBit(vmBit::kDialog, this, view, resources));
    // Called from a constructor, this runs the class's own _Initialize even if a derived class
    // overrides it.
    _Initialize();
}
UApp3Bit::~UApp3Bit() = default;

int UApp3Bit::_Initialize() {
    // Clearing the row first lets the method run again without adding a second caption.
    RemoveAll();
    Add(TqlRes<std::string>(CaptionOr(*this, kCaption, "User Bits")));
    SetColumnAttribute(kAttrImage, 48);
    SetColumnAttribute(kAttrHelpId, 135211);
    return 1;
}

// Three positions match three headings, but only two items follow, because "#" is not read from an
// item.
void UApp3Bit::Print(PrintJob* job) {
    userdata::PrintTable(*this, job, vmBit::kBit, vmBit::kBitInstance, {50, 100, 225}, {"#", "Name", "Initial BitValue"},
                         {kUserItemName, vmBit::kBitValue});
}

UApp3Timer::UApp3Timer(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idTimer);
    SetViewManager(new vmTimer(vmTimer::kDialog, this, view, resources));
    _Initialize();
}
UApp3Timer::~UApp3Timer() = default;

int UApp3Timer::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(CaptionOr(*this, kCaption, "Timers")));
    SetColumnAttribute(kAttrImage, 62);
    SetColumnAttribute(kAttrHelpId, 135327);
    return 1;
}

// The items follow the headings, not their numeric order: Timebase is 0x23EB and Type is 0x23EA.
// The setup tree in TimerLayout uses the same order, so change both together.
void UApp3Timer::Print(PrintJob* job) {
    userdata::PrintTable(*this, job, vmTimer::kTimer, vmTimer::kTimerInstance, {50, 100, 210, 320, 430},
                         {"#", "Name", "Timebase", "Type", "Preset"}, {kUserItemName, 0x23EB, 0x23EA, 0x23EC});
}

UApp3UserVariables::UApp3UserVariables(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(kNodeType);
    SetViewManager(new vmUserVariables(vmUserVariables::kDialog, this, view, resources));
    _Initialize();
}
UApp3UserVariables::~UApp3UserVariables() = default;

int UApp3UserVariables::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(CaptionOr(*this, kCaption, "User Variables")));
    SetColumnAttribute(kAttrImage, 41);
    SetColumnAttribute(kAttrHelpId, 135172);
    return 1;
}

// Prints the items of the setup tree in the same order, though the last heading is "Value" here
// and "Initial Value" there.
void UApp3UserVariables::Print(PrintJob* job) {
    userdata::PrintTable(*this, job, vmUserVariables::kVariables, vmUserVariables::kVariableInstance, {50, 100, 225, 325},
                         {"#", "Name", "Decimal", "Value"}, {kUserItemName, 0x2018, 0x219B});
}
