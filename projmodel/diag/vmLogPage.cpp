/*
 * Shows a drive's logs as lists in tabs, next to optional wiring lists. Loading dialogs set bits
 * in a mask; once it is full, the page takes the online state and starts a one-second timer. A
 * changed log has its polling suspended and is marked pending, and a later tick rebuilds its rows
 * and lets the polling go on. Online, a rebuild first creates project instances for the entries
 * the drive holds, because rows bind to registry variables. The pending flags are guarded by
 * m_flagLock, and _CleanUpNode undoes what loading set up.
 */
#include "projmodel/diag/vmLogPage.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/LockedBoxes.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/diag/LogReport.h"
#include "projmodel/diag/VariantNumber.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/tagTreeControl.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

constexpr RegistryIdType kLogPageTableSize = 0x2015;
constexpr RegistryIdType kValidEntry = 0x22F1;
// The count item of each instance of a count list, and the instances it has.
constexpr RegistryIdType kCountsItem = 0x20A2;
// Bounds both the count rows and the codes taken from the drive: code 63 gets a count, code 64 is
// dropped.
constexpr unsigned short kCountInstances = 64;
// Attribute keys of a row's cells: the help topic id under this one, the registered variable
// binding under the next.
constexpr DWORD kLogPageKeyHelp = 16;
constexpr DWORD kLogPageKeyBinding = 18;
constexpr int kPulseMs = 2000;

// A non-null result carries a reference that the caller has to release or keep; a missing control
// gives null, the same as an unsupported interface.
template <typename I>
I* Query(IViewkit* control, const GUID& iid) {
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(iid, &found)) || !found) return nullptr;
    return static_cast<I*>(found);
}

}  // namespace

vmLogPage::vmLogPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources), m_pulseContext(std::make_unique<QObject>()) {}

vmLogPage::~vmLogPage() {
    {
        // LogChanged tests this flag under the same lock, so once it is cleared no further
        // suspension of polling can begin.
        std::lock_guard<std::mutex> g(m_flagLock);
        m_loaded = false;
    }
    StopTimer();
    // Destroying the context object cancels a pulse that is still waiting; its callback holds a
    // pointer to this page.
    m_pulseContext.reset();
    ReleaseLists();
    for (LogList& log : m_logs)
        if (log.rows) {
            log.rows->DeleteMeAndMySiblings();
            log.rows = nullptr;
        }
    if (m_vars) m_vars->Release();
}

int vmLogPage::RegistryType() const {
    // The result 0 stands for "no registry, or its type could not be read".
    RegTypeEnum type{};
    IRegistry* reg = Registry();
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

void vmLogPage::SetUpPollers(std::initializer_list<PollerSetup> pollers) {
    // This prepares the pollers without starting them; ChangeOnlineStatus switches the polling on.
    IRegistry* reg = _GetRegistryInterface();
    CUApp* uapp = GetpUApp();
    for (const PollerSetup& p : pollers) {
        p.poller->SetRegistry(reg);
        p.poller->SetUApp(uapp);
        p.poller->SetpMyItems(p.table, p.base);
        p.poller->SetOverrideTableSize(p.tableSize);
    }
}

int vmLogPage::ShowsAssignments() const {
    CUApp* uapp = GetpUApp();
    return uapp && uapp->GetShowAssignments() ? 1 : 0;
}

namespace {
AssignmentsCalcObject* AssignmentsOf(CUApp* uapp) {
    IUAppWiring* wiring = uapp ? uapp->GetWiring() : nullptr;
    return wiring ? wiring->GetAssignmentsCalcObject() : nullptr;
}
}  // namespace

int vmLogPage::IsOnline() const {
    CUApp* uapp = GetpUApp();
    // A status other than 1 counts as offline, whatever else it may tell.
    return uapp && uapp->GetOnlineStatus() == 1 ? 1 : 0;
}

// ---- controls ----

int vmLogPage::_FirstChangeMapping(UINT controlId) {
    // Sets up one control, chosen by its id. A missing or unknown control gives 0, and so does a
    // list that refuses the resource module; a list without the tree-list interface still gives 1.
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    if (controlId == kTab) {
        if (auto* tab = Query<ITab>(control, IID_ITab)) {
            if (uapp) tab->SetContainer(uapp);
            // "Assignments" goes in ahead of the logs, which follow in the order of m_logs.
            // ChangeOnlineStatus addresses the log tabs by position from FirstLogTab() on, so the
            // two have to agree.
            if (ShowsAssignments()) tab->LoadDialog(kAssignmentsDialog, "Assignments", 0);
            for (const LogList& log : m_logs) tab->LoadDialog(log.dialog, log.caption, log.context);
            tab->Release();
        }
        return 1;
    }
    if (controlId == kSplitter) {
        auto* splitter = Query<ISplitter>(control, IID_ISplitter);
        if (!splitter) return 0;
        if (uapp) splitter->SetContainer(uapp);
        splitter->CreateLeftPane(kDestinationPane);
        splitter->CreateRightPane(kSourcePane);
        splitter->SetPersistence(m_assignPrefix + "_Assignments_Splitter");
        splitter->Release();
        return 1;
    }
    if (controlId == kDestinationList || controlId == kSourceList) return SetUpWiringList(control, controlId);
    // The page's own buttons (reset, clear the counts, clear the log, the
    // report) are answered by the page: a press reaches it as a write of
    // their value through the project's page publisher.
    if (controlId == kResetButton || controlId == kClearCounts || controlId == kLogButton ||
        controlId == kReportButton)
        return SetPublisherToCUApp(control, ATTR_cvxValue);
    for (size_t i = 0; i < m_logs.size(); ++i) {
        LogList& log = m_logs[i];
        if (log.control != controlId) continue;
        SetPublisherToCUApp(control);
        auto* list = Query<ITreeList>(control, IID_ITreeList);
        if (!list) return 1;
        // The new reference is kept in the log until ReleaseLists; a control that is mapped a
        // second time gives up the earlier one here.
        if (log.list) log.list->Release();
        log.list = list;
        if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
        if (uapp) list->SetImageList(&uapp->GetStandardImageList());
        list->SetColumns(log.headings, log.widths);
        list->SetDragType(0);
        list->SetPersistence(log.persistence);
        list->SetOwner(Registry());
        // Fills the list at once; later refreshes come from Tick or from the end of a pulse.
        RebuildLog(i);
        return 1;
    }
    return 0;
}

int vmLogPage::SetUpWiringList(IViewkit* control, UINT controlId) {
    const bool destination = controlId == kDestinationList;
    SetPublisherToCUApp(control);
    auto* list = Query<ITreeList>(control, IID_ITreeList);
    if (!list) return 1;
    // The member owns this reference. DialogLoaded later hands both lists to the assignments
    // object, so they have to be set up before the last dialog reports in.
    ITreeList*& kept = destination ? m_destinations : m_sources;
    if (kept) kept->Release();
    kept = list;
    CUApp* uapp = GetpUApp();
    if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
    if (uapp) list->SetImageList(&uapp->GetStandardImageList());
    list->SetDragType(0);
    list->SetColumns(destination ? std::vector<std::string>{"Destination", "Set From", "Polarity"}
                                 : std::vector<std::string>{"Source", "Assigned to", "Polarity"});
    list->SetPersistence(m_assignPrefix + (destination ? "_Destination_Window" : "_Source_Window"));
    // The page's own branch of the wiring's destination (output-event) or
    // source (input-event) tree.
    auto* wiring = dynamic_cast<ZentarWireing*>(uapp ? uapp->GetWiring() : nullptr);
    WireNode* tree = wiring ? (destination ? wiring->GetOutputEvents() : wiring->GetInputEvents()) : nullptr;
    WireNode* branch = tree ? tree->FindByNodeType(m_wiringBranch, 1) : nullptr;
    // Loading starts at the branch's first child, not at the branch itself. Without wiring, a tree
    // or a matching branch, the list is set up but nothing is loaded into it.
    if (WireNode* first = branch ? branch->FirstChild() : nullptr) list->LoadTree(*first);
    return 1;
}

int vmLogPage::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    // Without the "Assignments" tab its three dialogs count as loaded.
    if (!ShowsAssignments()) m_mask |= 0x07;
    // The order in which dialogs arrive does not matter, as each just adds its bit. The three
    // wiring dialogs together give 0x07, so the logs' own bits have to lie outside that value.
    if (dialogId == kDestinationPane) m_mask |= 0x01;
    if (dialogId == kSourcePane) m_mask |= 0x02;
    if (dialogId == kAssignmentsDialog) m_mask |= 0x04;
    for (const LogList& log : m_logs)
        if (log.dialog == dialogId) m_mask |= log.maskBit;
    if (dialogId == m_uiDialog) {
        // From here on LogChanged accepts changes, even while other dialogs are still to come.
        std::lock_guard<std::mutex> g(m_flagLock);
        m_loaded = true;
    }
    // The running timer marks this step as done, so a dialog that reports again does not connect
    // the lists a second time. _CleanUpNode stops the timer and clears the mask, which makes the
    // step possible again.
    if (m_mask == m_fullMask && !IsTimerRunning()) {
        // Every dialog is in: the wiring lists show their points' states,
        // and the logs follow the online state.
        if (ShowsAssignments())
            if (AssignmentsCalcObject* assignments = AssignmentsOf(GetpUApp()))
                assignments->Connect(m_sources, m_destinations);
        ChangeOnlineStatus(IsOnline());
        StartTimer();
    }
    // Done after every dialog, since controls that have just arrived have not been given the
    // online state yet.
    _EnableOnlineControls(IsOnline());
    return 1;
}

int vmLogPage::SetSize(UINT dialogId, RECT& area) {
    // An area without width or height, or a dialog not loaded yet, is refused before a control is
    // touched.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) return LayOutOwnDialog(area);
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    const std::pair<UINT, UINT> filled[] = {
        {kAssignmentsDialog, kSplitter}, {kDestinationPane, kDestinationList}, {kSourcePane, kSourceList}};
    for (const auto& [dialog, control] : filled)
        if (dialog == dialogId)
            if (IViewkit* c = GetControl(control)) c->SetWindowPos(0, 0, width, height);
    for (const LogList& log : m_logs)
        if (log.dialog == dialogId)
            if (IViewkit* list = GetControl(log.control))
                list->SetWindowPos(0, 40, area.right - area.left, area.bottom - area.top - 40);
    return 1;
}

// The tab control fills the page; the page's buttons that sit below its top
// move to the page's foot and the tab control ends above them, so that no
// button covers a log. Rectangles are in screen coordinates, as the area.
int vmLogPage::LayOutOwnDialog(RECT& area) {
    const int stretched = BaseViewManager::SetSize(m_uiDialog, area);
    IViewkit* tab = GetControl(kTab);
    RECT t{};
    if (!tab || FAILED(tab->GetWindowRect(&t))) return stretched;
    std::vector<std::pair<IViewkit*, RECT>> below;
    LONG top = 0, bottom = 0;
    // Collects the buttons that start below the tab control's top, along with the span from the
    // highest top to the lowest bottom. Buttons level with or above the tab's top keep their
    // place.
    for (UINT id : {kResetButton, kClearCounts, kLogButton, kReportButton}) {
        IViewkit* button = GetControl(id);
        RECT r{};
        if (!button || FAILED(button->GetWindowRect(&r)) || r.top <= t.top) continue;
        top = below.empty() ? r.top : std::min(top, r.top);
        bottom = below.empty() ? r.bottom : std::max(bottom, r.bottom);
        below.emplace_back(button, r);
    }
    if (below.empty()) return stretched;
    // With an area bottom of 700, a tab top of 100 and buttons from 620 to 650, the new top is 700
    // - 5 - 30 = 665. The buttons move down by 45 and the tab control becomes 665 - 5 - 100 = 560
    // high.
    const LONG newTop = area.bottom - 5 - (bottom - top);
    // In a window this low the tab control would have no height left, so the stretched layout
    // stays.
    if (newTop - 5 <= t.top) return stretched;
    // One common offset keeps the buttons' arrangement among themselves. Subtracting the area's
    // origin turns the screen coordinates into the page's own.
    for (const auto& [button, r] : below)
        button->SetWindowPos(r.left - area.left, r.top + (newTop - top) - area.top, r.right - r.left, r.bottom - r.top);
    tab->SetSize(t.right - t.left, newTop - 5 - t.top);
    return 1;
}

int vmLogPage::ChangeOnlineStatus(UINT status) {
    // Going online is told by the registry to its subscribers while it holds
    // its lock (a download or a reconnection sets the online flag): reading
    // the drive's logs waits on the registry thread, which needs that lock,
    // so the page takes the state once the lock is let go. The page's timer
    // carries the call and takes it along if the page goes first; without it
    // the page is not in yet and takes the state when it is.
    if (status == 1 && lockedboxes::HeldByThisThread() > 0) {
        // The state is asked for again when the call runs, because the drive may have gone offline
        // in the meantime.
        if (m_timer) QTimer::singleShot(0, m_timer.get(), [this] { ChangeOnlineStatus(IsOnline() == 1 ? 1 : 0); });
        return 1;
    }
    const BOOL enable = status == 1 ? TRUE : FALSE;
    // Missing entries are created before the pollers are enabled. Where RebuildLog adds some
    // later, it has to restart the pollers through TakeInNewEntries.
    if (enable)
        for (LogList& log : m_logs) HoldDriveEntries(log);
    else
        for (LogList& log : m_logs) log.driveSize = -1;
    for (CalcOnlineInstances* p : Pollers()) p->SetPollingEnable(enable);
    SetExtraPolling(enable);
    for (CalcLogUpdateBase* w : Watchers())
        if (enable) w->Invoke();
        else w->LetGo();
    if (ShowsAssignments())
        if (AssignmentsCalcObject* assignments = AssignmentsOf(GetpUApp())) assignments->SetOnlineStatus(enable);
    auto* tab = Query<ITab>(GetControl(kTab), IID_ITab);
    if (!tab) return 0;
    // The first OnlineTabs() log tabs exist for the user just while online: going offline both
    // disables and hides them.
    for (size_t p = 0; p < OnlineTabs(); ++p) {
        const auto page = static_cast<WORD>(FirstLogTab() + p);
        tab->EnableLogicalPage(page, enable);
        tab->ShowLogicalPage(page, enable);
    }
    tab->Release();
    _EnableOnlineControls(enable);
    return 1;
}

int vmLogPage::_CleanUpNode() {
    StopTimer();
    IRegistry* reg = Registry();
    {
        std::lock_guard<std::mutex> g(m_flagLock);
        m_loaded = false;
        // A pending log stands for one suspension of polling that is still open. It is ended here
        // because the timer is gone and no tick will do it; the lock keeps LogChanged from opening
        // another in between.
        for (LogList& log : m_logs) {
            if (log.pending && reg && log.tag) reg->SuspendPolling(0, log.tag);
            log.pending = false;
            log.again = false;
        }
    }
    m_ticking = false;
    for (CalcOnlineInstances* p : Pollers()) p->SetPollingEnable(FALSE);
    for (CalcLogUpdateBase* w : Watchers()) w->LetGo();
    SetExtraPolling(FALSE);
    // The assignments object was given the two wiring lists, so it is disconnected before
    // ReleaseLists lets go of them.
    if (ShowsAssignments())
        if (AssignmentsCalcObject* assignments = AssignmentsOf(GetpUApp())) assignments->Disconnect();
    m_bDialogLoaded = 0;
    ReleaseLists();
    for (LogList& log : m_logs)
        if (log.rows) {
            log.rows->DeleteMeAndMySiblings();
            log.rows = nullptr;
        }
    // A page that is loaded again has to gather the bits of its dialogs from the start.
    m_mask = 0;
    return 1;
}

void vmLogPage::ReleaseLists() {
    // The pointers are set to null after the release, so the destructor can call this again after
    // _CleanUpNode without a second release.
    for (ITreeList** wiring : {&m_destinations, &m_sources})
        if (*wiring) {
            (*wiring)->Release();
            *wiring = nullptr;
        }
    for (LogList& log : m_logs)
        if (log.list) {
            log.list->Release();
            log.list = nullptr;
        }
}

// ---- re-reading ----

void vmLogPage::LogChanged(size_t i) {
    if (i >= m_logs.size()) return;
    std::lock_guard<std::mutex> g(m_flagLock);
    LogList& log = m_logs[i];
    if (!m_loaded || !log.tag) return;
    // One suspension per log is enough. A further change while the log waits or is being read is
    // just noted, and Tick turns the note into another reading.
    if (log.pending) {
        log.again = true;
        return;
    }
    IRegistry* reg = Registry();
    if (!reg) return;
    // The log's polling stays suspended until Tick has rebuilt the rows; the rows themselves are
    // not touched here.
    reg->SuspendPolling(1, log.tag);
    log.pending = true;
}

bool vmLogPage::IsPending(size_t i) {
    // Takes m_flagLock, which is not recursive, so callers must not hold it already.
    std::lock_guard<std::mutex> g(m_flagLock);
    return i < m_logs.size() && m_logs[i].pending;
}

void vmLogPage::Tick() {
    // Keeps a tick from starting inside another one, should a rebuild let timer events through.
    if (m_ticking) return;
    bool any = false;
    {
        std::lock_guard<std::mutex> g(m_flagLock);
        for (const LogList& log : m_logs) any = any || log.pending;
    }
    IRegistry* reg = Registry();
    if (!any || !reg) return;
    m_ticking = true;
    // S_FALSE leaves the logs pending, and the next tick tries again a second later.
    if (reg->WaitForPollToFinish(10) != S_FALSE) {
        for (size_t i = 0; i < m_logs.size(); ++i) {
            if (!IsPending(i)) continue;
            // The rebuild runs without m_flagLock, so LogChanged can set "again" meanwhile without
            // waiting for the drive. That is also why the pending flag is tested once more
            // afterwards.
            RebuildLog(i);
            std::lock_guard<std::mutex> g(m_flagLock);
            LogList& log = m_logs[i];
            if (!log.pending) continue;  // the page was left meanwhile
            // Ends the suspension that LogChanged began. When "again" is set, a new one is opened
            // under the same lock, and the next tick reads the log once more.
            reg->SuspendPolling(0, log.tag);
            log.pending = false;
            if (log.again && m_loaded) {
                // A change came while the log was read: read once more.
                log.again = false;
                reg->SuspendPolling(1, log.tag);
                log.pending = true;
            }
        }
    }
    m_ticking = false;
}

void vmLogPage::StartTimer() {
    // The timer's existence is itself the state that IsTimerRunning reports, so a second start
    // must not replace it.
    if (m_timer) return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(1000);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Tick(); });
    m_timer->start();
}

void vmLogPage::StopTimer() { m_timer.reset(); }

bool vmLogPage::IsTimerRunning() const { return m_timer != nullptr; }

// ---- rows ----

int vmLogPage::RebuildLog(size_t i) {
    LogList& log = m_logs[i];
    // A new entry of the drive's log is one the project did not hold yet.
    if (HoldDriveEntries(log)) TakeInNewEntries();
    if (log.rows) {
        // The list was loaded from these rows, so it is emptied before they are deleted.
        if (log.list) log.list->RemoveAllData();
        log.rows->DeleteMeAndMySiblings();
        log.rows = nullptr;
    }
    log.rows = BuildRows(log);
    if (log.list) {
        if (log.rows) log.list->LoadTree(*log.rows);
        else log.list->RemoveAllData();
    }
    // Tells whether there are rows: an empty log gives 0, just as one that could not be read.
    return log.rows ? 1 : 0;
}

bool vmLogPage::HoldDriveCounts(LogList& log) {
    IRegistry* reg = Registry();
    // A codesFrom outside m_logs means that there is no log to take codes from, and no counts are
    // created.
    if (!reg || IsOnline() != 1 || log.codesFrom >= m_logs.size()) return false;
    // The drive counts each fault (error) it logs, and a project that did
    // not come from it lacks those counts: the count of each code its log
    // holds is held, with the drive's count in it before its row is shown.
    LogList& source = m_logs[log.codesFrom];
    // The source has to be a log of entries, since HoldDriveEntries sends a count list back to
    // this method. Its entries are created first so that the loop below can address them.
    bool added = HoldDriveEntries(source);
    // A set, because a fault logged several times needs its count just once.
    std::set<long> codes;
    for (unsigned short n = 0; n < 0x100; ++n) {
        const RegistryIdType templ[5] = {source.collection, source.placeholder, source.codeItem, 0, 0};
        RegistryIdType at[5] = {};
        TqlVariant code;
        // Read afresh: each new fault moves the drive's older entries one place down.
        if (reg->ConvertInstance(templ, at, n) != S_OK ||
            FAILED(reg->ReadDirect(at, code, static_cast<OnlineValueStorageEnum>(1), 1)))
            continue;
        // A code that cannot be read as a number becomes -1 and is dropped with those beyond the
        // count instances.
        const long c = diag::ToLong(code, -1);
        if (c >= 0 && c < kCountInstances) codes.insert(c);
    }
    RegistryIdType collection[5] = {log.collection, 0, 0, 0, 0};
    // The high byte names the kind of item and the low byte its instance, with 0xFF for an open
    // one. A placeholder of 0x3100 gives 0x31FF here, and 0x310C as the instance for code 12.
    const auto anyInstance = static_cast<RegistryIdType>((log.placeholder & 0xFF00) | 0xFF);
    for (long c : codes) {
        const auto i = static_cast<unsigned short>(c);
        const RegistryIdType templ[5] = {log.collection, anyInstance, 0, 0, 0};
        RegistryIdType out[5] = {};
        if (reg->ConvertInstance(templ, out, i) == S_OK) continue;
        if (FAILED(reg->CreateSpecificInstance(collection, anyInstance, static_cast<short>(i)))) continue;
        const auto instance = static_cast<RegistryIdType>((log.placeholder & 0xFF00) + i);
        const RegistryIdType counts[5] = {log.collection, instance, kCountsItem, 0, 0};
        TqlVariant v;
        // If the drive does not deliver the count, the instance just made is deleted again, so the
        // project keeps no count without a value behind it.
        if (FAILED(reg->ReadDirect(counts, v, static_cast<OnlineValueStorageEnum>(1), 1))) {
            RegistryIdType made[5] = {log.collection, instance, 0, 0, 0};
            reg->DeleteInstance(made);
            continue;
        }
        added = true;
    }
    // Also true when just the source log grew, as the pollers have to take in those entries too.
    return added;
}

bool vmLogPage::HoldDriveEntries(LogList& log) {
    // Creates the instances that the drive has and the project lacks, and returns true if there
    // were any. Offline it changes nothing.
    if (log.countList) return HoldDriveCounts(log);
    IRegistry* reg = Registry();
    if (!reg || !log.tag || IsOnline() != 1) return false;
    RegistryIdType collection[5] = {log.collection, 0, 0, 0, 0};
    auto held = [&](long i) {
        const RegistryIdType templ[5] = {log.collection, log.placeholder, 0, 0, 0};
        RegistryIdType out[5] = {};
        return reg->ConvertInstance(templ, out, static_cast<unsigned short>(i)) == S_OK;
    };
    // A new entry shows the drive's values from the first: its items are
    // read before its row is built, not left at the project's zeros until
    // the pollers' next turn.
    auto readBound = [&](long i) {
        for (RegistryIdType item : log.bound) {
            const RegistryIdType templ[5] = {log.collection, log.placeholder, item, 0, 0};
            RegistryIdType at[5] = {};
            TqlVariant value;
            if (reg->ConvertInstance(templ, at, static_cast<unsigned short>(i)) == S_OK)
                reg->ReadDirect(at, value, static_cast<OnlineValueStorageEnum>(1), 1);
        }
    };
    auto add = [&](long i) {
        return SUCCEEDED(reg->CreateSpecificInstance(collection, log.placeholder, static_cast<short>(i)));
    };
    bool added = false;
    const RegistryIdType sizeAddress[5] = {log.collection, kLogPageTableSize, 0, 0, 0};
    TqlVariant v;
    // The attribute's presence tells that this kind of log has a size item; the value that counts
    // is then read from the drive. If that read fails, the former driveSize stays in force.
    if (SUCCEEDED(reg->GetAttribute(sizeAddress, ATTR_cvxValue, v))) {
        // The log's size, as the drive gives it.
        if (FAILED(reg->ReadDirect(sizeAddress, v, static_cast<OnlineValueStorageEnum>(1), 1))) return false;
        // Limits the size to what one byte of instance number can carry: 300 becomes 255, so the
        // highest index is 254, and a negative size becomes 0.
        log.driveSize = std::clamp(diag::ToLong(v, 0), 0L, 0xFFL);
        for (long i = 0; i < log.driveSize; ++i)
            if (!held(i) && add(i)) {
                readBound(i);
                added = true;
            }
        return added;
    }
    // A log without a size: the entries the drive holds come first, up to
    // the first it refuses (as many as the list's pollers read).
    if (!log.codeItem) return false;
    // An entry has to exist in the project before it can be read. With 0 to 2 held and five
    // entries in the drive, 3 and 4 are added, then 5 is created, refused, deleted again, and the
    // loop ends.
    for (long i = 0; i < 10; ++i) {
        if (held(i)) continue;
        if (!add(i)) break;
        const RegistryIdType templ[5] = {log.collection, log.placeholder, log.codeItem, 0, 0};
        RegistryIdType code[5] = {};
        if (reg->ConvertInstance(templ, code, static_cast<unsigned short>(i)) != S_OK ||
            FAILED(reg->ReadDirect(code, v, static_cast<OnlineValueStorageEnum>(1), 1))) {
            RegistryIdType instance[5] = {log.collection, static_cast<RegistryIdType>((log.placeholder & 0xFF00) | i), 0, 0, 0};
            reg->DeleteInstance(instance);
            break;
        }
        readBound(i);
        added = true;
    }
    return added;
}

void vmLogPage::TakeInNewEntries() {
    // Polling is switched off and on so that the pollers start over with the entries just created.
    // Those whose GetLastP() is negative are left alone.
    for (CalcOnlineInstances* p : Pollers())
        if (p->GetLastP() >= 0) {
            p->SetPollingEnable(FALSE);
            p->SetPollingEnable(TRUE);
        }
    for (CalcLogUpdateBase* w : Watchers()) w->Acquire();
}

TqlNode<>* vmLogPage::BuildRows(LogList& log) {
    // Builds a new chain of sibling rows and returns its head, or null when there are none. The
    // caller owns the chain and frees it with DeleteMeAndMySiblings.
    IRegistry* reg = Registry();
    if (!reg) return nullptr;
    // The variables interface is fetched at the first use and kept until the destructor releases
    // it.
    if (!m_vars && (FAILED(reg->GetZentarVariables(&m_vars)) || !m_vars)) {
        m_vars = nullptr;
        return nullptr;
    }
    TqlNode<>* head = nullptr;
    auto append = [&head](TqlNode<>* row) {
        if (head) head->FindTail()->InsertAfter(row);
        else head = row;
    };
    auto bind = [this](TqlNode<>* row, size_t column, const RegistryIdType* address) {
        int handle = 0;
        // An item without a variable leaves the cell as the empty text that newRow put there.
        if (FAILED(m_vars->GetVarHandle(address, handle))) return;
        auto record = std::make_unique<tagTreeControl>();
        // The record gets a reference of its own, apart from the one m_vars holds, because it is
        // handed over to Register below.
        m_vars->AddRef();
        record->pVariables = m_vars;
        record->nHandle = handle;
        record->eAttribute = ATTR_korValue;
        record->bReadOnly = 1;
        record->bSubscribe = 1;
        record->bOwned = 1;
        row->ElementAt(static_cast<int>(column)).SetAttribute(kLogPageKeyBinding, tagTreeControl::Register(std::move(record)));
        TqlVariant help;
        if (SUCCEEDED(m_vars->GetVarHandleAttribute(handle, ATTR_HelpId, help)))
            row->ElementAt(static_cast<int>(column)).SetAttribute(kLogPageKeyHelp, static_cast<DWORD>(diag::ToLong(help, 0)));
    };
    auto newRow = [](size_t columns, const std::string& first) {
        auto* row = new TqlNode<>;
        row->Add(TqlRes<std::string>(first));
        for (size_t c = 1; c < columns; ++c) row->Add(TqlRes<std::string>(std::string()));
        return row;
    };
    char number[16];

    if (log.countList) {
        // Instances without a variable are left out, while the first column keeps the code: if
        // just 0 and 5 exist, the rows read 0 and 5.
        for (unsigned short i = 0; i < kCountInstances; ++i) {
            const RegistryIdType instance[5] = {log.collection, static_cast<RegistryIdType>(log.placeholder + i), 0, 0, 0};
            int handle = 0;
            if (FAILED(m_vars->GetVarHandle(instance, handle))) continue;
            std::string drag;
            m_vars->GetDragString(handle, drag);
            std::snprintf(number, sizeof number, "%d", i);
            TqlNode<>* row = newRow(3, number);
            row->ElementAt(1).SetValue(drag);
            const RegistryIdType counts[5] = {log.collection, static_cast<RegistryIdType>(log.placeholder + i), kCountsItem, 0, 0};
            bind(row, 2, counts);
            // A list without a help function gets -1, which RowHelp hands back as "no topic".
            const DWORD help = static_cast<DWORD>(log.help ? log.help(i) : -1);
            row->ElementAt(0).SetAttribute(kLogPageKeyHelp, help);
            row->ElementAt(1).SetAttribute(kLogPageKeyHelp, help);
            append(row);
        }
        return head;
    }

    const RegistryIdType sizeAddress[5] = {log.collection, kLogPageTableSize, 0, 0, 0};
    TqlVariant v;
    long size = 10;
    // Without a size item the list tries ten entries, or shows none if the log asks for that.
    if (FAILED(reg->GetAttribute(sizeAddress, ATTR_cvxValue, v))) {
        if (log.noRowsWithoutSize) return nullptr;
    } else {
        size = diag::ToLong(v, 10);
    }
    int count = 0;
    // Counts the instances the project holds. The rows below use the indexes 0 to count - 1, which
    // relies on the entries being held without gaps.
    for (long i = 0; i < size && i < 0x100; ++i) {
        const RegistryIdType templ[5] = {log.collection, log.placeholder, 0, 0, 0};
        RegistryIdType out[5] = {};
        if (reg->ConvertInstance(templ, out, static_cast<unsigned short>(i)) == S_OK) ++count;
    }
    const bool online = IsOnline() == 1;
    // Online the list shows the drive's log: entries the project holds
    // beyond it (the drive's log was cleared) are not the drive's.
    if (online && log.driveSize >= 0) count = std::min(count, static_cast<int>(log.driveSize));
    for (int n = 0; n < count; ++n) {
        const auto instance = static_cast<unsigned short>(n);
        auto resolve = [&](RegistryIdType item, RegistryIdType out[5]) {
            const RegistryIdType templ[5] = {log.collection, log.placeholder, item, 0, 0};
            return reg->ConvertInstance(templ, out, instance) == S_OK;
        };
        if (log.validFilter) {
            RegistryIdType valid[5] = {};
            int handle = 0;
            TqlVariant value;
            if (resolve(kValidEntry, valid) && SUCCEEDED(m_vars->GetVarHandle(valid, handle)) &&
                SUCCEEDED(m_vars->GetVarHandleAttribute(handle, ATTR_korValue, value)) && online) {
                // An entry is dropped when the drive itself answers 0. A failed or unreadable
                // answer keeps it, and offline nothing is filtered. Rows after a dropped one keep
                // their index in the log.
                if (SUCCEEDED(reg->ReadDirect(valid, value, static_cast<OnlineValueStorageEnum>(1), 1)) &&
                    diag::ToLong(value, 1) == 0)
                    continue;
            }
        }
        std::snprintf(number, sizeof number, "%d", n);
        TqlNode<>* row = newRow(log.bound.size() + 1, number);
        DWORD codeHelp = static_cast<DWORD>(-1);
        if (log.codeItem) {
            RegistryIdType code[5] = {};
            int handle = 0;
            TqlVariant value;
            // The help topic follows from the fault code in the entry, not from the variable that
            // holds it.
            if (resolve(log.codeItem, code) && SUCCEEDED(m_vars->GetVarHandle(code, handle)) &&
                SUCCEEDED(m_vars->GetVarHandleAttribute(handle, ATTR_korValue, value)) && log.help)
                codeHelp = static_cast<DWORD>(log.help(static_cast<int>(diag::ToLong(value, -1))));
            row->ElementAt(0).SetAttribute(kLogPageKeyHelp, codeHelp);
            row->ElementAt(1).SetAttribute(kLogPageKeyHelp, codeHelp);
        }
        for (size_t k = 0; k < log.bound.size(); ++k) {
            RegistryIdType item[5] = {};
            if (resolve(log.bound[k], item)) bind(row, k + 1, item);
        }
        // Binding column 1 may have replaced its topic with the variable's own, so the topic of
        // the code is put back.
        if (log.codeItem && log.bound.size() >= 1) row->ElementAt(1).SetAttribute(kLogPageKeyHelp, codeHelp);
        append(row);
    }
    return head;
}

size_t vmLogPage::RowCount(size_t i) const {
    // The index i is not checked here or in the two readers below; it has to be a valid one of
    // m_logs.
    size_t n = 0;
    for (TqlNode<>* r = m_logs[i].rows; r; r = r->GetNext()) ++n;
    return n;
}

namespace {
// Goes r rows on from the head and gives null past the end: with three rows, r = 2 is the last and
// r = 3 gives null.
TqlNode<>* RowAt(TqlNode<>* head, size_t r) {
    while (head && r--) head = head->GetNext();
    return head;
}
}  // namespace

long vmLogPage::RowHelp(size_t i, size_t r, size_t c) const {
    TqlNode<>* row = RowAt(m_logs[i].rows, r);
    if (!row || c >= static_cast<size_t>(row->GetSize())) return -1;
    // The topic is stored as an unsigned DWORD. Going through int turns 0xFFFFFFFF back into -1
    // even where long has 64 bits.
    return static_cast<long>(static_cast<int>(row->GetAt(static_cast<int>(c)).GetAttribute(kLogPageKeyHelp)));
}

std::string vmLogPage::RowText(size_t i, size_t r, size_t c) const {
    TqlNode<>* row = RowAt(m_logs[i].rows, r);
    if (!row || c >= static_cast<size_t>(row->GetSize())) return {};
    return row->GetAt(static_cast<int>(c)).GetValue();
}

// ---- buttons ----

int vmLogPage::ButtonAttribute(AttributeIdEnum attribute, const char* help, long helpId, TqlVariant& value) {
    // Answers what a button is asked about itself; attributes not listed give 0, so the caller
    // always gets a value.
    switch (attribute) {
    case ATTR_AtomicDataType: value = TqlVariant(7L); break;
    case ATTR_HelpString: value = TqlVariant(help); break;
    case ATTR_HelpId: value = TqlVariant(helpId); break;
    default: value = TqlVariant(0L); break;
    }
    return 1;
}

int vmLogPage::ReportAttribute(AttributeIdEnum attribute, TqlVariant& value) {
    // The report button shares the help topic of the fault reset.
    static constexpr RegistryIdType kFaultReset[5] = {0x5019, 0x2078, 0, 0, 0};
    return ButtonAttribute(attribute, "Create a text file of the fault logs",
                           diag::HelpIdOf(_GetRegistryInterface(), kFaultReset), value);
}

int vmLogPage::WriteValue(const RegistryIdType* address, long value) {
    IRegistry* reg = Registry();
    if (!reg) return 0;
    TqlVariant v(value);
    return SUCCEEDED(reg->WriteDirect(address, v, 1)) ? 1 : 0;
}

void vmLogPage::ReportWriteFailure(const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "The drive did not take the command: %s.", what);
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
}

int vmLogPage::ResetPressed(const RegistryIdType* address) {
    // The press counts as handled in all three outcomes, so the result is 1 and a failure reaches
    // the user through the message box.
    if (IsOnline() != 1) {
        ReportWriteFailure("the project is not online");
        return 1;
    }
    if (!WriteValue(address, 1)) ReportWriteFailure("reset");
    return 1;
}

int vmLogPage::PulsePressed(UINT button, const RegistryIdType* address, size_t refreshLog) {
    if (IsOnline() != 1) {
        ReportWriteFailure("the project is not online");
        return 1;
    }
    // The button stays disabled for the whole pulse, so a second press cannot start another one
    // before the 0 is written.
    EnableControl(button, FALSE);
    if (!WriteValue(address, 1)) {
        ReportWriteFailure("the write of 1 failed");
        // No timer has been started on this path, so the button is enabled again here.
        EnableControl(button, TRUE);
        return 1;
    }
    // The five ids are copied because the callback runs 2000 ms later, when the caller's array may
    // be gone.
    std::vector<RegistryIdType> target(address, address + 5);
    QTimer::singleShot(kPulseMs, m_pulseContext.get(), [this, button, target, refreshLog] {
        if (!WriteValue(target.data(), 0)) ReportWriteFailure("the write of 0 failed");
        // The log is read again after the command has ended; a caller that wants no refresh passes
        // an index beyond the logs.
        if (refreshLog < m_logs.size()) RebuildLog(refreshLog);
        EnableControl(button, TRUE);
    });
    return 1;
}

int vmLogPage::_CreateReport() {
    // A page without a report builder has nothing to save and still answers 1.
    if (!m_buildReport) return 1;
    IRegistry* reg = _GetRegistryInterface();
    return diag::SaveReport([this, reg] {
        // The source lives just for this call, so the report must not refer to it after
        // m_buildReport returns.
        diag::RegistryReportSource source(reg, GetUappNode());
        return m_buildReport(source);
    });
}

int vmLogPage::ReportPressed() {
    // Disabled while the report is made, so that a further press cannot start a second one; the
    // button comes back whatever the outcome.
    EnableControl(kReportButton, FALSE);
    _CreateReport();
    EnableControl(kReportButton, TRUE);
    return 1;
}
