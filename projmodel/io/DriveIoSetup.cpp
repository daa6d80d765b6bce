/*
 * Runs the setup pages for drive I/O and module I/O, together with the nodes that open and print
 * them. Each page maps its controls to dialog entries and line numbers in _FirstChangeMapping and
 * hands its LED controls to a CalcObjectDriveIO member, which polls only while the page is online.
 * On the drive page the debounce controls follow each line's stored direction. Both nodes print
 * through io::PrintLines. The lamps are held without a reference, so they must be released when a
 * page is cleaned up or destroyed.
 */
#include "projmodel/io/DriveIoSetup.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ILed.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace driveio {

constexpr RegistryIdType kRkConnect = 20545, kRkIO = 20821, kRkIOInstance = 57599;
constexpr RegistryIdType kVrzConnect = 20550, kVrzInput = 20830, kVrzInputInstance = 33791;
constexpr RegistryIdType kName = 8193, kDirection = 8352, kDebounceTime = 8389;

// Both registrations are made on the first call and last until the program ends; the returned
// pointer only serves to initialise g_registered.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped drive{"UApp3DriveIoSetup", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                             return new UApp3DriveIoSetup(u, v, r);
                                         }};
    static UAppNodeFactory::Scoped module{"UApp3ModuleIoSetup",
                                          [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3ModuleIoSetup(u, v, r);
                                          }};
    return &module;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// A new page's lamps: the registry, the drive kind, one invocation, no polling.
void PrepareLamps(CalcObjectDriveIO& lamps, IRegistry* registry, int kind) {
    // The registry and the kind must be in place before Invoke runs. Polling stays off until
    // ChangeOnlineStatus turns it on.
    lamps.SetRegistry(registry);
    lamps.SetIOKind(kind);
    lamps.Invoke();
    lamps.SetPollingEnable(FALSE);
}

// Polling stops before the lamps are cleared, so no poll runs on a half-cleared set. Clean-up and
// destructor both call this, and a second pass only clears the same slots again.
void ReleaseLamps(CalcObjectDriveIO& lamps, int leds) {
    lamps.SetPollingEnable(FALSE);
    for (int k = 0; k < leds; ++k) lamps.SetControl(k, nullptr);
}

}  // namespace driveio

namespace io {

// Returns 0 for a control outside the page's LED range or without an ILed interface. Lamps are
// numbered from 0, so control firstLed + 2 becomes lamp 2.
int BindLamp(BaseViewManager& page, CalcObjectDriveIO& lamps, UINT controlId, UINT firstLed, int leds) {
    if (controlId < firstLed || controlId >= firstLed + static_cast<UINT>(leds)) return 0;
    auto* led = QueryControl<ILed>(page.GetControl(controlId), IID_ILed);
    if (!led) return 0;
    // The page keeps the lamp while it is shown; the control owns it.
    led->Release();
    lamps.SetControl(static_cast<int>(controlId - firstLed), led);
    return 1;
}

void PrintLines(UAppNodeBase& node, PrintJob* job, RegistryIdType object, RegistryIdType collection,
                RegistryIdType placeholder, RegistryIdType item, int lines) {
    CUApp* uapp = node.GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & 0x04)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(node.GetCaption(), nullptr, 0);
        job->PrintFooter();
        node.ColumnPositions() = {50, 125, 300};
        // Each line prints its name, the title of the chosen item and that item's value. The entry
        // with column -1 ends the list.
        const tagPrintColumn row[] = {
            {0, nullptr, {object, collection, placeholder, driveio::kName, 0}, ATTR_cvxValue, 1},
            {1, nullptr, {object, collection, placeholder, item, 0}, ATTR_Title, 1},
            {2, nullptr, {object, collection, placeholder, item, 0}, ATTR_cvxValue, 0},
            {-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0},
        };
        // Lines count from 1, and the same column template serves every line, with only the number
        // passed to PrintGroup changing.
        for (int line = 1; line <= lines; ++line) node.PrintGroup(job, row, static_cast<unsigned short>(line));
    }
    // The qualified name bypasses the virtual call. A plain Print would reach the node's own
    // override, which calls this function again without end.
    node.UAppNodeBase::Print(job);
}

}  // namespace io

// ---- drive I/O setup ----

vmDriveIoSetup::vmDriveIoSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {
    // Kind 1 selects the drive's lamps; the module page passes 2.
    driveio::PrepareLamps(m_lamps, _GetRegistryInterface(), 1);
}

vmDriveIoSetup::~vmDriveIoSetup() { driveio::ReleaseLamps(m_lamps, kLeds); }

// The lamp pointers are dropped before the base class cleans up, because they hold no reference
// that would keep the controls alive.
int vmDriveIoSetup::_CleanUpNode() {
    driveio::ReleaseLamps(m_lamps, kLeds);
    return BaseViewManager::_CleanUpNode();
}

// The enabled state depends on stored directions, so it is set once the base class has loaded the
// dialog.
int vmDriveIoSetup::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    _UpdateControls();
    return 1;
}

int vmDriveIoSetup::ChangeOnlineStatus(UINT online) {
    m_lamps.SetPollingEnable(online ? TRUE : FALSE);
    return 1;
}

// The address comes from the dialog's entry for the direction, converted for a line counted from
// 1. It fails when the dialog has no such entry.
bool vmDriveIoSetup::DirectionAddress(int line, RegistryIdType out[5]) const {
    const SvcDbItemStruct* entry = _LookupControl(kDirectionEntry);
    return entry && ConvertedAddress(*entry, static_cast<UINT>(line), out);
}

// A direction of 0 means input. Starting from -1 keeps a line whose direction cannot be read from
// passing as an input.
bool vmDriveIoSetup::IsInputLine(int line) const {
    RegistryIdType at[5] = {};
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant v;
    long direction = -1;
    return DirectionAddress(line, at) && reg && SUCCEEDED(reg->GetAttribute(at, ATTR_cvxValue, v)) &&
           io::AsLong(v, direction) && direction == 0;
}

int vmDriveIoSetup::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId < kFirstDirection || controlId > kFirstDirection + 2) return 0;
    RegistryIdType at[5] = {};
    if (!DirectionAddress(static_cast<int>(controlId - kFirstDirection) + 1, at)) return 0;
    if (IRegistry* reg = _GetRegistryInterface()) reg->GetAttribute(at, attribute, value);
    return 1;
}

int vmDriveIoSetup::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId < kFirstDirection || controlId > kFirstDirection + 2) return 0;
    RegistryIdType at[5] = {};
    IRegistry* reg = _GetRegistryInterface();
    if (!reg || !DirectionAddress(static_cast<int>(controlId - kFirstDirection) + 1, at)) return 0;
    // The result is kept because _UpdateControls reads the registry again before the function
    // returns.
    const int ok = reg->SetAttribute(at, attribute, value) == S_OK ? 1 : 0;
    // The debounce controls follow the stored direction, written or not.
    _UpdateControls();
    return ok;
}

// The direction controls get the application as publisher, since this page answers for them in
// GetAttribute and SetAttribute. The others are tied to a dialog entry and a line number, and ids
// not listed are tried as lamps.
int vmDriveIoSetup::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    switch (controlId) {
    case 44300: case 44301: case 44302:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case 44307: _SupportPhantomControl(controlId, 42514, 4); return 1;
    case 44314: _SupportPhantomControl(controlId, 42514, 5); return 1;
    case 44315: _SupportPhantomControl(controlId, 42514, 6); return 1;
    case 44308: case 44309: case 44310:
        _SupportPhantomControl(controlId, 42526, controlId - 44308 + 1);
        return 1;
    case 44311: case 44312: case 44313:
        _SupportPhantomControl(controlId, 42525, controlId - 44311 + 1);
        return 1;
    case 44318: _SupportPhantomControl(controlId, 42524, 1); return 1;
    case 44316: _SupportPhantomControl(controlId, 42524, 2); return 1;
    case 44317: _SupportPhantomControl(controlId, 42524, 3); return 1;
    default:
        return io::BindLamp(*this, m_lamps, controlId, kFirstLed, kLeds);
    }
}

int vmDriveIoSetup::_UpdateControls() {
    // One row per line, holding the debounce controls that _FirstChangeMapping ties to that line.
    static constexpr UINT kDebounce[3][3] = {{44308, 44318, 44311}, {44309, 44316, 44312}, {44310, 44317, 44313}};
    for (int line = 1; line <= 3; ++line) {
        // A line that is an output, or whose direction cannot be read, gets its debounce controls
        // disabled.
        const BOOL input = IsInputLine(line) ? TRUE : FALSE;
        for (UINT id : kDebounce[line - 1]) EnableControl(id, input);
    }
    return 1;
}

// ---- module I/O setup ----

vmModuleIoSetup::vmModuleIoSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {
    driveio::PrepareLamps(m_lamps, _GetRegistryInterface(), 2);
}

vmModuleIoSetup::~vmModuleIoSetup() { driveio::ReleaseLamps(m_lamps, kLeds); }

int vmModuleIoSetup::_CleanUpNode() {
    driveio::ReleaseLamps(m_lamps, kLeds);
    return BaseViewManager::_CleanUpNode();
}

int vmModuleIoSetup::ChangeOnlineStatus(UINT online) {
    // Any non-zero status turns polling on.
    m_lamps.SetPollingEnable(online ? TRUE : FALSE);
    return 1;
}

int vmModuleIoSetup::_FirstChangeMapping(UINT controlId) {
    if (!GetControl(controlId)) return 0;
    if (controlId >= 44319 && controlId <= 44322) {
        _SupportPhantomControl(controlId, 40990, controlId - 44319 + 1);
        return 1;
    }
    if (controlId >= 44323 && controlId <= 44326) {
        _SupportPhantomControl(controlId, 40988, controlId - 44323 + 1);
        return 1;
    }
    if (controlId >= 44327 && controlId <= 44330) {
        _SupportPhantomControl(controlId, 40989, controlId - 44327 + 1);
        return 1;
    }
    return io::BindLamp(*this, m_lamps, controlId, kFirstLed, kLeds);
}

// ---- nodes ----

UApp3DriveIoSetup::UApp3DriveIoSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : IoNode(uapp, view, resources, idDriveIoSetup, kCaption, 19, kHelpIdBase + vmDriveIoSetup::kDialog) {
    SetViewManager(new vmDriveIoSetup(vmDriveIoSetup::kDialog, this, view, resources));
    _Initialize();
}

UApp3DriveIoSetup::~UApp3DriveIoSetup() = default;

void UApp3DriveIoSetup::Print(PrintJob* job) {
    // Three lines, each with its name and direction.
    io::PrintLines(*this, job, driveio::kRkConnect, driveio::kRkIO, driveio::kRkIOInstance, driveio::kDirection, 3);
}

UApp3ModuleIoSetup::UApp3ModuleIoSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : IoNode(uapp, view, resources, idModuleIoSetup, kCaption, 19, kHelpIdBase + vmModuleIoSetup::kDialog) {
    SetViewManager(new vmModuleIoSetup(vmModuleIoSetup::kDialog, this, view, resources));
    _Initialize();
}

UApp3ModuleIoSetup::~UApp3ModuleIoSetup() = default;

void UApp3ModuleIoSetup::Print(PrintJob* job) {
    // Four lines, with the debounce time in place of the direction.
    io::PrintLines(*this, job, driveio::kVrzConnect, driveio::kVrzInput, driveio::kVrzInputInstance,
                   driveio::kDebounceTime, 4);
}
