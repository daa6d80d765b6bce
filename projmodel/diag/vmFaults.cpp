/*
 * Sets up the fault page on top of the shared log page and answers for its four buttons. The
 * constructor describes three tabs, ties three row tables to three pollers, and gives two watchers
 * callbacks that have the logs and counts read again. The drive type, asked through SecondModule,
 * picks the third tab's title and the item and texts of the clear-counts button. Button reads go
 * through GetAttribute and presses through SetAttribute; another control's read falls to the base
 * page, and its write is answered with 0.
 */
#include "projmodel/diag/vmFaults.h"

#include "corelib/IRegistry.h"
#include "projmodel/diag/PublisherRows.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/diag/LogCodes.h"
#include "projmodel/diag/LogReport.h"

namespace {

using diag::kEndRow;

constexpr RegistryIdType kFaultReset[5] = {0x5019, 0x2078, 0, 0, 0};
constexpr RegistryIdType kClearNonCritical[5] = {0x5019, 0x23CE, 0, 0, 0};
constexpr RegistryIdType kClearModuleCounts[5] = {0x5019, 0x22F3, 0, 0, 0};
constexpr RegistryIdType kClearLogItem[5] = {0x5014, 0x22F2, 0, 0, 0};
constexpr UINT kSystemMode = 15;

}  // namespace

int vmFaults::_GetFaultHelpId(int code) { return diag::ModuleCodeHelpId(code); }
int vmFaults::_GetDriveFaultHelpId(int code) { return diag::DriveFaultHelpId(code); }

// The rows are numbered 0 to 8 straight through the three tables, and the third value of each
// SetUpPollers entry (0, 5, 8) is the number of that table's first row. A row added to one table
// shifts the numbers after it, and each array needs one more place for kEndRow: five log rows take
// m_logRows[6].
vmFaults::vmFaults(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmLogPage(dialogId, node, view, resources),
      m_logRows{diag::PolledRow(0, 0, 0x83, 0x5014, 0xA4FF, 0x2090), diag::PolledRow(1, 25, 0x83, 0x5014, 0xA4FF, 0x20C6),
                diag::PolledRow(2, 0, 0x83, 0x5014, 0xA4FF, 0x2092), diag::PolledRow(3, 0, 0x83, 0x5014, 0xA4FF, 0x2093),
                diag::PolledRow(4, 25, 0x83, 0x5014, 0xA4FF, 0x22F1), kEndRow},
      m_driveRows{diag::PolledRow(5, 25, 0x03, 0x5091, 0x96FF, 0x2090), diag::PolledRow(6, 25, 0x03, 0x5091, 0x96FF, 0x2092),
                  diag::PolledRow(7, 25, 0x03, 0x5091, 0x96FF, 0x2093), kEndRow},
      m_countRows{diag::PolledRow(8, 0, 0x03, 0x5019, 0x9CFF, 0x20A2), kEndRow} {
    // The tab title is chosen once, here, while the clear-counts button asks for the drive type at
    // each use.
    const bool second = SecondModule();
    // Derived: the fault log's power-up time is the drive's minutes, headed as the drive
    // fault log heads the same item.
    m_logs.push_back({4210, 1, "Fault Log", 0x08, 44545, "FaultLog_Window",
                      {"#", "Fault Code", "Fault Sub Code", "Power Up (counts)", "Time (minutes)"},
                      {5.0f, 1.6f, 1.6f, 1.6f, 1.6f}, false, 0x5014, 0xA4FF, 0x2090,
                      {0x2090, 0x20C6, 0x2092, 0x2093}, &_GetFaultHelpId, "vmFaults-ModuleLog", true});
    m_logs.push_back({4212, 2, "Fault Counts", 0x20, 44546, "FaultCount_Window", {"#", "Fault Code", "Fault Counts"},
                      {5.0f, 2.0f, 2.5f}, true, 0x5019, 0x9C00, 0, {}, &_GetFaultHelpId, "vmFaults-Counts"});
    // This changes the entry pushed just before it, so it has to stay directly behind the counts
    // tab.
    m_logs.back().codesFrom = 0;
    m_logs.push_back({4213, 3, second ? "2nd Module Fault Log" : "Drive Fault Log", 0x10, 44548, "DriveFaultLog_Window",
                      {"#", "Fault Code", "Power Up (counts)", "Time (minutes)"}, {5.0f, 2.0f, 2.5f, 2.5f}, false,
                      0x5091, 0x96FF, 0x2090, {0x2090, 0x2092, 0x2093}, &_GetDriveFaultHelpId, "vmFaults-DriveLog"});
    // The mask holds the three tab bits 0x08, 0x10 and 0x20 as well as the three bits below them.
    m_fullMask = 0x3F;
    // The pollers stand in the order log, drive, counts, but the tabs above in the order log,
    // counts, drive, so an index into one list does not fit the other.
    m_pollers = {&m_logPoller, &m_drivePoller, &m_countPoller};
    m_watchers = {&m_moduleWatcher, &m_driveWatcher};
    m_buildReport = &diag::BuildFaultReport;
    SetAssignments("Faults", 2);

    IRegistry* reg = _GetRegistryInterface();
    SetUpPollers({{&m_logPoller, m_logRows, 0, 10}, {&m_drivePoller, m_driveRows, 5, 10},
                  {&m_countPoller, m_countRows, 8, 64}});
    m_moduleWatcher.SetRegistry(reg);
    m_driveWatcher.SetRegistry(reg);
    m_moduleWatcher.SetOwner([this] { OnModuleLogChanged(); });
    m_driveWatcher.SetOwner([this] { OnDriveLogChanged(); });
}

vmFaults::~vmFaults() {
    // The watchers let go of the registry before the page's state goes.
    m_moduleWatcher.SetOwner({});
    // Both callbacks capture this page, so both are emptied before either watcher releases the
    // registry.
    m_driveWatcher.SetOwner({});
    m_moduleWatcher.ReleaseRegistry();
    m_driveWatcher.ReleaseRegistry();
}

bool vmFaults::SecondModule() const {
    const int t = RegistryType();
    return t == 16 || t == 17 || t == 20;
}


int vmFaults::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    switch (id) {
    case kResetButton: return ButtonAttribute(attribute, "Reset current faults", 0x50000 + kResetButton, value);
    case kClearCounts: value = _GetAttribute(SecondModule() ? 41011 : 41009, attribute); return 1;
    case kClearLog: value = _GetAttribute(41045, attribute); return 1;
    case kReportButton: return ReportAttribute(attribute, value);
    default: return vmLogPage::GetAttribute(id, attribute, value);
    }
}

int vmFaults::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    switch (id) {
    case kResetButton: return ResetPressed(kFaultReset);
    case kClearCounts: return PulsePressed(id, SecondModule() ? kClearNonCritical : kClearModuleCounts, SIZE_MAX);
    case kClearLog: return PulsePressed(id, kClearLogItem, 0);
    case kReportButton: return ReportPressed();
    default: return 0;
    }
}

void vmFaults::_EnableOnlineControls(BOOL online) {
    EnableControl(kResetButton, online);
    EnableControl(41042, online);
    ShowControl(41042, online);
    for (UINT id : {40314u, 40312u, 40317u, 40315u, 40316u, 40462u, 40461u, 40460u, 41063u, 41061u, kReportButton})
        EnableControl(id, online);
    EnableControl(kClearCounts, online);
    // The log can be cleared only at System Mode, and only on a device that is online.
    const bool system = static_cast<UINT>(TqlWinRegistry().GetAppliedUserLevel("ProgLevel")) == kSystemMode;
    // At System Mode the button stays visible while offline but is greyed; at another level it is
    // hidden altogether.
    EnableControl(kClearLog, system && online);
    ShowControl(kClearLog, system);
    // Runs last, so that on a drive with a second module it hides 41063 and 41061 even though they
    // were just enabled.
    _UpdateControls();
}

int vmFaults::_UpdateControls() {
    if (SecondModule())
        for (UINT id : {41063u, 41061u, 41062u}) ShowControl(id, FALSE);
    return 1;
}

