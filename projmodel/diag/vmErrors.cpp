/*
 * Sets up the errors page on top of vmLogPage: the constructor describes three logs with their
 * polled rows and hands them to the base class through its members. The class itself serves the
 * slot error fields, the reference field, the buttons and the enabled state of the controls. Most
 * overrides take the control ids they know and pass the rest to the base class. Slot windows are
 * remembered when they subscribe, told of changes by a posted message, and forgotten when the page
 * is cleaned up.
 */
#include "projmodel/diag/vmErrors.h"

#include "corelib/IRegistry.h"
#include "projmodel/diag/PublisherRows.h"
#include "platform/winmsg.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/diag/LogCodes.h"
#include "projmodel/diag/LogReport.h"
#include "projmodel/diag/VariantNumber.h"
#include "viewkit/IViewkit.h"

namespace {

using diag::kEndRow;

constexpr RegistryIdType kErrorReset[5] = {0x5068, 0x2078, 0, 0, 0};
// Index n runs in parallel through this table, kSlotText and the control ids kSlotValue0 + n and
// kSlotLabel0 + n: control 44364 is n = 1, the second slot. Changing one order means changing all.
constexpr RegistryIdType kSlotError[3][5] = {{0x5064, 0x223A, 0, 0, 0}, {0x5065, 0x223A, 0, 0, 0},
                                             {0x5066, 0x223A, 0, 0, 0}};
const char* const kSlotText[3] = {"[Menu 15.50] error code status of the module in Slot1",
                                  "[Menu 16.50] error code status of the module in Slot2",
                                  "[Menu 17.50] error code status of the module in Slot3"};
constexpr UINT kSlotValue0 = 44363;
constexpr UINT kSlotLabel0 = 44366;
constexpr UINT kEmbeddedLabel = 44813;
// The reference field and the module's error text it shows.
constexpr UINT kReference = 41042;
constexpr RegistryIdType kErrorReference[5] = {0x5068, 0x209B, 0, 0, 0};

}  // namespace

std::string vmErrors::_GetTripText(unsigned short code) { return diag::TripText(code); }
int vmErrors::_GetErrorHelpId(int code) { return diag::ModuleCodeHelpId(code); }

vmErrors::vmErrors(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmLogPage(dialogId, node, view, resources),
      m_tripRows{diag::PolledRow(0, 18, 0x04, 0x5067, 0x8AFF, 0x2230), diag::PolledRow(1, 18, 0x04, 0x5067, 0x8AFF, 0x222F), kEndRow},
      m_errorRows{diag::PolledRow(2, 0, 0x87, 0x506A, 0x8DFF, 0x223B), kEndRow},
      m_countRows{diag::PolledRow(8, 0, 0x07, 0x5068, 0x8BFF, 0x20A2), kEndRow} {
    LogList trip{4163, 1, "Trip Log", 0x20, 44213, "Triplog_Window", {"#", "Trip Code", "Time (hours.minutes)"},
                 {5.0f, 2.0f, 2.5f}, false, 0x5067, 0x8AFF, 0, {0x2230, 0x222F}, nullptr, nullptr};
    // Set on the local copy before push_back, since the list stores its own copy.
    trip.noRowsWithoutSize = true;
    m_logs.push_back(trip);
    m_logs.push_back({4210, 2, "Error Log", 0x08, 44545, "ErrorLog_Window",
                      {"#", "Error Code", "Error Sub Code", "Power Up (counts)", "Time (hours.minutes)"},
                      {5.0f, 1.6f, 1.6f, 1.6f, 1.6f}, false, 0x506A, 0x8DFF, 0x223B, {0x223B}, &_GetErrorHelpId,
                      "vmErrors-ModuleLog"});
    m_logs.push_back({4212, 3, "Error Counts", 0x10, 44546, "ErrorCount_Window", {"#", "Error Code", "Error Counts"},
                      {5.0f, 2.0f, 2.5f}, true, 0x5068, 0x8B00, 0, {}, &_GetErrorHelpId, "vmErrors-Counts"});
    // Applies to the log pushed last, the error counts, so it must stay directly behind that
    // push_back.
    m_logs.back().codesFrom = 1;
    m_fullMask = 0x3F;
    // Same order as the logs above: trip, error, counts.
    m_pollers = {&m_tripPoller, &m_errorPoller, &m_countPoller};
    m_watchers = {&m_moduleWatcher};
    m_buildReport = &diag::BuildErrorReport;
    SetAssignments("Errors", 36);

    IRegistry* reg = _GetRegistryInterface();
    m_slotErrors.SetRegistry(reg);
    // OnSlotErrorChanged ignores both arguments, so placeholders will do.
    m_slotErrors.SetOwner([this] { OnSlotErrorChanged(ATTR_NULL, 0); });
    // The starts 0, 2 and 8 repeat the first number of each row array's first PolledRow, so the
    // two places must change together.
    SetUpPollers({{&m_tripPoller, m_tripRows, 0, 10}, {&m_errorPoller, m_errorRows, 2, 10},
                  {&m_countPoller, m_countRows, 8, 64}});
    m_moduleWatcher.SetRegistry(reg);
    m_moduleWatcher.SetOwner([this] { OnModuleLogChanged(); });
    // Comes last, once pollers and watchers are set up, so the page begins in the offline state.
    ChangeOnlineStatus(0);
}

vmErrors::~vmErrors() {
    // The callbacks capture this page. They are emptied before the registry is released and
    // polling stops, so a late notice cannot call into an object being destroyed.
    m_moduleWatcher.SetOwner({});
    m_moduleWatcher.ReleaseRegistry();
    m_slotErrors.SetOwner({});
    m_slotErrors.SetPollingEnable(FALSE);
}


int vmErrors::Subscribe(HWND window, AttributeIdEnum attribute, int poll, DWORD cookie) {
    int id = 0;
    if (window) id = static_cast<int>(_GetControlID(window));
    // Ids 44363 to 44365 map to windows 0 to 2. They are kept here and not passed to the base
    // class; a second subscription of the same control replaces the first. A null window leaves id
    // at 0 and goes to the base class.
    if (id >= static_cast<int>(kSlotValue0) && id < static_cast<int>(kSlotValue0) + 3) {
        m_slotWindows[id - static_cast<int>(kSlotValue0)] = window;
        return 1;
    }
    return vmLogPage::Subscribe(window, attribute, poll, cookie);
}

int vmErrors::OnSlotErrorChanged(AttributeIdEnum, ULONG) {
    // The registered name yields the same message number wherever it is registered in the session,
    // so the controls can recognise it; the static asks for it once.
    static const UINT message = ::RegisterWindowMessage("CoRegistry::AttributeChanged");
    // The notice does not say which slot changed, so each remembered window is told to fetch its
    // value again.
    for (HWND w : m_slotWindows)
        if (w) ::PostMessage(w, message, ATTR_cvxValue, 0);
    return 0;
}

int vmErrors::_FirstChangeMapping(UINT id) {
    if (id == kReference) {
        IViewkit* control = GetControl(id);
        // PublisherOf is asked for the item only when the control exists. A control without a
        // publisher is disabled, and the id counts as handled in each case, so the base class does
        // not see it.
        IDataPublisher* publisher = control ? PublisherOf(kErrorReference) : nullptr;
        if (!publisher) {
            if (control) control->EnableWindow(FALSE);
            return 1;
        }
        control->SetDataSource(publisher, ATTR_cvxValue);
        return 1;
    }
    return vmLogPage::_FirstChangeMapping(id);
}

int vmErrors::_CleanUpNode() {
    // The handles belong to the controls of the page being taken down; once cleared, a later slot
    // change posts nothing to them.
    for (HWND& w : m_slotWindows) w = nullptr;
    return vmLogPage::_CleanUpNode();
}

int vmErrors::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    if (id == kResetButton) return ButtonAttribute(attribute, "Reset current Errors", diag::HelpIdOf(reg, kErrorReset), value);
    if (id == kReportButton) return ReportAttribute(attribute, value);
    if (id >= kSlotValue0 && id < kSlotValue0 + 3) {
        const UINT n = id - kSlotValue0;
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(3L); break;
        case ATTR_HelpString: value = TqlVariant(kSlotText[n]); break;
        case ATTR_HelpId: value = TqlVariant(diag::HelpIdOf(reg, kSlotError[n])); break;
        case ATTR_cvxValue:
            // Zero is set first, so offline or without a registry the field shows 0.
            value = TqlVariant(0L);
            if (IsOnline() == 1 && reg) reg->GetAttribute(kSlotError[n], ATTR_cvxValue, value);
            break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    if ((id >= kSlotLabel0 && id < kSlotLabel0 + 3) || id == kEmbeddedLabel) {
        // The label of the embedded module shares index 2, and with it the help id, of the third
        // slot, but has a help text of its own. Attributes other than the two below leave value
        // untouched and still count as handled.
        const UINT n = id == kEmbeddedLabel ? 2 : id - kSlotLabel0;
        if (attribute == ATTR_HelpString)
            value = TqlVariant(id == kEmbeddedLabel
                                   ? "[Menu 17.50] error code status of the embedded option module (if applicable)"
                                   : kSlotText[n]);
        else if (attribute == ATTR_HelpId)
            value = TqlVariant(diag::HelpIdOf(reg, kSlotError[n]));
        return 1;
    }
    if (id == kClearCounts || id == kReread) return 1;
    return vmLogPage::GetAttribute(id, attribute, value);
}

// Unlike GetAttribute, an unknown id is not passed to the base class but answered with 0. Writes
// to the slot fields and labels are accepted and dropped.
int vmErrors::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    if (id == kResetButton) return ResetPressed(kErrorReset);
    if (id == kReportButton) return ReportPressed();
    if (id == kReread) {
        RebuildLog(1);
        return 1;
    }
    if (id == kClearCounts) return 1;  // the device offers no command to clear the error counts
    if ((id >= kSlotValue0 && id < kSlotValue0 + 3) || (id >= kSlotLabel0 && id < kSlotLabel0 + 3) ||
        id == kEmbeddedLabel)
        return 1;
    return 0;
}

void vmErrors::_EnableOnlineControls(BOOL online) {
    EnableControl(kResetButton, online);
    EnableControl(kReference, online);
    // The reference field is hidden offline as well as disabled, while the fields below stay
    // visible in grey.
    ShowControl(kReference, online);
    // The drive's power-up and run times: each value with its units and its
    // title, so that offline none of them looks as if it still read the drive.
    for (UINT id : {40312u, 40313u, 40314u, 40315u, 40316u, 40317u, 40460u, 40461u, 40462u, 42610u, 42611u, 42612u,
                    42613u, 42614u, 42615u, 42616u, 42617u, 42618u, 42619u, 42620u, 42621u, 44363u, 44364u, 44365u,
                    kReportButton, kReread})
        EnableControl(id, online);
    // No device command clears the error counts: the button stays off.
    EnableControl(kClearCounts, FALSE);
    // Hidden whatever the online state, in addition to being disabled.
    ShowControl(kClearCounts, FALSE);
    // Type 7 shows the third slot's label, type 22 the embedded module's label in its place, and
    // type 21 hides both together with the value 44365. Other types keep the visibility they have.
    switch (RegistryType()) {
    case 7: ShowControl(44368, TRUE); ShowControl(kEmbeddedLabel, FALSE); break;
    case 21:
        ShowControl(44368, FALSE);
        ShowControl(kEmbeddedLabel, FALSE);
        ShowControl(44365, FALSE);
        break;
    case 22: ShowControl(44368, FALSE); ShowControl(kEmbeddedLabel, TRUE); break;
    default: break;
    }
    // All four labels follow the online state, including one hidden above, since enabling does not
    // show a control.
    for (UINT id : {44366u, 44367u, 44368u, kEmbeddedLabel}) EnableControl(id, online);
}

