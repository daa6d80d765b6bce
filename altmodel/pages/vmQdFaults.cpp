/*
 * Shows a drive's fault counts and fault log as two tree lists with cells bound to variables, and
 * writes the reset and clear commands to the drive. ChangeOnlineStatus switches the pollers and
 * the log subscription; a notice from that subscription marks a rebuild, which the next free timer
 * tick carries out. A clear runs in two halves, _StartClear setting the command and a second timer
 * calling _EndClear to take it back. Leaving the page and destroying it both stop polling and the
 * subscription first, then the timers, and then return a suspension still held.
 */
#include "altmodel/pages/vmQdFaults.h"

#include "altmodel/pages/QdPageTimerMap.h"
#include "corelib/IDataPublisher.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariantNumber.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/PublisherRows.h"
#include "corelib/PrivilegedKey.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr RegistryIdType kFault = 20505;
constexpr RegistryIdType kFaultInstance = 0x9CFF;
constexpr RegistryIdType kFaultLog = 20500;
constexpr RegistryIdType kLogInstance = 0xA4FF;
constexpr unsigned short kFaults = 64;
constexpr unsigned short kDefaultLogRows = 10;
// Entries count from 0, so this is the last of the kDefaultLogRows entries.
constexpr unsigned short kLastLogEntry = 9;
constexpr ULONG kWatchCookie = 4408;
// The register-mapped families.
constexpr uint32_t kQdDevices = 0x378;
// The row tables are handed to the pollers as bare pointers, so this entry with -1 in front closes
// each of them.
constexpr CalcPublisherItem kEndOfRows = {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}};

// Fault number and its help context.
constexpr std::pair<int, int> kFaultHelp[] = {
    {1, 342272},  {2, 342273},  {3, 342274},  {4, 342275},  {5, 342276},  {6, 342287},  {7, 342288},  {8, 342289},
    {9, 342290},  {10, 342291}, {11, 342292}, {12, 342293}, {13, 342294}, {14, 342295}, {15, 342296}, {16, 342297},
    {17, 342279}, {18, 342280}, {19, 342281}, {20, 342312}, {21, 342314}, {22, 342313}, {23, 342301}, {24, 342331}};

qd::PageControl FaultButton(UINT id) { return qd::PageControl{id, qd::PageControl::EnableBox}; }

}  // namespace

// The watcher is a member of the page and is not reference counted, so its subscription has to end
// before the page goes away.
HRESULT vmQdFaults::LogWatcher::QueryInterface(const GUID&, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}
// Neither the attribute nor the cookie is examined: each notice counts as a change of the log.
HRESULT vmQdFaults::LogWatcher::OnAttributeChange(AttributeIdEnum, ULONG) {
    m_page._OnFaultLogChanged();
    return S_OK;
}
HRESULT vmQdFaults::LogWatcher::OnClose(ULONG) { return S_OK; }

vmQdFaults::vmQdFaults(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources),
      m_logRows{diag::PolledRow(0, 0, kQdDevices, kFaultLog, kLogInstance, 8336),
                diag::PolledRow(1, 0, kQdDevices, kFaultLog, kLogInstance, 8338),
                diag::PolledRow(2, 0, kQdDevices, kFaultLog, kLogInstance, 8339), kEndOfRows},
      m_countRows{diag::PolledRow(3, 0, kQdDevices, kFault, kFaultInstance, 8354), kEndOfRows} {
    IRegistry* reg = _GetRegistryInterface();
    const struct {
        CalcOnlineInstances& poller;
        CalcPublisherItem* rows;
        short instances;
    } pollers[] = {{m_logPoller, m_logRows, kDefaultLogRows}, {m_countPoller, m_countRows, kFaults}};
    // The log poller covers 10 instances and the count poller 64. Nothing is polled yet; _Poll
    // turns the pollers on once the page is online and loaded.
    for (const auto& p : pollers) {
        p.poller.SetRegistry(reg);
        p.poller.SetUApp(GetpUApp());
        p.poller.SetpMyItems(p.rows, p.rows[0].index);
        p.poller.SetOverrideTableSize(p.instances);
    }
    m_timePoller.SetRegistry(reg);
}

// Each step checks its own state first, so after _CleanUpNode has run there is little left to do
// here, and without it the page is still unwound.
vmQdFaults::~vmQdFaults() {
    _Poll(false);
    _WatchLog(false);
    if (m_timerId) QdPageTimerMap::Stop(m_timerId);
    // A clear still in its pulse is finished now, so that the command and the guard value do not
    // stay set on the drive.
    if (m_clearTimer) _EndClear();
    if (m_rebuildPending.exchange(0))
        if (IRegistry* reg = _GetRegistryInterface()) reg->SuspendPolling(0, "vmQdFaults");
    _ReleaseTrees();
    // Released after the trees, whose cells were bound through it. _CleanUpNode keeps it, so a
    // page that is shown again can reuse it.
    if (m_pVariables) m_pVariables->Release();
}

// Fault 17 gives 342279; fault 0 or 25 is not in the table and gives -1.
int vmQdFaults::FaultHelpId(int fault) {
    for (const auto& [number, help] : kFaultHelp)
        if (number == fault) return help;
    return -1;
}

const std::vector<qd::PageControl>& vmQdFaults::Controls() const {
    static const std::vector<qd::PageControl> controls = {FaultButton(kResetFaults), FaultButton(kClearCounts), FaultButton(kClearLog)};
    return controls;
}

const std::vector<qd::PageTab>& vmQdFaults::Tabs() const {
    static const std::vector<qd::PageTab> tabs = {{4426, "Fault Counts"}, {4427, "Drive Fault Log"}};
    return tabs;
}

bool vmQdFaults::_VariablesReady() {
    // Fetched on first need and then kept. A failed fetch leaves the pointer null, so the next
    // call tries again.
    if (m_pVariables) return true;
    IRegistry* reg = _GetRegistryInterface();
    if (!reg || FAILED(reg->GetZentarVariables(&m_pVariables)) || !m_pVariables) m_pVariables = nullptr;
    return m_pVariables != nullptr;
}

int vmQdFaults::_FirstChangeMapping(UINT controlId) {
    if (controlId != kCountTree && controlId != kLogTree) return vmQdPage::_FirstChangeMapping(controlId);
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    SetPublisherToCUApp(control);
    ITreeList* list = qd::TreeListOf(control);
    if (!list) return 0;
    // A reference to the matching member, so one path serves both trees. When a control is mapped
    // again, the list held from before is released and replaced; _ReleaseTrees gives the last one
    // back.
    ITreeList*& mine = controlId == kCountTree ? m_pCountList : m_pLogList;
    if (mine) mine->Release();
    mine = list;
    CUApp* uapp = GetpUApp();
    if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
    if (uapp) list->SetImageList(&uapp->GetStandardImageList());
    list->SetDragType(0);
    if (controlId == kCountTree) {
        list->SetColumns({"#", "Fault Code", "Fault Counts"}, {5.0f, 2.0f, 2.5f});
        list->SetPersistence("FaultCount_Window");
        _BuildCountRows();
        list->SetOwner(_GetRegistryInterface());
        if (m_pCountRows) list->LoadTree(*m_pCountRows);
    } else {
        list->SetColumns({"#", "Fault Code", "Power Up (counts)", "Time (minutes)"}, {5.0f, 2.0f, 2.0f, 2.0f});
        list->SetPersistence("DriveFaultLog_Window");
        list->SetOwner(_GetRegistryInterface());
        _BuildLogRows();
        if (m_pLogRows) list->LoadTree(*m_pLogRows);
    }
    return 1;
}

// Faults 0 to 63 whose abbreviated name the registry holds, with their counts.
void vmQdFaults::_BuildCountRows() {
    // The count rows are built once and kept until _ReleaseTrees, unlike the log rows, which are
    // built anew on each call.
    if (m_pCountRows || !_VariablesReady()) return;
    IRegistry* reg = _GetRegistryInterface();
    for (unsigned short n = 0; n < kFaults; ++n) {
        TqlVariant name;
        // A fault without a name is skipped, so the first column shows the fault number and not
        // the row's position: with names for 1 and 3 only, the rows read 1 and 3.
        if (qd::GetInstanceAttribute(reg, {kFault, kFaultInstance, 0}, n, ATTR_cvxAbbrevName, name) != S_OK) continue;
        auto* row = new qd::TreeRow;
        row->Add(TqlRes<std::string>(std::to_string(n)));
        row->Add(TqlRes<std::string>(name.GetText()));
        // The count cell starts empty but has to exist before BindCell can address column 2.
        row->Add(TqlRes<std::string>(std::string()));
        const auto help = static_cast<DWORD>(FaultHelpId(n));
        row->ElementAt(0).SetAttribute(qd::kCellHelpKey, help);
        row->ElementAt(1).SetAttribute(qd::kCellHelpKey, help);
        RegistryIdType counts[5] = {};
        if (qd::ConvertedAddress(reg, {kFault, kFaultInstance, 8354}, n, counts))
            qd::BindCell(*row, 2, m_pVariables, counts, {ATTR_korValue, 1, 0, qd::kEditBox});
        qd::AppendRow(m_pCountRows, row);
    }
}

// One row per entry of the drive's fault log: its fault, power-up count and time.
void vmQdFaults::_BuildLogRows() {
    // The old rows go first, so a rebuild starts from an empty chain instead of appending to the
    // previous entries.
    if (m_pLogRows) {
        m_pLogRows->DeleteMeAndMySiblings();
        m_pLogRows = nullptr;
    }
    if (!_VariablesReady()) return;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType sizeAt[5] = {kFaultLog, 8213, 0, 0, 0};
    TqlVariant size;
    // If the size cannot be read, ten rows are assumed. The loop stops after entry 255, so a size
    // of 300 gives 256 rows, and a size of 0 gives none.
    const long rows = reg->GetAttribute(sizeAt, ATTR_cvxValue, size) == S_OK ? tqlv::ToLong(size, kDefaultLogRows) : kDefaultLogRows;
    for (long k = 0; k < rows && k <= 0xFF; ++k) {
        const auto n = static_cast<unsigned short>(k);
        RegistryIdType entry[5] = {};
        if (!qd::ConvertedAddress(reg, {kFaultLog, kLogInstance, 0}, n, entry)) continue;
        auto* row = new qd::TreeRow;
        row->Add(TqlRes<std::string>(std::to_string(n)));
        for (int c = 0; c < 3; ++c) row->Add(TqlRes<std::string>(std::string()));
        // Stays 0 when the entry's fault cannot be read; a fault that is read but has no help
        // gives -1.
        int faultHelp = 0;
        RegistryIdType type[5] = {};
        int handle = 0;
        TqlVariant fault;
        // The address yields a handle and the handle yields the value, so each step depends on the
        // one before it.
        if (qd::ConvertedAddress(reg, {kFaultLog, kLogInstance, 8336}, n, type) &&
            SUCCEEDED(m_pVariables->GetVarHandle(type, handle)) &&
            SUCCEEDED(m_pVariables->GetVarHandleAttribute(handle, ATTR_korValue, fault)))
            faultHelp = FaultHelpId(static_cast<int>(tqlv::ToLong(fault, 0)));
        row->ElementAt(0).SetAttribute(qd::kCellHelpKey, static_cast<DWORD>(faultHelp));
        int column = 1;
        // The column advances even when an address cannot be converted, so 8339 lands in column 3
        // whether or not 8338 was bound in column 2.
        for (RegistryIdType item : {RegistryIdType{8336}, RegistryIdType{8338}, RegistryIdType{8339}}) {
            RegistryIdType at[5] = {};
            if (qd::ConvertedAddress(reg, {kFaultLog, kLogInstance, item}, n, at))
                qd::BindCell(*row, column, m_pVariables, at, {ATTR_korValue, 1, 0, qd::kEditBox});
            ++column;
        }
        row->ElementAt(1).SetAttribute(qd::kCellHelpKey, static_cast<DWORD>(faultHelp));
        qd::AppendRow(m_pLogRows, row);
    }
}

int vmQdFaults::DialogLoaded(UINT dialogId) {
    // Only the page's own dialog starts the timer, and only when none runs, so the loading of
    // another dialog or a second load adds no timer.
    if (dialogId == m_uiDialog && !m_timerId) m_timerId = QdPageTimerMap::Start(this, [this] { _OnTimer(); });
    vmQdPage::DialogLoaded(dialogId);
    return 1;
}

void vmQdFaults::_Poll(bool on) {
    // The pollers are touched only when the state changes, so repeated calls with the same value
    // do nothing.
    if (on == m_polling) return;
    m_polling = on;
    m_logPoller.SetPollingEnable(on ? TRUE : FALSE);
    m_countPoller.SetPollingEnable(on ? TRUE : FALSE);
    m_timePoller.SetPollingEnable(on ? 1 : 0);
}

void vmQdFaults::_WatchLog(bool on) {
    // An existing subscription is dropped first in either case, so switching on twice still leaves
    // a single one.
    if (m_pWatched) {
        m_pWatched->Unsubscribe(&m_watcher, ATTR_cvxValue);
        m_pWatched = nullptr;
    }
    if (!on) return;
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    IDataPublisher* publisher = nullptr;
    if (!qd::ConvertedAddress(reg, {kFaultLog, kLogInstance, 8339}, kLastLogEntry, at) ||
        FAILED(reg->GetPublisher(at, publisher)) || !publisher)
        return;
    // The publisher is remembered only if subscribing succeeded, so Unsubscribe is called only for
    // a subscription that exists.
    if (SUCCEEDED(publisher->Subscribe(&m_watcher, ATTR_cvxValue, 1, kWatchCookie))) m_pWatched = publisher;
}

void vmQdFaults::_OnFaultLogChanged() {
    // Without a page timer no tick would come to give polling back, so no suspension is taken.
    if (!m_timerId || m_busy.load()) return;
    // If two notices arrive before a tick, the first moves the mark from 0 to 1 and suspends
    // polling; the second finds 1 and returns, so one resume is enough.
    int idle = 0;
    // Only the notice that sets the mark holds a suspension of polling.
    if (!m_rebuildPending.compare_exchange_strong(idle, 1)) return;
    if (IRegistry* reg = _GetRegistryInterface()) reg->SuspendPolling(1, "vmQdFaults");
}

void vmQdFaults::_OnTimer() {
    // m_busy is claimed only when a rebuild is pending. A tick that arrives while another is still
    // at work finds it at 1 and leaves.
    if (!m_rebuildPending.load() || m_busy.exchange(1)) return;
    IRegistry* reg = _GetRegistryInterface();
    // On a result of 1 the mark and the suspension both stay in place, and only m_busy is given
    // back.
    if (reg && reg->WaitForPollToFinish(10) == 1) {
        m_busy = 0;  // the poll cycle goes on: the next tick tries again
        return;
    }
    _BuildLogRows();
    if (m_pLogList && m_pLogRows) m_pLogList->LoadTree(*m_pLogRows);
    // The mark goes before polling comes back: a notice from the next poll
    // cycle sets it again and is not lost.
    m_rebuildPending = 0;
    if (reg) reg->SuspendPolling(0, "vmQdFaults");
    m_busy = 0;
}

int vmQdFaults::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    switch (controlId) {
    case kResetFaults:
        // The reset button's help id comes from the registry, with 0 if it cannot be read; its
        // other attributes are answered by AnswerButton. The two clear buttons below borrow the
        // attributes of controls 47261 and 47295.
        if (attribute == ATTR_HelpId) {
            RegistryIdType at[5] = {kFault, 8312, 0, 0, 0};
            TqlVariant help;
            IRegistry* reg = _GetRegistryInterface();
            value = reg && reg->GetAttribute(at, ATTR_HelpId, help) == S_OK ? help : TqlVariant(0);
        } else {
            qd::AnswerButton(controlId, "Reset current faults", attribute, value);
        }
        return 1;
    case kClearCounts: value = _GetAttribute(47261, attribute); return 1;
    case kClearLog: value = _GetAttribute(47295, attribute); return 1;
    default: return 0;
    }
}

// A write to one of the buttons counts as a press, whatever the attribute or value.
int vmQdFaults::SetAttribute(UINT controlId, AttributeIdEnum, TqlVariant&) {
    switch (controlId) {
    case kResetFaults: _ResetFaults(); return 1;
    case kClearCounts: _StartClear(kClearCounts, kFault, 8947, "clear the fault counts"); return 1;
    case kClearLog: _StartClear(kClearLog, kFaultLog, 8946, "clear the fault log"); return 1;
    default: return 0;
    }
}

bool vmQdFaults::_Write(RegistryIdType object, RegistryIdType parameter, long value) {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {object, parameter, 0, 0, 0};
    TqlVariant v(value);
    // Only S_OK counts as written; without a registry the result is false, which callers report as
    // a communication failure.
    return reg && reg->WriteDirect(at, v, 1) == S_OK;
}

namespace {
void TellFaultWriteFailure(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "Communications error, failed to %s", what);
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
}
}  // namespace

BOOL vmQdFaults::_ClearAllowed(UINT button) const {
    // Offline there is nothing on a drive to clear; the log is cleared at
    // the system level only, as on the module family's Faults page.
    const bool system = TqlWinRegistry().GetAppliedUserLevel("ProgLevel") == USER_LEVEL_SYSTEM;
    // For an online user at another level this gives TRUE for kClearCounts and FALSE for
    // kClearLog.
    return IsOnline() && (button != kClearLog || system) ? TRUE : FALSE;
}

void vmQdFaults::_ResetFaults() {
    // The button stays disabled until the write is done and a failure has been told, so it cannot
    // be pressed again meanwhile.
    EnableControl(kResetFaults, FALSE);
    if (!_Write(kFault, 8312, 1)) TellFaultWriteFailure("reset the drive faults");
    EnableControl(kResetFaults, IsOnline() ? TRUE : FALSE);
}

// The guard value goes first; the command is set, and taken back with the
// guard by _EndClear once the drive had kPulseMs to act on it.
void vmQdFaults::_StartClear(UINT button, RegistryIdType object, RegistryIdType parameter, const char* what) {
    if (m_clearTimer) return;  // one clear at a time
    EnableControl(button, FALSE);
    if (!_Write(PrivilegedKey::kObject, PrivilegedKey::kParameter, PrivilegedKey::Value())) {
        TellFaultWriteFailure(what);
        EnableControl(button, _ClearAllowed(button));
        return;
    }
    if (!_Write(object, parameter, 1)) {
        TellFaultWriteFailure(what);
        // No timer has been started on this path, so _EndClear will not run and the guard value
        // has to be taken back here.
        _Write(PrivilegedKey::kObject, PrivilegedKey::kParameter, 0);
        EnableControl(button, _ClearAllowed(button));
        return;
    }
    // _EndClear works from these members. Only the pointer to the text is kept, so what must
    // outlive the pulse, as the string literals passed by SetAttribute do.
    m_clearButton = button;
    m_clearObject = object;
    m_clearParameter = parameter;
    m_clearWhat = what;
    m_clearTimer = QdPageTimerMap::Start(this, [this] { _EndClear(); }, kPulseMs);
}

void vmQdFaults::_EndClear() {
    if (!m_clearTimer) return;
    // The timer is stopped and its id zeroed before the writes and a possible message box, so a
    // further call returns at the test above and the command is taken back once.
    QdPageTimerMap::Stop(m_clearTimer);
    m_clearTimer = 0;
    // The command is taken back before the guard, the reverse of the order in _StartClear. Both
    // writes are tried even if the first one fails.
    const bool cleared = _Write(m_clearObject, m_clearParameter, 0);
    const bool keyBack = _Write(PrivilegedKey::kObject, PrivilegedKey::kParameter, 0);
    if (!cleared || !keyBack) TellFaultWriteFailure(m_clearWhat);
    // Asked afresh, since the page may have gone offline during the pulse; the button then stays
    // disabled.
    EnableControl(m_clearButton, _ClearAllowed(m_clearButton));
    m_clearButton = 0;
}

int vmQdFaults::ChangeOnlineStatus(UINT status) {
    const bool online = status == 1;
    // Being online is not enough: before the dialog is loaded, both the pollers and the
    // subscription stay off.
    _Poll(online && m_bDialogLoaded);
    _WatchLog(online && m_bDialogLoaded);
    if (online && m_bDialogLoaded) _OnFaultLogChanged();  // the log is read at the next tick
    if (!GetControl(kTabControl)) return 0;
    if (ITab* tab = Tab()) {
        for (UINT page : {0u, 1u}) {
            tab->EnableLogicalPage(page, online);
            tab->ShowLogicalPage(page, online);
        }
        tab->Release();
    }
    EnableControl(kResetFaults, online ? TRUE : FALSE);
    EnableControl(47292, online ? TRUE : FALSE);
    ShowControl(47292, online ? TRUE : FALSE);
    for (UINT id : {47149u, 47147u, 47148u, 47157u, 47155u, 47156u, 47143u, 47141u}) EnableControl(id, online ? TRUE : FALSE);
    // A clear that runs brings its button back when its pulse ends.
    for (UINT id : {kClearCounts, kClearLog}) EnableControl(id, m_clearButton != id ? _ClearAllowed(id) : FALSE);
    ShowControl(kClearLog, TqlWinRegistry().GetAppliedUserLevel("ProgLevel") == USER_LEVEL_SYSTEM ? TRUE : FALSE);
    return 1;
}

int vmQdFaults::_UpdateControls() {
    RegistryIdType at[5] = {kFault, 9264, 0, 0, 0};
    // These two controls are shown only when the registry holds the address for this drive.
    const BOOL has = DoesAddressExist(at) ? TRUE : FALSE;
    for (UINT id : {47263u, 47264u}) {
        ShowControl(id, has);
        EnableControl(id, has);
    }
    return 0;
}

int vmQdFaults::SetSize(UINT dialogId, RECT& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) return SizeTabAboveButtons(rect);
    // Each tab dialog sizes its own tree, leaving 40 units free below it: a view 300 high gives a
    // tree 260 high. Another dialog has no tree here and is just answered with 1.
    const UINT tree = dialogId == 4426 ? kCountTree : dialogId == 4427 ? kLogTree : 0;
    if (IViewkit* control = tree ? GetControl(tree) : nullptr)
        control->SetSize(static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top - 40));
    return 1;
}

// The tab control takes the view's width and reaches down to the view's
// bottom, but it ends above the fault buttons that sit below its top, so
// the lists never cover them.
int vmQdFaults::SizeTabAboveButtons(RECT& rect) {
    IViewkit* tab = GetControl(kTabControl);
    if (!tab) return 0;
    RECT r{};
    if (FAILED(tab->GetWindowRect(&r))) return 1;
    // With a view bottom of 500, a tab top of 60 and the highest button below it at 440, bottom
    // goes from 495 to 435 and the tab becomes 375 high. Buttons at or above the tab's top are
    // ignored, and the height never falls below 1.
    LONG bottom = rect.bottom - 5;
    for (UINT id : {kResetFaults, kClearCounts, kClearLog}) {
        RECT b{};
        IViewkit* button = GetControl(id);
        if (button && SUCCEEDED(button->GetWindowRect(&b)) && b.top > r.top) bottom = std::min(bottom, b.top - 5);
    }
    tab->SetSize(static_cast<int>(rect.right - r.left - 5), static_cast<int>(std::max<LONG>(bottom - r.top, 1)));
    return 1;
}

// The lists are released before the rows they were loaded from. The pointers are nulled, so a
// second call finds nothing to release.
int vmQdFaults::_ReleaseTrees() {
    for (ITreeList** list : {&m_pCountList, &m_pLogList})
        if (*list) {
            (*list)->Release();
            *list = nullptr;
        }
    for (qd::TreeRow** rows : {&m_pCountRows, &m_pLogRows})
        if (*rows) {
            (*rows)->DeleteMeAndMySiblings();
            *rows = nullptr;
        }
    return 1;
}

int vmQdFaults::_CleanUpNode() {
    _Poll(false);
    _WatchLog(false);
    if (m_timerId) QdPageTimerMap::Stop(m_timerId);
    // With the id at 0, a late notice is dropped by _OnFaultLogChanged, and the next DialogLoaded
    // can start a new timer.
    m_timerId = 0;
    if (m_clearTimer) _EndClear();
    // A rebuild still pending gives its suspension of polling back.
    if (m_rebuildPending.exchange(0))
        if (IRegistry* reg = _GetRegistryInterface()) reg->SuspendPolling(0, "vmQdFaults");
    // Cleared so that the ticks of a page shown again are not turned away.
    m_busy = 0;
    // The lists drop their data while the rows still exist; _ReleaseTrees then deletes the rows.
    if (m_pCountList) m_pCountList->RemoveAllData();
    if (m_pLogList) m_pLogList->RemoveAllData();
    _ReleaseTrees();
    return vmQdPage::_CleanUpNode();
}
