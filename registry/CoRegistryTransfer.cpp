// Download, upload and the update to RAM: sequences of the GUI thread that
// queue commands for the registry thread and wait for them, showing
// progress and stopping when the user cancels.
#include "drivelink/DisconnectException.h"
#include "trace/MessageBoxes.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "registry/CoRegistry.h"
#include "registry/HeldNode.h"
#include "corelib/PrivilegedKey.h"
#include "registry/RegNode.h"
#include "registry/RegistryIds.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/ProfileNumber.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Objects that hold program tables. The real-time and cyclic ones are read by the upload from
// interface revision 32 on, the special one for category 2. kTableSize is the parameter below each
// of them that gives its number of instances.
constexpr RegistryIdType kSysProgram = 0x5012, kProgram = 0x500A, kSpecialProgram = 0x5063,
                         kRealTimeProgram = 0x50B8, kCyclicProgram = 0x50BA, kTableSize = 0x2015;

// Chooses the transfer: for these types Download and Upload run the parameter-by-parameter
// sequences _DownloadQd and _UploadQd, and for the rest of the range 1 to 22 the program-based
// _DownloadKor3 and _UploadKor3. Type 16, for instance, takes the program-based way, type 18 the
// other.
bool IsRegisterMappedType(RegTypeEnum type) {
    return (type >= 10 && type <= 15) || type == 18 || type == 19;
}

// The transfers may run without a window, so a null progress is accepted here and in Cancelled,
// where it means that nobody can cancel.
void Show(StatusWnd* progress, const std::string& text) {
    if (progress) progress->SetMessage(text);
}

bool Cancelled(StatusWnd* progress) { return progress && progress->IsCanceled(); }

// Whether the device answered a stream block since the last look. The
// registry thread sends the requests of a batch one packet each and decodes
// their replies when the batch is out, and one packet's reply may span many
// blocks, so a long batch or a long reply over a slow line completes no
// request for a while although the device answers every block.
bool LineMoved(CoRegistry& reg, DWORD& last) {
    // The statistic is refreshed before it is read, or two looks would compare the same old
    // number. It is tested for being different, not larger, so a counter that is restarted counts
    // as movement too. The waits call this once before their loops to set the baseline and ignore
    // that first result.
    reg.RefreshStreamStatistics();
    const DWORD now = reg.GetStreamStatistic(6);
    if (now == last) return false;
    last = now;
    return true;
}

// A milestone of a transfer as a line of the registry trace log, when it is on.
void LogStep(CoRegistry& reg, const std::string& text) {
    // The text is already built when this test is made. A caller whose text costs something, such
    // as a full node name for every create, tests IsTracing itself first.
    if (!reg.IsTracing()) return;
    reg.GetTraceLog().Add(text);
    reg.GetTraceLog().EndLine();
}

// A parameter that a parameter-by-parameter transfer moves.
bool TakesPart(RegNode* node) {
    // Both attributes have to be present, convert to a number and be nonzero. A node that lacks
    // either one is left out of the transfer, as is one that has children instead of a value.
    if (!node->IsAtomic()) return false;
    TqlVariant v;
    int64_t kor = 0, app = 0;
    return node->GetAttribute(ATTR_KorParameter, v) && VariantToInt64(v, kor) && kor != 0 &&
           node->GetAttribute(ATTR_cvxUserApplication, v) && VariantToInt64(v, app) && app != 0;
}

// The drive gives the parameter a Modbus register (the data say which). An
// address whose last four digits are 0 names none, as the stream reads it.
bool HasModbusRegister(RegNode* node) {
    // By the remainder test 40001 gives 1 and names a register, while 40000 gives 0 and names
    // none. A missing or non-numeric attribute also means no register.
    TqlVariant start;
    int64_t address = 0;
    return node->GetAttribute(ATTR_ModbusAddrStart, start) && VariantToInt64(start, address) && address % 10000 != 0;
}

// The data mark the value as none of the drive's parameters: one the program
// keeps for itself (a chosen motor, a value typed over the motor's), which no
// drive holds.
bool IsTheProgramsOwn(RegNode* node) {
    // kor starts at 1 and the attribute must be there and read 0. A node without the attribute is
    // therefore not taken for the program's own, although TakesPart leaves it out of the transfer.
    TqlVariant v;
    int64_t kor = 1;
    return node->GetAttribute(ATTR_KorParameter, v) && VariantToInt64(v, kor) && kor == 0;
}

// Setup.OperatingMode, Setup.OperatingModeExpanded and
// Setup.AlternateOperatingModeDefault: written after the parameters.
constexpr RegistryIdType kSentAfterTheParameters[] = {0x2387, 0x2388, 0x2333};

// The path is padded with zeros to the registry depth, so at[2] == 0 means that the parameter sits
// directly below the object. The same three ids are written out again in _DownloadQd and
// _UploadQd, and the three lists have to agree.
bool IsSentAfterTheParameters(const RegistryIdType* at) {
    if (at[0] != RID_Setup || at[2] != 0) return false;
    return std::find(std::begin(kSentAfterTheParameters), std::end(kSentAfterTheParameters), at[1]) !=
           std::end(kSentAfterTheParameters);
}

// Setup.DriveType, which the download finds equal to the drive's, and
// Setup.ModbusId, the address the download reaches the drive at.
constexpr RegistryIdType kModbusId = 0x20DF;

// Used to keep these two out of the list of unsent changes: a difference in them from an erased
// drive's values is no loss to the user.
bool IsTheDrivesOwn(const RegistryIdType* at) {
    return at[0] == RID_Setup && at[2] == 0 && (at[1] == RID_DriveType || at[1] == kModbusId);
}

// Two values of a parameter are the same (byte arrays when their bytes are).
bool SameValue(const TqlVariant& a, const TqlVariant& b) {
    // Byte arrays are compared through their pointers: two null arrays are equal, one null and one
    // present are not, and an array never equals a value of another type. Both pointers are tested
    // before either is followed.
    if (a.vt == VT_TQLBYTEARRAY || b.vt == VT_TQLBYTEARRAY)
        return a.vt == b.vt && ((!a.pTqlBytes && !b.pTqlBytes) ||
                                (a.pTqlBytes && b.pTqlBytes && *a.pTqlBytes == *b.pTqlBytes));
    return a.operator==(b) != 0;
}

// Gives the pass (1 to 3) in which _WalkTree moves the parameter. Without a usable attribute it is
// 2. Other numbers are returned as they are and match none of the three passes, so such a
// parameter is not queued.
int EncodePriority(RegNode* node) {
    TqlVariant v;
    int64_t p = 2;
    // p is set to 2 again here because a conversion that fails may already have written to it.
    if (!node->GetAttribute(ATTR_cvxEncodePriority, v) || !VariantToInt64(v, p)) p = 2;
    return static_cast<int>(p);
}

// The high byte of a child's id tells a program instance from an ordinary parameter, and the low
// byte numbers it. For system, user and special programs 0x8403 & 0xFF00 is 0x8400, so it is an
// instance; the table size 0x2015 gives 0x2000 and is not.
bool IsProgramInstanceOf(RegistryIdType object, RegistryIdType id) {
    if (object == kRealTimeProgram) return (id & 0xFF00) == 0xA500;
    if (object == kCyclicProgram) return (id & 0xFF00) == 0xA600;
    return (id & 0xFF00) == 0x8400;
}

// Asks before a download over running motion or programs: S_OK to go on,
// E_ABORT when the user cancels, the failure of a first device read.
HRESULT _PreDownloadTest(CoRegistry& reg) {
    // PreDownloadTestReads returns an empty list for the same categories. Leaving here first is
    // what makes first[0] and first[1] below valid, so the two conditions have to change together.
    if (reg.GetRegistryCategory() == 3 || reg.GetRegistryCategory() == 4) return S_OK;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_PreDownloadTest] - check for motion or active programs");
    // Reads one value from the device at an address padded with zeros. The value is set to 0 on a
    // failed read, so callers have to look at the result to tell a failure from a real 0.
    auto read = [&](std::initializer_list<RegistryIdType> ids, OnlineValueStorageEnum storage, int64_t& value) {
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
        std::copy(ids.begin(), ids.end(), address);
        TqlVariant v;
        const HRESULT hr = reg._ReadDirect(address, v, storage, 1, 0);
        value = 0;
        if (SUCCEEDED(hr)) VariantToInt64(v, value);
        return hr;
    };
    std::string motion, programs;
    int64_t value = 0;
    // The motion and program reads travel together. Those the caller made
    // right before, each answered, are the device's answer; else it is
    // asked now.
    std::vector<CoRegistry::DirectRead> first = reg.PreDownloadTestReads();
    const std::vector<CoRegistry::DirectRead> kept = reg.TakePreDownloadTestReads();
    // The kept answers count only as a complete set: same number, same addresses in the same
    // order, each with exactly S_OK. If the caller read nothing, the sizes 0 and 2 differ and the
    // device is asked.
    const bool answered = kept.size() == first.size() &&
                          std::equal(kept.begin(), kept.end(), first.begin(), [](const auto& k, const auto& f) {
                              return k.address == f.address && k.result == S_OK;
                          });
    if (answered) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::_PreDownloadTest] - the device's answers to the checks before");
        first = kept;
    } else {
        reg._ReadDirectTogether(first);
    }
    HRESULT result = first[0].result;
    // Without an answer about motion there is nothing to base a warning on, so the failure stops
    // the download. A failed read of Program.AnyActive instead skips the program checks and, if no
    // motion was found, is returned after them.
    if (FAILED(result)) return result;
    if (VariantToInt64(first[0].value, value) && value) motion += " CommandingMotion is On.";
    result = first[1].result;
    value = 0;
    if (SUCCEEDED(result)) VariantToInt64(first[1].value, value);
    if (SUCCEEDED(result)) {
        if (value) programs += " Program.AnyActive is On.";
        struct Blocked {
            RegistryIdType object, instance;
            const char* text;
        } kinds[] = {{0x50B8, 0xA500, " RealTimeProgram.0.Blocked is not active."},
                     {0x50BA, 0xA600, " CyclicProgram.0.Blocked is not active."}};
        for (const Blocked& k : kinds) {
            RegistryIdType blocked[MAX_REGISTRY_DEPTH] = {k.object, k.instance, 0x23F8, 0, 0};
            TqlVariant user;
            // A kind whose Blocked parameter has no such attribute in this registry is passed over
            // without asking the device.
            if (FAILED(reg.GetAttribute(blocked, ATTR_cvxUserAddr, user))) continue;
            result = S_OK;
            int64_t size = 0;
            if (FAILED(read({k.object, 0x2015}, CoRegistry::ONLINE_KOR_VALUE, size)) || size == 0) break;
            if (FAILED(read({k.object, k.instance, 0x23F8}, CoRegistry::ONLINE_CVX_VALUE, value))) break;
            // Blocked reading 0 means that the program is not held back, so it joins the warning
            // like a running one.
            if (value == 0) programs += k.text;
        }
    }
    if (motion.empty() && programs.empty()) return result;
    tqlTraceDlg::PostMsg("[CoRegistry::_PreDownloadTest] FYI: Detected %s, %s", motion.c_str(), programs.c_str());
    // The box appears only when something was found, and its answer replaces the result of the
    // reads. _DownloadKor3 makes this check before it suspends polling or changes the registry
    // state, so a Cancel here leaves nothing to undo.
    const int answer = plat::MessageBox(
        "You should not download with motion in progress or while programs are running.  Click Ok to continue, all "
        "Programs and Motion will be stopped.  Click Cancel to abort the download [" + motion + programs + "]",
        "Download Warning", MB_OKCANCEL | MB_ICONWARNING);
    // The user's Cancel stops the download before anything was changed.
    return answer == IDCANCEL ? E_ABORT : S_OK;
}

}  // namespace


// Empties the queue of requests that have not been sent and completes each as an error rather than
// leaving it pending. The queue is swapped out under its own mutex, which is released before the
// registry lock is taken, so the two are not held together here. The serial number shows whether
// the node still lives; a deleted one is skipped.
void CoRegistry::DropQueuedRequests() {
    std::deque<std::pair<RegNode*, uint64_t>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        dropped.swap(m_requests);
        // The count is cleared under the same lock as the queue, so the progress position and the
        // stall check of WaitForIdle do not go on counting dropped requests.
        m_nRemainingRequests = 0;
    }
    Guard guard = Lock();
    for (auto& [node, serial] : dropped)
        if (DescNode::FromLiveHandle(node, serial) == node) node->CompleteCmd(RID_Error);
}

// While this object lives, requests collect in the queue; its end lets the registry thread send
// them. The hold is a plain flag and not a count, so holds must not be nested: the end of an inner
// one would release the outer one as well.
CoRegistry::HoldRequests::HoldRequests(CoRegistry& reg) : m_reg(reg) { m_reg.m_bHoldRequests = true; }

CoRegistry::HoldRequests::~HoldRequests() {
    // The flag is cleared before the event is set, so the thread it wakes finds the hold already
    // gone. As this is a destructor, an early return out of a hold releases it too.
    m_reg.m_bHoldRequests = false;
    m_reg.m_requestEvent.Set();
}

// Waits for the events one after the other on the GUI thread. Their order of completion does not
// matter, since the time-out is measured from the last movement and not per event. onDone receives
// the number finished so far, starting at 1. The result is S_OK, at once for an empty list,
// E_ABORT after a cancel, and E_FAIL when offline reports true or the device falls silent. It
// tells that requests were answered, not that the device accepted them.
HRESULT CoRegistry::WaitEach(const std::vector<std::shared_ptr<plat::Event>>& events, StatusWnd* progress,
                             const std::function<bool()>& offline, const std::function<void(size_t)>& onDone) {
    // A reply that never comes ends the wait once nothing moved, neither a
    // request completed nor a packet answered, for the direct-command
    // time-out.
    const auto limit = std::chrono::milliseconds(DirectReadTimeout());
    auto lastMove = Clock::now();
    DWORD traffic = 0;
    LineMoved(*this, traffic);
    for (size_t done = 0; done < events.size();) {
        if (offline()) return E_FAIL;
        if (LineMoved(*this, traffic)) lastMove = Clock::now();
        if (Clock::now() - lastMove > limit) {
            tqlTraceDlg::PostMsg("[CoRegistry::WaitEach] Error: the module stopped answering");
            // Without this the registry thread could go on sending the rest of the batch after the
            // caller has given the transfer up.
            DropQueuedRequests();
            return E_FAIL;
        }
        if (Cancelled(progress)) {
            DropQueuedRequests();
            return E_ABORT;
        }
        // The short slice of 50 ms lets the loop come round about twenty times a second to look at
        // the link, the cancel button and the window messages while a reply is outstanding.
        if (events[done]->Wait(50) == WAIT_OBJECT_0) {
            ++done;
            lastMove = Clock::now();
            onDone(done);
        }
        _PumpMessages();
    }
    return S_OK;
}

// Waits until the registry thread is idle and no command in the tree is pending. It covers
// requests whose events nobody collected, which WaitEach cannot see. who names the caller in the
// trace, and showCounts makes the bar follow the queue. It returns S_OK, E_ABORT on a cancel, or
// E_FAIL when the link is lost or silent.
HRESULT CoRegistry::WaitForIdle(StatusWnd* progress, const char* who, bool showCounts) {
    // The queue length at entry is the full length of the bar, so everything has to be queued
    // before this call for the bar to be right.
    const unsigned queued = m_nRemainingRequests.load();
    // Replies that stop coming end the wait once nothing moved, neither the
    // queue nor the line, for the direct-command time-out.
    const auto limit = std::chrono::milliseconds(DirectReadTimeout());
    auto lastMove = Clock::now();
    unsigned lastRemaining = queued;
    DWORD traffic = 0;
    LineMoved(*this, traffic);
    if (progress && showCounts) progress->EnableBar(queued > 0 ? static_cast<int>(queued) : 10);
    for (;;) {
        // Asked on each pass, before any of the exits, so that the comparison is with the pass
        // before and no movement of the line goes unseen.
        const bool lineMoved = LineMoved(*this, traffic);
        if (m_eRequestOffline.load() != REQ_ONLINE) {
            tqlTraceDlg::PostMsg("[CoRegistry::%s] Error Input/Output threads errored", who);
            return E_FAIL;
        }
        if (Cancelled(progress)) {
            DropQueuedRequests();
            CancelWaits();
            return E_ABORT;
        }
        if (progress && showCounts) {
            progress->m_nRange = static_cast<int>(queued);
            // The subtraction is unsigned, hence the min. With 200 queued at the start and 150
            // left the bar stands at 50; if the queue has grown to 210, min gives 200 and the bar
            // stands at 0 instead of wrapping round to a huge number.
            progress->m_nPos = static_cast<int>(queued - std::min(queued, m_nRemainingRequests.load()));
            progress->UpdateInfo(0);
        }
        // Idle: nothing queued, nothing on the wire and no command left
        // waiting for its reply.
        if (_Thread_IsIdle() && !HasPendingCommands()) return S_OK;
        // Either a change of the queue length or an answered packet restarts the time-out. The
        // queue alone would not do, because it can stand still during one long reply.
        if (m_nRemainingRequests.load() != lastRemaining || lineMoved) {
            lastRemaining = m_nRemainingRequests.load();
            lastMove = Clock::now();
        } else if (Clock::now() - lastMove > limit) {
            tqlTraceDlg::PostMsg("[CoRegistry::%s] Error: the device stopped answering", who);
            DropQueuedRequests();
            Guard guard = Lock();
            // Commands already sent are no longer in the queue, so dropping it does not reach
            // them. Were they left pending, HasPendingCommands would stay true and the next
            // WaitForIdle could not finish.
            if (RegNode* root = GetDataRoot()) root->ClearAllCmdPending(FALSE);
            return E_FAIL;
        }
        _PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Searches the tree depth first under the registry lock and stops at the first node with a command
// outstanding. A registry without a root has none. When nothing is pending the whole tree is
// visited, which is why WaitForIdle asks the thread's own state first.
bool CoRegistry::HasPendingCommands() {
    Guard guard = Lock();
    bool pending = false;
    std::function<void(DescNode*)> walk = [&](DescNode* n) {
        if (pending) return;
        if (static_cast<RegNode*>(n)->GetCmdPending() != RID_NULL) pending = true;
        for (const auto& c : n->Children()) walk(c.get());
    };
    if (RegNode* root = GetDataRoot()) walk(root);
    return pending;
}

// Queues the command for the parameters of one priority below the node. Called for 1, 2 and 3 in
// turn it puts the groups into the queue in that order. The result is S_OK even when a parameter
// could not be queued: such failures show only as names in skipped. The recursion takes the
// registry lock again while holding it, so the lock has to be re-entrant.
HRESULT CoRegistry::_WalkTree(RegNode* node, RegistryIdType command, int priority, std::vector<std::string>* skipped,
                              bool mappedOnly) {
    Guard guard = Lock();
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (!child->IsAtomic()) {
            _WalkTree(child, command, priority, skipped, mappedOnly);
            continue;
        }
        if (!TakesPart(child) || EncodePriority(child) != priority) continue;
        // The download asks for this filter, as it goes ahead without the unmapped parameters and
        // reports changed ones through _ChangedValuesNotSent. The upload has already refused a
        // project with unmapped ones.
        if (mappedOnly && !HasModbusRegister(child)) continue;
        if (FAILED(_PutCmdDirect(*child, command, 0)) && skipped) {
            std::string name;
            child->GetFullName(name);
            skipped->push_back(name);
        }
    }
    return S_OK;
}

// Lists changed values that the register-mapped download does not carry. A second registry of the
// same type and interface revision supplies the defaults, which stand for what an erased drive
// holds, and a value that differs from its default is reported. If that registry cannot be
// created, nothing is listed and the download is not affected.
void CoRegistry::_ChangedValuesNotSent(std::vector<std::string>& unsent) {
    CoRegistry erased;
    if (FAILED(erased.Create(m_eRegType, m_eInterfaceRev))) return;
    Guard guard = Lock();
    std::vector<RegistryIdType> path;
    // path holds the ids from the root down to the current child. Each child's id is pushed once
    // and taken off again on every way through the loop, or the addresses of the following
    // siblings would be wrong.
    std::function<void(RegNode*)> walk = [&](RegNode* node) {
        for (const auto& c : node->Children()) {
            auto* child = static_cast<RegNode*>(c.get());
            path.push_back(child->GetId());
            if (!child->IsAtomic()) {
                // An address has MAX_REGISTRY_DEPTH places, so the walk does not go below that
                // depth: a longer path would be cut short by the resize and name another node.
                if (path.size() < MAX_REGISTRY_DEPTH) walk(child);
                path.pop_back();
                continue;
            }
            std::vector<RegistryIdType> at(path);
            at.resize(MAX_REGISTRY_DEPTH, 0);
            path.pop_back();
            // A value is looked at when its encode step is 1 to 3 or when it takes part in a
            // transfer. The rest are passed over without a report.
            const int step = child->GetEncodePriority();
            const bool kept = step >= 1 && step <= 3;
            if (!kept && !TakesPart(child)) continue;
            const bool mapped = HasModbusRegister(child);
            // Parameters with a register that are part of the transfer, or are written after it,
            // are taken as sent.
            if (mapped && (TakesPart(child) || IsSentAfterTheParameters(at.data()))) continue;
            if (IsTheDrivesOwn(at.data()) || IsTheProgramsOwn(child)) continue;
            TqlVariant mine, drives;
            if (!child->GetAttribute(ATTR_cvxValue, mine)) continue;
            RegNode* there = erased.GetRegNode(at.data());
            // Only a value proven equal to its default is left out. If the fresh registry has no
            // such node, or no value for it, the parameter is reported.
            if (there && there->GetAttribute(ATTR_cvxValue, drives) && SameValue(mine, drives)) continue;
            std::string name;
            child->GetFullName(name);
            // Two reasons are possible here: the parameter has a register but is not among those a
            // download moves, or it has no register at all.
            unsent.push_back(name + (mapped ? ": not part of a download" : ": no Modbus register on the drive"));
        }
    };
    if (RegNode* root = GetDataRoot()) walk(root);
}

// Puts the current time in seconds, as 32 bits, into the project's sequence id if the project was
// modified and the interface revision and category have one. Only the project's copy changes here.
// Both downloads call it before they encode or queue values, so what is sent already carries the
// new id.
void CoRegistry::StampSequenceId(const char* who) {
    if (m_eInterfaceRev <= 23 || !IsTargetModified() || m_nCategory == 3 || m_nCategory == 4) return;
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x5022, 0x22E2, 0, 0, 0};
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    TqlVariant v(static_cast<unsigned long>(now));
    if (RegNode* node = GetRegNode(address)) {
        node->SetAttribute(ATTR_cvxValue, v, static_cast<IDataSubscriber*>(nullptr), TRUE);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::%s] FYI, ProductRevInfo.SequenceID set to %u",
                                       who, now);
    }
}

// Names the parameters that a transfer cannot do without but cannot reach; an empty list means
// that it may start. A download needs only the four of its own sequence, as other unmapped
// parameters are left out and reported. An upload needs the key and every parameter it would read,
// since a gap would leave the project with a value that is not the drive's.
std::vector<std::string> CoRegistry::_UnmappedTransferParameters(bool download) {
    static constexpr RegistryIdType kSequence[][2] = {
        {PrivilegedKey::kObject, PrivilegedKey::kParameter},
        {0x50A2, 0x23B2},  // NVM.UpdatePredefinedSetup
        {0x50A2, 0x23B5},  // NVM.WriteRAMtoNVM
        {0x5019, 0x2069},  // Fault.DriveFaultsBitmap
    };
    std::vector<std::string> names;
    Guard guard = Lock();
    // The upload looks at the first entry alone, so the privileged key has to stay at the head of
    // the table.
    for (size_t i = 0; i < (download ? std::size(kSequence) : 1); ++i) {
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {kSequence[i][0], kSequence[i][1], 0, 0, 0};
        RegNode* node = GetRegNode(address);
        // A node that is missing from the registry counts as unmapped. Having no name, it is
        // listed by its ids, for example as 0x50A2.0x23B5.
        if (node && HasModbusRegister(node)) continue;
        std::string name;
        if (node) {
            node->GetFullName(name);
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "0x%04X.0x%04X", static_cast<unsigned>(address[0]),
                          static_cast<unsigned>(address[1]));
            name = text;
        }
        names.push_back(name);
    }
    if (download) return names;
    std::function<void(RegNode*)> walk = [&](RegNode* node) {
        for (const auto& c : node->Children()) {
            auto* child = static_cast<RegNode*>(c.get());
            if (!child->IsAtomic()) {
                walk(child);
                continue;
            }
            const int priority = EncodePriority(child);
            if (!TakesPart(child) || priority < 1 || priority > 3 || HasModbusRegister(child)) continue;
            std::string name;
            child->GetFullName(name);
            names.push_back(name);
        }
    };
    if (RegNode* root = GetDataRoot()) walk(root);
    return names;
}

// Tells the user why the transfer did not start and returns E_REG_UNMAPPED. Download recognises
// that code and does not add its warning about a partial configuration. The transfer word is put
// into the text and also compared with "upload" below, so callers pass exactly "upload" or
// "download".
HRESULT CoRegistry::_RefuseUnmapped(const char* transfer, const std::vector<std::string>& names) {
    // A project without a register map names hundreds: the box names the
    // first ones, the trace all of them.
    constexpr size_t kNamed = 12;
    std::string text = std::string("The ") + transfer +
                       " was not started: the project gives no Modbus register on the drive for " +
                       (names.size() == 1 ? "this parameter" : "these parameters") + ", so the " + transfer +
                       " cannot move " + (names.size() == 1 ? "it" : "them") + ":";
    // With 15 names the trace gets 15 lines, while the box shows the first 12 followed by "... and
    // 3 more."
    for (size_t i = 0; i < names.size(); ++i) {
        tqlTraceDlg::PostMsg("[CoRegistry::%s] No Modbus register: %s", transfer, names[i].c_str());
        if (i < kNamed) text += "\n" + names[i];
    }
    if (names.size() > kNamed) text += "\n... and " + std::to_string(names.size() - kNamed) + " more.";
    text += std::string(transfer) == "upload" ? "\n\nNothing was read from the drive." : "\n\nNothing was sent to the drive.";
    plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
    return E_REG_UNMAPPED;
}

// ---- download ----

void CoRegistry::HoldForDownload() {
    // The exchange suspends polling once however often this is called, and its counterpart in
    // Download resumes only if the flag was set. That keeps suspensions and resumptions in
    // balance.
    if (!m_bDownloadHold.exchange(true)) SuspendPolling(1, "CoRegistry::Download");
}

std::vector<CoRegistry::DirectRead> CoRegistry::PreDownloadTestReads() const {
    // As _PreDownloadTest asks first: the register-mapped families and the
    // categories it lets through are not asked.
    if (IsRegisterMappedType(m_eRegType) || m_eRegType < 1 || m_eRegType > 22 || m_nCategory == 3 || m_nCategory == 4)
        return {};
    // _PreDownloadTest reads the answers by position: 0 is motion and 1 is the programs. It also
    // compares the addresses in this order with those the caller kept, so the order must not
    // change on one side alone.
    std::vector<DirectRead> reads(2);
    reads[0].address = {0x5006, 0x206A, 0, 0, 0};  // MotorAxis.CommandingMotion
    reads[1].address = {0x500A, 0x206B, 0, 0, 0};  // Program.AnyActive
    return reads;
}

// Runs the sequence for the registry type and then, whatever came of it, the common ending: flags,
// polling and state are restored, the errors gathered and one box shown. The early refusals leave
// before anything needs restoring. A lost connection is thrown on as CDisconnectException2 at the
// very end, so callers have to be ready for an exception besides the result.
HRESULT CoRegistry::Download(StatusWnd* progress) {
    // What the caller read for the check is for this download alone.
    struct Forget {
        CoRegistry& reg;
        ~Forget() { reg.m_preDownloadTestReads.clear(); }
    } forget{*this};
    if (FAILED(_RefuseWhileWaiting("Download"))) {
        // The pointer leads to the caller's list of reads. It is cleared on each way out, so that
        // a later download does not write into a list that may be gone.
        m_readsBehindDownload = nullptr;
        return E_REG_BUSY;
    }
    // Nothing outside its range reaches the drive.
    if (RefuseValuesOutOfRange("download", false) != S_OK) {
        m_readsBehindDownload = nullptr;
        return E_REG_OUT_OF_RANGE;
    }
    m_pProgress = progress;
    // Set by the sequences just before they erase. At the end it decides whether a cancelled
    // download is described as harmless or as possibly leaving a partial configuration.
    m_bConfigurationTouched = false;
    HRESULT result = E_FAIL;
    bool caught = false;
    std::vector<std::string> skipped, unsent;
    // A type outside 1 to 22 has no sequence. The result then keeps its initial E_FAIL.
    if (m_eRegType >= 1 && m_eRegType <= 22) {
        try {
            result = IsRegisterMappedType(m_eRegType) ? _DownloadQd(progress, skipped, unsent) : _DownloadKor3(progress);
        } catch (const SequenceCancelled&) {
            result = E_ABORT;
        } catch (const CDisconnectException& e) {
            caught = true;
            WarningBox(e.m_nProblemId, e.m_nSolutionId);
        } catch (const CDisconnectException3& e) {
            caught = true;
            tqlTraceDlg::PostMsg("[ZentarBaseDoc::Upload] DisconnectException3 caught - %s", e.what());
            plat::MessageBox(e.GetBoxText(), {}, MB_OK | MB_ICONWARNING);
        } catch (const CDisconnectExceptionBase&) {
            caught = true;
        }
        // The exceptions are turned into a result here, so the ending below runs for them as well;
        // caught remembers that one has to be thrown on.
        if (caught) result = E_FAIL;
    }
    m_readsBehindDownload = nullptr;
    PurgeHistory();
    m_pProgress = nullptr;
    _ResetUpdateFlags();
    if (result == S_OK) m_bEditNotOnDevice = false;  // the device holds the whole project
    // Only the sequence's own hold: one that stopped before it held polling
    // (a refused pre-download test, a cancelled warning) leaves the other
    // holders' suspensions alone.
    if (m_bDownloadHold.exchange(false)) SuspendPolling(0, "CoRegistry::_Download");
    // _SetUpdateToRam ignores changes in any state but this one, so changes made afterwards are
    // marked for update again.
    SetRegistryState(REGSTATE_CREATED);
    {
        Guard guard = Lock();
        ClearSysProgramInstances();
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::Download] - call ClearAllCommunicationErrorCodes()");
    std::string messages;
    RegistryIdType all[MAX_REGISTRY_DEPTH] = {};
    ClearAllCommunicationErrorCodes(all, messages);
    std::string text;
    if (!messages.empty()) text = "During Download, the following communication failures were detected:" + messages;
    if (!skipped.empty()) {
        text += (text.empty() ? "" : "\n\n") + std::string("These parameters were not sent (busy):");
        for (const auto& name : skipped) text += "\n" + name;
    }
    if (!unsent.empty()) {
        // A changed value the drive did not get: the user hears how many,
        // the log names them and why.
        for (const auto& line : unsent) {
            tqlTraceDlg::PostMsg("[CoRegistry::Download] Not sent, %s", line.c_str());
            LogStep(*this, "Not sent, " + line);
        }
        text += (text.empty() ? "" : "\n\n") + std::to_string(unsent.size()) +
                (unsent.size() == 1 ? " changed value was" : " changed values were") +
                " not sent: the drive keeps its default there. The log names " +
                (unsent.size() == 1 ? "it." : "them.");
    }
    // A cancel before the erase gets the reassuring text. E_REG_UNMAPPED is left out of the other
    // branch because _RefuseUnmapped has already shown its own box and nothing was sent.
    if (result == E_ABORT && !m_bConfigurationTouched)
        text += (text.empty() ? "" : "\n\n") +
                std::string("The download was cancelled before the device's configuration was changed.");
    else if ((FAILED(result) && result != E_REG_UNMAPPED) || !skipped.empty())
        text += (text.empty() ? "" : "\n\n") +
                std::string("The download did not complete: the device may hold an erased or partial configuration.");
    if (!text.empty()) plat::MessageBox(text, {}, MB_OK);
    // The sequence runs to its end past the device's refusals, but a device
    // that refused values does not hold the configuration that was sent.
    if ((!skipped.empty() || !messages.empty()) && SUCCEEDED(result)) result = E_FAIL;
    // Thrown only now, when the state is restored, polling resumed and the user informed.
    if (caught) throw CDisconnectException2();
    return result;
}

// Sets the key, resets the drive to its defaults, writes the mapped parameters by priority, then
// the three late ones, has the drive store its RAM, and looks for a storage fault. The user's
// project stays the source throughout; skipped and unsent collect what did not go, for Download to
// report.
HRESULT CoRegistry::_DownloadQd(StatusWnd* progress, std::vector<std::string>& skipped,
                                std::vector<std::string>& unsent) {
    // Without its registers the sequence cannot reach the drive: it is
    // refused before the drive is opened or erased.
    if (const std::vector<std::string> unmapped = _UnmappedTransferParameters(true); !unmapped.empty())
        return _RefuseUnmapped("download", unmapped);
    Show(progress, "Waiting for idle");
    SetRegistryState(REGSTATE_DOWNLOADING, REGSUB_ONLINE);
    HoldForDownload();
    // Polling is suspended before this wait, as fresh poll requests could otherwise keep the
    // registry thread from becoming idle. The bar stays unused because the requests waited for are
    // not the download's own.
    HRESULT result = WaitForIdle(progress, "_DownloadQd", false);
    // The key goes back to 0 however the sequence ends.
    struct KeyReset {
        CoRegistry& reg;
        // Stays false until the key is about to be written, so a sequence that ends in the first
        // wait sends nothing to the drive.
        bool armed = false;
        ~KeyReset() {
            if (!armed) return;
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {PrivilegedKey::kObject, PrivilegedKey::kParameter, 0, 0, 0};
            TqlVariant zero(static_cast<unsigned long>(0));
            // Also after a Cancel, which ends the sequence's own waits.
            StatusWnd* const progress = std::exchange(reg.m_pProgress, nullptr);
            // The link is tested first, since a write over a lost connection has no one to answer
            // it. This runs on every way out of the sequence, including an exception.
            const bool failed = reg.IsOnline() && FAILED(reg._WriteDirect(address, zero, 1));
            reg.m_pProgress = progress;
            if (failed)
                tqlTraceDlg::PostMsg("[CoRegistry::_DownloadQd] Error: failed to clear Setup.ModulePrivilegedKey");
        }
    } keyReset{*this};
    if (SUCCEEDED(result)) {
        Show(progress, "Pre-configure drive");
        // Armed before the write and not after it: if the write breaks off halfway, the key may
        // already have reached the drive and has to be cleared.
        keyReset.armed = true;
        Insta_Write("Setup.ModulePrivilegedKey", PrivilegedKey::kObject, PrivilegedKey::kParameter,
                    PrivilegedKey::Value(), 1);
        Show(progress, "Erasing drive");
        // Set before the command goes out, so a cancel during the wait for the erase already
        // counts as a changed configuration.
        m_bConfigurationTouched = true;
        Insta_Wait("NVM.UpdatePredefinedSetup", 0x50A2, 0x23B2, 1, 0, 5000);
        Show(progress, "Preparing new downloading");
        if (IStreamIO* io = m_regStream.GetStreamIO()) io->ResetQueueCounters();
        StampSequenceId("_DownloadQd");
        Show(progress, "Downloading");
        {
            // Everything is queued before the thread sends any of it.
            HoldRequests hold(*this);
            // Since the queue is held, all three passes are complete before the first request
            // leaves, and the remaining count that WaitForIdle takes as the bar's length covers
            // the whole download.
            for (int priority = 1; priority <= 3; ++priority)
                _WalkTree(GetDataRoot(), RID_Write, priority, &skipped, true);
        }
        // Done before the wait, so that the list is there for the report even if the transfer then
        // fails or is cancelled.
        _ChangedValuesNotSent(unsent);
        result = WaitForIdle(progress, "_DownloadQd", true);
        if (SUCCEEDED(result)) {
            LogStep(*this, "*** Data Download complete ****");
            Show(progress, "Post Operations for Download");
            // The bulk of the parameters has been answered by now. These three go out behind them
            // but ahead of the command that stores RAM, so the stored configuration includes them.
            for (RegistryIdType id : {RegistryIdType{0x2387}, RegistryIdType{0x2388}, RegistryIdType{0x2333}}) {
                RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x50A9, id, 0, 0, 0};
                if (RegNode* node = GetRegNode(address)) _PutCmdDirect(*node, RID_Write, 0);
            }
            Insta_Wait("NVM.WriteRAMtoNVM", 0x50A2, 0x23B5, 1, 0, 5000);
            DWORD faults = 0;
            Insta_Read("Fault.DriveFaultsBitmap", 0x5019, 0x2069, faults);
            // Bit 22 of the bitmap reports the storage fault. A reading of 0x00400001 has it set,
            // so the download fails although every write was answered; 0x00000001 alone does not
            // fail it.
            if (faults & 0x400000) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY,
                                               "[CoRegistry::_DownloadQd] Received NVM Fault after download.  Fault bmp=0x%8.8X",
                                               static_cast<unsigned>(faults));
                result = E_FAIL;
            }
        }
    }
    if (m_eRequestOffline.load() == REQ_ONLINE) LogStep(*this, "*** Registry Download complete ****");
    return result;
}

// Writes 1 to the object's erase parameter and reads it until the device has set it back to 0,
// which marks the end of the erase. It returns S_OK, E_ABORT for a cancel during the first
// command, or a failure, which includes running out of time.
HRESULT CoRegistry::_ErasePrograms(RegistryIdType object) {
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {object, 0x2025, 0, 0, 0};
    RegNode* node = GetRegNode(address);
    if (!node) return E_FAIL;
    {
        Guard guard = Lock();
        TqlVariant one(static_cast<unsigned short>(1));
        node->SetAttribute(ATTR_cvxValue, one, static_cast<IDataSubscriber*>(nullptr), FALSE);
        node->SetValueStorage(0);
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_ErasePrograms] FYI: Erasing system programs SysProgram.Erase");
    // The erase's first read of its state travels behind the write, in the
    // same message: a module that has erased by then costs no round trip more.
    const HeldNode held(*node);
    HRESULT hr = PutCmdDirect(held, RID_Write, 1, true);
    if (FAILED(hr)) {
        // The one command covers the write and the read behind it, so its failure alone does not
        // tell which went wrong. If the read-back was reached, the write had passed and the trace
        // names the read. E_ABORT is returned unchanged in both cases, for the caller treats a
        // cancel differently.
        bool written = false;
        {
            Guard guard = Lock();
            if (RegNode* n = held.Get()) written = n->ReadBackReached() != FALSE;
        }
        if (written) {
            tqlTraceDlg::PostMsg("[CoRegistry::_ErasePrograms] Error: failed reading SysProgram.Erase");
            return hr == E_ABORT ? hr : E_FAIL;
        }
        tqlTraceDlg::PostMsg("[CoRegistry::_ErasePrograms] Error: failed writing SysProgram.Erase");
        return hr;
    }
    std::string ini;
    GetINIFileName(ini);
    // The time limit in milliseconds comes from the INI file, section Serial, key FlashErase:
    // 20000 if it is absent, with 1 and 600000 as the bounds passed along.
    const auto timeout = static_cast<DWORD>(GetPrivateProfileNumberIn("Serial", "FlashErase", 20000, 1, 600000, ini.c_str()));
    const auto start = Clock::now();
    for (;;) {
        // Starts at 1, so a value that cannot be fetched counts as an erase still running and not
        // as a finished one.
        int64_t value = 1;
        {
            Guard guard = Lock();
            TqlVariant v;
            if (node->GetAttribute(ATTR_cvxValue, v)) VariantToInt64(v, value);
        }
        // Tested before the clock and before another read. The answer that came with the write can
        // thus end the loop at once, and an erase that finishes just past the limit still counts
        // as done.
        if (value == 0) break;
        if (Clock::now() - start > std::chrono::milliseconds(timeout)) {
            tqlTraceDlg::PostMsg("[CoRegistry::_ErasePrograms] Error: SysProgram.Erase != 0 timeout ( %u ms)",
                                 static_cast<unsigned>(timeout));
            return E_FAIL;
        }
        {
            Guard guard = Lock();
            node->SetValueStorage(0);
        }
        // The loop has no delay of its own: each pass that finds the erase unfinished asks the
        // device again.
        if (FAILED(_PutCmdDirect(*node, RID_Read, 1))) {
            tqlTraceDlg::PostMsg("[CoRegistry::_ErasePrograms] Error: failed reading SysProgram.Erase");
            return E_FAIL;
        }
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_ErasePrograms] FYI: Completed System Program Erase programs");
    return S_OK;
}

// Checks for motion, encodes the project into its programs, erases the device, then sends one
// create per program and waits for all the answers. Nothing on the device changes before the
// erase, so each step that can fail by itself comes ahead of it.
HRESULT CoRegistry::_DownloadKor3(StatusWnd* progress) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_DownloadKor3] - Enter");
    Show(progress, "Check if programs running, motion running, etc");
    if (const HRESULT checked = _PreDownloadTest(*this); FAILED(checked)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::_Download] Download stopped, Program running or motion executing.");
        return checked == E_ABORT ? E_ABORT : E_FAIL;
    }
    Show(progress, "Initialize for downloading");
    SetRegistryState(REGSTATE_DOWNLOADING, REGSUB_ONLINE);
    HoldForDownload();
    StampSequenceId("_DownloadKor3");
    Show(progress, "Encode The Registry");
    // Encoding comes before the erase, so a project that cannot be encoded leaves the device with
    // the programs it has.
    if (FAILED(Encode())) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_Download] Error, Registry Encode failed");
        return E_FAIL;
    }
    Show(progress, "Erase System Programs");
    // From here on a cancel is no longer harmless, and Download has to say so.
    m_bConfigurationTouched = true;
    HRESULT result = _ErasePrograms(kSysProgram);
    if (result == E_ABORT) return result;  // the user's Cancel, not a failure of the module
    if (FAILED(result)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_Download] Error, Failed Module Flash Memory Erase");
        plat::MessageBox("Error, Failed Module Flash Memory Erase.", {}, MB_OK);
        return result;
    }
    LogStep(*this, "*** Erase Command sent, now in Download mode****");
    Show(progress, "Downloading ...");
    if (IStreamIO* io = m_regStream.GetStreamIO()) {
        // The erase's last message had its whole answer and nothing else
        // waits: the device holds nothing unfinished, so the numbering is
        // restarted only where the stream may have lost step since.
        if (_Thread_IsIdle() && !HasPendingCommands())
            io->ResetQueueCountersUnlessInStep();
        else
            io->ResetQueueCounters();
    }
    // One event per queued command, for WaitEach. The list shares ownership of the events, so they
    // outlive their nodes if need be.
    std::vector<std::shared_ptr<plat::Event>> events;
    std::vector<RegNode*> creates;
    {
        Guard guard = Lock();
        RegNode* autostart = nullptr;
        std::vector<RegistryIdType> objects = {kSysProgram, kProgram};
        if (m_nCategory == 2) objects.push_back(kSpecialProgram);
        for (RegistryIdType object : objects) {
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
            RegNode* node = GetRegNode(address);
            if (!node) return E_FAIL;
            // The object goes ahead of its instances, so the device knows the table before the
            // programs in it arrive.
            creates.push_back(node);
            bool any = false;
            for (const auto& c : node->Children()) {
                if (!IsProgramInstanceOf(object, c->GetId())) continue;
                any = true;
                // System program 0 (id 0x8400, low byte 0) is the auto-start program. It is held
                // back here and added after all the others, so that it reaches the device when the
                // programs it may start are already there. Id 0x8401 goes in at once.
                if (object == kSysProgram && (c->GetId() & 0xFF) == 0) autostart = static_cast<RegNode*>(c.get());
                else creates.push_back(static_cast<RegNode*>(c.get()));
            }
            // The system programs always hold the auto-start program; a
            // project without user (or special) programs sends the object
            // alone, and the rest, the auto-start program above all, still goes.
            if (!any && object == kSysProgram) return E_FAIL;
            if (!any)
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                               "[CoRegistry::_Download] FYI: no programs of object 0x%04X to send.",
                                               static_cast<unsigned>(object));
        }
        for (RegistryIdType object : {kRealTimeProgram, kCyclicProgram}) {
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
            RegNode* node = GetRegNode(address);
            // Unlike the objects above, these two may be missing from the registry without failing
            // the download.
            if (!node) continue;
            // A project without programs of this kind has nothing of it to
            // send; the rest, the auto-start program above all, still goes.
            std::vector<RegNode*> instances;
            for (const auto& c : node->Children())
                if (IsProgramInstanceOf(object, c->GetId())) instances.push_back(static_cast<RegNode*>(c.get()));
            if (instances.empty()) continue;
            creates.push_back(node);
            creates.insert(creates.end(), instances.begin(), instances.end());
        }
        if (autostart) creates.push_back(autostart);
    }
    std::vector<std::string> busy;
    RegNode* stamp = nullptr;
    // The caller's reads behind the creates: taken once the creates are
    // answered, given up however the download stops before.
    std::vector<DirectRead>* const behind = m_readsBehindDownload;
    std::vector<QueuedRead> behindQueued;
    struct GiveUp {
        CoRegistry& reg;
        std::vector<QueuedRead>& queued;
        ~GiveUp() { reg.GiveUpReads(queued); }
    } giveUp{*this, behindQueued};
    // Noted before anything is queued and handed to TakeReads later, so a cancel that falls in
    // between shows as a changed count.
    const uint64_t cancelSeen = m_nCancelCount.load();
    {
        HoldRequests hold(*this);
        for (RegNode* node : creates) {
            if (IsTracing()) {
                std::string name;
                node->GetFullName(name);
                LogStep(*this, "*** Put into Output stream: " + name + ".Create ****");
            }
            // A create that cannot be queued does not stop the others. It adds no event, as there
            // will be no answer to wait for, and makes the result a failure further down.
            if (FAILED(_PutCmdDirect(*node, RID_Create, 0))) {
                std::string name;
                node->GetFullName(name);
                busy.push_back(name);
                continue;
            }
            events.push_back(node->GetCmdEventHandle());
        }
        // The drive keeps the stamp of the project it holds, which a
        // reconnect compares with the project's: the programs do not carry it.
        if (m_eInterfaceRev > 23 && m_nCategory != 3 && m_nCategory != 4) {
            // The conditions are those of StampSequenceId without its test for a modified project:
            // the drive is to hold the project's stamp even if this download did not renew it.
            // stamp stays null when nothing was queued, so it is not checked for a refusal later.
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x5022, 0x22E2, 0, 0, 0};
            stamp = GetRegNode(address);
            if (stamp && SUCCEEDED(_PutCmdDirect(*stamp, RID_Write, 0))) events.push_back(stamp->GetCmdEventHandle());
            else stamp = nullptr;
        }
        if (behind) {
            // Marked as failed beforehand, so a read that is given up is not mistaken for an
            // answer. They are queued within the same hold and therefore follow the creates.
            for (DirectRead& r : *behind) r.result = E_FAIL;
            behindQueued = QueueReads(*behind);
        }
    }
    if (!busy.empty()) result = E_FAIL;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_Download] FYI: Request Queues are loaded, start down loading.");
    if (progress) progress->EnableBar(static_cast<int>(events.size()));
    LogStep(*this, "*** Start Downloading the output stream ****");
    const HRESULT waited = WaitEach(events, progress, [&] { return m_eRequestOffline.load() != REQ_ONLINE; },
                                    [&](size_t done) {
                                        if (!progress) return;
                                        progress->m_nPos = static_cast<int>(done);
                                        char text[64];
                                        // The statistic is divided by 1000 for the display: 12500
                                        // appears as 12.50kb.
                                        std::snprintf(text, sizeof text, "Downloading (%.2fkb)...",
                                                      GetStreamStatistic(5) / 1000.0);
                                        progress->SetMessage(text);
                                        progress->UpdateInfo(0);
                                    });
    if (waited == E_FAIL)
        tqlTraceDlg::PostMsg("[CoRegistry::_DownloadKor3] Error Input/Output threads errored");
    if (FAILED(waited)) return waited;
    // Commands without an event in the list may still be under way, so the answered creates alone
    // do not end the transfer.
    const HRESULT idle = WaitForIdle(progress, "_DownloadKor3", false);
    if (FAILED(idle)) return idle;
    if (behind) TakeReads(*behind, behindQueued, Clock::now(), cancelSeen);
    // Creates the device refused fail the download.
    Guard guard = Lock();
    // The events told only that each create was answered. Whether the device accepted it is known
    // from the node, so it is looked up once everything has come in.
    for (RegNode* node : creates)
        if (node->LastCmdFailed()) result = E_FAIL;
    // The programs are on the drive: a stamp it refused makes the next
    // reconnect find the two apart, and say so.
    if (stamp && stamp->LastCmdFailed())
        tqlTraceDlg::PostMsg("[CoRegistry::_DownloadKor3] Error: the drive did not take ProductRevInfo.SequenceID");
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_Download] FYI: Download is completed.");
    LogStep(*this, "*** Data Download complete ****");
    return result;
}

// ---- upload ----

HRESULT CoRegistry::Upload(StatusWnd* progress) {
    if (FAILED(_RefuseWhileWaiting("Upload"))) return E_REG_BUSY;
    m_pProgress = progress;
    SetRegistryState(REGSTATE_UPLOADING, REGSUB_ONLINE);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::Upload] - Enter");
    SuspendPolling(1, "CoRegistry::Upload");
    std::string refused;
    {
        // Only what this upload's values meet is reported.
        Guard guard = Lock();
        if (RegNode* root = GetDataRoot()) root->CollectRefusedDeviceValues(refused);
        refused.clear();
    }
    HRESULT result = E_FAIL;
    if (m_eRegType >= 1 && m_eRegType <= 22)
        result = IsRegisterMappedType(m_eRegType) ? _UploadQd(progress) : _UploadKor3(progress);
    // Sizes read ahead by the caller hold for this upload alone; a later one could meet a device
    // with other programs.
    m_tableSizesRead.clear();
    PurgeHistory();
    Show(progress, "Registry upload complete.");
    SuspendPolling(0, "CoRegistry::Upload");
    m_pProgress = nullptr;
    _ResetUpdateFlags();
    // Exactly S_OK is required. _UploadKor3 can pass on another success code from Decode, and the
    // project is then not counted as equal to the device.
    if (result == S_OK) {
        m_bEditNotOnDevice = false;  // the project is what the device holds
        ++m_valuesLoaded;
    }
    SetRegistryState(REGSTATE_CREATED);
    std::string messages;
    RegistryIdType all[MAX_REGISTRY_DEPTH] = {};
    ClearAllCommunicationErrorCodes(all, messages);
    std::string text;
    if (!messages.empty()) text = "During Upload, the following communication failures were detected:" + messages;
    {
        // Values the parameters' limits refused: the registry does not hold
        // what the device does, so the upload is not a clean one.
        Guard guard = Lock();
        if (RegNode* root = GetDataRoot()) root->CollectRefusedDeviceValues(refused);
    }
    if (!refused.empty())
        text += (text.empty() ? "" : "\n\n") +
                std::string("During Upload, these parameters kept their previous values:") + refused;
    if (!text.empty()) plat::MessageBox(text, {}, MB_OK);
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::Upload] - Exit");
    return result;
}

// Reads the parameters of one priority group and waits for the answers. Parameters that could not
// be queued fail the group, but only after the wait, so that the rest are still received.
HRESULT CoRegistry::_UploadSubsetQd(StatusWnd* progress, int priority) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_UploadSubsetQd] - Uploading Encode Priority %d parameters ", priority);
    char text[64];
    std::snprintf(text, sizeof text, "Uploading from drive (Group %d of 3).", priority);
    Show(progress, text);
    std::snprintf(text, sizeof text, "***  Upload Encode Priority %d ****", priority);
    LogStep(*this, text);
    std::vector<std::string> skipped;
    {
        HoldRequests hold(*this);
        _WalkTree(GetDataRoot(), RID_Read, priority, &skipped);
    }
    const HRESULT hr = WaitForIdle(progress, "_UploadSubsetQd", true);
    if (FAILED(hr)) return hr;
    return skipped.empty() ? S_OK : E_FAIL;
}

// Refuses a project with unmapped parameters, sets the key, reads the three groups in order, then
// the three late parameters, and clears the key. The groups stop at the first that does not end in
// S_OK, yet the key is cleared all the same while the link is up.
HRESULT CoRegistry::_UploadQd(StatusWnd* progress) {
    if (const std::vector<std::string> unmapped = _UnmappedTransferParameters(false); !unmapped.empty())
        return _RefuseUnmapped("upload", unmapped);
    RegistryIdType key[MAX_REGISTRY_DEPTH] = {PrivilegedKey::kObject, PrivilegedKey::kParameter, 0, 0, 0};
    TqlVariant value(static_cast<unsigned long>(PrivilegedKey::Value()));
    _WriteDirect(key, value, 0);
    if (IStreamIO* io = m_regStream.GetStreamIO()) io->ResetQueueCounters();
    StampSequenceId("_UploadQd");
    HRESULT result = _UploadSubsetQd(progress, 1);
    if (result == S_OK) {
        // Runs between the first two groups, so the calculations see the values of group 1 and
        // have finished before group 2 is read.
        _InvokeAllCalcs(1);
        result = _UploadSubsetQd(progress, 2);
        if (result == S_OK) result = _UploadSubsetQd(progress, 3);
    }
    // A failed group does not keep these from being read. A cancel or a lost link does.
    if (m_eRequestOffline.load() == REQ_ONLINE && result != E_ABORT) {
        for (RegistryIdType id : {RegistryIdType{0x2387}, RegistryIdType{0x2388}, RegistryIdType{0x2333}}) {
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x50A9, id, 0, 0, 0};
            if (RegNode* node = GetRegNode(address)) {
                Guard guard = Lock();
                node->SetValueStorage(0);
                _PutCmdDirect(*node, RID_Read, 0);
            }
        }
    }
    // The key is never left set on the device, also after a Cancel.
    TqlVariant zero(static_cast<unsigned long>(0));
    // The window is taken away for this one write, since its cancel button may still be down and
    // would end the write as it ended the sequence. It is put back for Upload.
    m_pProgress = nullptr;
    if (IsOnline()) _WriteDirect(key, zero, 1);
    m_pProgress = progress;
    // This outranks the result so far: with the link gone the upload fails, even if the groups
    // were complete or the user had cancelled.
    if (m_eRequestOffline.load() != REQ_ONLINE) {
        tqlTraceDlg::PostMsg("[CoRegistry::_UploadQd] Error Input/Output threads errored");
        return E_FAIL;
    }
    LogStep(*this, "*** Data upload complete ****");
    return result;
}

// Lists the table sizes an upload needs, so a caller can fetch them ahead. _UploadKor3 builds its
// own list from here and matches answers by address, so an object added here is also restored on a
// stop, but needs its own entry among the tables to be uploaded.
std::vector<CoRegistry::DirectRead> CoRegistry::UploadTableSizeReads() const {
    std::vector<RegistryIdType> objects = {kSysProgram, kProgram};
    if (m_nCategory == 2) objects.push_back(kSpecialProgram);
    if (m_eInterfaceRev >= 32) objects.insert(objects.end(), {kRealTimeProgram, kCyclicProgram});
    std::vector<DirectRead> reads(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        reads[i].address = {objects[i], kTableSize, 0, 0, 0};
        reads[i].storage = ONLINE_KOR_VALUE;
    }
    return reads;
}

// Fetches the table sizes, creates that many program instances in the project, reads each program
// into its instance and finally decodes the programs into parameters. The instances have to exist
// first, as the replies are stored in them.
HRESULT CoRegistry::_UploadKor3(StatusWnd* progress) {
    auto stop = [](const char* text) {
        tqlTraceDlg::PostMsg("%s", text);
        return E_FAIL;
    };
    RegistryIdType sysSize[MAX_REGISTRY_DEPTH] = {kSysProgram, kTableSize, 0, 0, 0};
    // The project's own number of system programs, put back if the device turns out to hold no
    // application.
    TqlVariant own;
    if (FAILED(GetAttribute(sysSize, ATTR_cvxValue, own)))
        return stop("[CoRegistry::Upload] ERROR 1 failed to get registry SysProgram table size");
    // The table sizes are read together, in one message; those the caller
    // already read on this connection are taken as the device gave them.
    const std::vector<DirectRead> kept = std::exchange(m_tableSizesRead, {});
    std::vector<DirectRead> sizeReads = UploadTableSizeReads();
    std::vector<RegistryIdType> sizeObjects;
    // The project's sizes are remembered before the device's replace them, and held marks which of
    // them could be fetched. keepAfter restores from these.
    std::vector<TqlVariant> owned(sizeReads.size());
    std::vector<bool> held(sizeReads.size());
    std::vector<DirectRead> unread;
    for (size_t i = 0; i < sizeReads.size(); ++i) {
        DirectRead& r = sizeReads[i];
        sizeObjects.push_back(r.address[0]);
        held[i] = SUCCEEDED(GetAttribute(r.address.data(), ATTR_cvxValue, owned[i]));
        // The project itself is to take the sizes, so these reads use another storage than the
        // list gives for reading ahead.
        r.storage = ONLINE_CVX_VALUE;
        const auto answered = std::find_if(kept.begin(), kept.end(), [&](const DirectRead& k) {
            return k.address == r.address && k.result == S_OK;
        });
        int64_t n = 0;
        // A kept answer is used only if the project has the parameter, the answer is a number and
        // the project accepts it. Failing any of these, the size is read from the device again.
        if (answered != kept.end() && held[i] && VariantToInt64(answered->value, n)) {
            // As its read would: the project takes the device's size.
            TqlVariant value = answered->value;
            if (SUCCEEDED(SetAttribute(r.address.data(), ATTR_cvxValue, value))) {
                r.value = value;
                r.result = S_OK;
                continue;
            }
        }
        unread.push_back(r);
    }
    _ReadDirectTogether(unread);
    // Only some of the sizes may have been read just now, so the answers are put back into the
    // full list by address and not by position.
    for (DirectRead& r : unread)
        for (DirectRead& s : sizeReads)
            if (s.address == r.address) s = r;
    // An upload that stops at a table keeps the sizes the project held for
    // the tables after it, as when they were read one by one.
    auto keepAfter = [&](RegistryIdType object) {
        // after turns true only behind the given object, so that object keeps the device's size.
        // With system, user, real-time and cyclic in the list, a stop at the user programs
        // restores the real-time and cyclic sizes and leaves the first two.
        bool after = false;
        for (size_t i = 0; i < sizeObjects.size(); ++i) {
            if (after && held[i]) SetAttribute(sizeReads[i].address.data(), ATTR_cvxValue, owned[i]);
            after = after || sizeObjects[i] == object;
        }
    };
    // Gives false if the object is not in the list, its read failed or its value is no number.
    // size is untouched then, and the caller decides whether that is fatal.
    auto readSize = [&](RegistryIdType object, int& size) {
        for (size_t i = 0; i < sizeObjects.size(); ++i) {
            int64_t n = 0;
            if (sizeObjects[i] != object) continue;
            if (FAILED(sizeReads[i].result) || !VariantToInt64(sizeReads[i].value, n)) return false;
            size = static_cast<int>(n);
            return true;
        }
        return false;
    };
    int sys = 0, user = 0, special = 0, realTime = 0, cyclic = 0;
    if (!readSize(kSysProgram, sys)) {
        keepAfter(kSysProgram);
        return stop("[CoRegistry::Upload] ERROR 2 failed to read module SysProgram table size");
    }
    // No system programs means no application on the device. The project's sizes are put back,
    // this table's included, so the stop does not make an empty device's size part of the project.
    if (sys < 1) {
        SetAttribute(sysSize, ATTR_cvxValue, own);
        keepAfter(kSysProgram);
        return stop("[CoRegistry::Upload] - No User Application loaded (SysProgram.TableSize=0)");
    }
    if (!readSize(kProgram, user)) {
        keepAfter(kProgram);
        return stop("[CoRegistry::Upload] ERROR 4 failed to read module's user Program table size");
    }
    if (m_nCategory == 2 && !readSize(kSpecialProgram, special)) {
        keepAfter(kSpecialProgram);
        return stop("[CoRegistry::Upload] ERROR 4 failed to read module's Special Program table size");
    }
    if (m_eInterfaceRev >= 32) {
        // Failure to read these two sizes is not fatal: the table counts as empty and is skipped
        // below.
        if (!readSize(kRealTimeProgram, realTime)) realTime = 0;
        if (!readSize(kCyclicProgram, cyclic)) cyclic = 0;
    }
    struct Table {
        RegistryIdType object;
        int size;
        const char* error;
    } tables[] = {{kSysProgram, sys, "[CoRegistry::Upload] ERROR 7 failed to create system program instances"},
                  {kProgram, user, "[CoRegistry::Upload] ERROR 8 failed to create user program instances"},
                  {kSpecialProgram, special, "[CoRegistry::Upload] ERROR 9 failed to create Special program instances"},
                  {kRealTimeProgram, realTime, "[CoRegistry::Upload] ERROR 10 failed to create Servo program instances"},
                  {kCyclicProgram, cyclic, "[CoRegistry::Upload] ERROR 11 failed to create Cyclic program instances"}};
    std::vector<std::shared_ptr<plat::Event>> events;
    std::vector<HeldNode> asked;  // the programs' reads, checked once all are answered
    // Held through a pointer so that it can be ended in mid-function. It must be gone before
    // WaitEach, which would otherwise wait for requests that are not being sent. An early return
    // ends it as well.
    auto hold = std::make_unique<HoldRequests>(*this);
    for (const Table& t : tables) {
        if (t.size <= 0) continue;
        if (FAILED(_CreateProgramInstances(t.object, t.size))) return stop(t.error);
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {t.object, 0, 0, 0, 0};
        RegNode* node = GetRegNode(address);
        if (!node) return stop("[CoRegistry::Upload] ERROR 12 failed to find RID_SysProgram node");
        std::vector<RegNode*> reads{node};
        for (const auto& c : node->Children())
            if (IsProgramInstanceOf(t.object, c->GetId())) reads.push_back(static_cast<RegNode*>(c.get()));
        // Only the object itself is in the list. The size was above 0, so instances should have
        // been found, and without them there is nowhere to put the programs.
        if (reads.size() == 1) return stop("[CoRegistry::Upload] ERROR 13 failed to find system program instance in registry");
        for (RegNode* r : reads) {
            {
                Guard guard = Lock();
                r->SetValueStorage(0);
            }
            if (FAILED(_PutCmdDirect(*r, RID_Read, 0)))
                return stop("[CoRegistry::Upload] ERROR 14 failed to ask for a program of the module");
            events.push_back(r->GetCmdEventHandle());
            // Kept as held nodes because WaitEach pumps messages, during which a node could be
            // deleted. The object's own read is not among those checked for refusal.
            if (r != node) asked.emplace_back(*r);
        }
    }
    hold.reset();
    if (progress) progress->EnableBar(static_cast<int>(events.size()));
    const HRESULT waited = WaitEach(events, progress, [&] { return !IsOnline(); }, [&](size_t done) {
        if (!progress) return;
        char text[96];
        std::snprintf(text, sizeof text, "Uploading from drive (item %zu of %zu)(%.2fkb) ...", done, events.size(),
                      GetStreamStatistic(5) / 1000.0);
        progress->UpdateInfo(1);
        progress->SetMessage(text);
    });
    if (waited == E_ABORT) return E_ABORT;
    if (FAILED(waited)) return stop("[CoRegistry::Upload] ERROR 20 comm Shut down");
    // A program the module refused is not in the project: the upload fails
    // rather than decode what is left as the whole project.
    for (const HeldNode& held : asked) {
        // An answered read may still be a refused one, so each program is looked up under the
        // lock. A node that no longer lives is passed over.
        Guard guard = Lock();
        RegNode* r = held.Get();
        if (!r || !r->LastCmdFailed()) continue;
        std::string name;
        r->GetFullName(name);
        tqlTraceDlg::PostMsg("[CoRegistry::Upload] ERROR 15 the module refused the read of %s", name.c_str());
        return E_FAIL;
    }
    if (FAILED(WaitForIdle(progress, "_UploadKor3", false)))
        tqlTraceDlg::PostMsg("[CoRegistry::_UploadKor3] Error Input/Output threads errored");
    Show(progress, "Decoding data...");
    LogStep(*this, "*** Decode Programs into Registry ****");
    // Negative codes are failures. Any other code goes back to Upload as it is, which treats only
    // S_OK as a full match with the device.
    const HRESULT decoded = Decode();
    if (decoded < 0) {
        tqlTraceDlg::PostMsg("[CoRegistry::Upload] - Failed decoding uploaded data.");
        plat::MessageBox("Failed decoding uploaded data", {}, MB_OKCANCEL | MB_ICONERROR);
        return E_FAIL;
    }
    return decoded;
}

// ---- update to RAM ----

HRESULT RegNode::UpdateModule() {
    // Writes this node if it is marked, then does the same for its children. A failure does not
    // stop the walk, so the rest still reach the device. What comes back is the last nonzero
    // result, or 0 if there was none.
    HRESULT last = 0;
    CoRegistry* owner = GetOwner();
    // A flag of 2 marks a changed parameter that the device has yet to receive. Nodes without it
    // are passed through only to get to their children.
    if (GetUpdateFlag() == 2) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[RegNode::UpdateModule] Updating parameter: %s",
                                       GetTraceName());
        const HeldNode self(*this);
        const HRESULT hr = owner ? owner->WriteNodeDirect(this, 1) : E_FAIL;
        // The write pumps messages and lets the registry thread run: the
        // node is touched again only when it still lives.
        auto guard = owner ? owner->Lock() : CoRegistry::Guard();
        if (owner && !self.Get()) return E_HANDLE;
        // The write can succeed as a command and still be refused by the device, so both are
        // tested.
        if (FAILED(hr) || LastCmdFailed()) {
            std::string name;
            GetFullName(name);
            tqlTraceDlg::PostMsg("[RegNode::UpdateModule] Failed to update the parameter: %s", name.c_str());
            // Not in the device's RAM: it stays marked.
            MarkForUpdate();
        }
        if (hr != 0) last = hr;
        else if (LastCmdFailed()) last = E_FAIL;
    }
    // Writing a child pumps messages and may change the tree, which would upset a loop over the
    // live list. The children are therefore copied as held nodes first and looked up one by one.
    std::vector<HeldNode> children;
    {
        auto guard = owner ? owner->Lock() : CoRegistry::Guard();
        for (const auto& c : Children()) children.emplace_back(*static_cast<RegNode*>(c.get()));
    }
    for (const HeldNode& held : children) {
        RegNode* child = nullptr;
        {
            auto guard = owner ? owner->Lock() : CoRegistry::Guard();
            child = held.Get();
        }
        if (!child) continue;  // deleted while an earlier one was written
        const HRESULT hr = child->UpdateModule();
        if (hr != 0) last = hr;
    }
    return last;
}

// Marks a changed parameter for the next update and raises the state that tells what kind is
// needed. Outside the created state, as during a transfer, or when offline it does nothing and
// returns S_OK. An unknown address gives E_FAIL.
HRESULT CoRegistry::_SetUpdateToRam(RegistryIdType* address, int needsModuleUpdate) {
    if (GetRegistryState() != REGSTATE_CREATED || GetRegistrySubstate() == REGSUB_OFFLINE) return S_OK;
    Guard guard = Lock();
    HRESULT hr = E_FAIL;
    if (RegNode* node = GetRegNode(address)) {
        node->MarkForUpdate();
        hr = S_OK;
    }
    SetTargetModified(hr == S_OK);
    const uint32_t sub = GetRegistrySubstate();
    // The state only climbs: online goes to RAM or full update, and RAM to full. One change that
    // needs a full download therefore stays in force however many simple ones follow.
    if (sub == REGSUB_ONLINE) SetRegistrySubstate(needsModuleUpdate ? REGSUB_FULL_UPDATE : REGSUB_RAM_UPDATE);
    else if (sub == REGSUB_RAM_UPDATE && needsModuleUpdate) SetRegistrySubstate(REGSUB_FULL_UPDATE);
    return hr;
}

HRESULT CoRegistry::_UpdateModuleWithPrivilegedKey() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_UpdateModuleWithPrivilegedKey] - Request Update to RAM");
    RegistryIdType key[MAX_REGISTRY_DEPTH] = {PrivilegedKey::kObject, PrivilegedKey::kParameter, 0, 0, 0};
    // Only categories 3 to 5 have their writes enclosed by the key, which is set before the walk
    // and cleared after it, whatever the walk returned.
    const bool keyed = m_nCategory >= 3 && m_nCategory <= 5;
    if (keyed) {
        TqlVariant value(static_cast<unsigned long>(PrivilegedKey::Value()));
        _WriteDirect(key, value, 0);
    }
    const HRESULT hr = GetDataRoot() ? GetDataRoot()->UpdateModule() : E_FAIL;
    if (keyed) {
        TqlVariant zero(static_cast<unsigned long>(0));
        _WriteDirect(key, zero, 1);
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                   "[CoRegistry::_UpdateModuleWithPrivilegedKey] - Completed Update to RAM");
    return hr;
}

// Two things count as unsent: the flag for an edit that no parameter mark shows, such as a
// compiled program, and marks found in the tree. FindUpdateState leaves 1 when it finds none.
bool CoRegistry::HasUnsentChanges() {
    if (m_bEditNotOnDevice.load()) return true;
    Guard guard = Lock();
    int state = 1;
    if (GetDataRoot()) GetDataRoot()->FindUpdateState(state);
    return state != 1;
}

// Reverts marked parameters to the device's values. The nodes are collected first and then read
// one at a time, because the reads can let the tree change. It needs a live connection, as the old
// values come from the device alone.
HRESULT CoRegistry::DropUnsentChanges() {
    if (!IsOnline()) return E_FAIL;
    std::vector<HeldNode> unsent;
    {
        Guard guard = Lock();
        std::function<void(RegNode&)> walk = [&](RegNode& node) {
            if (node.GetUpdateFlag() == 2 && node.IsAtomic()) unsent.emplace_back(node);
            for (const auto& c : node.Children()) walk(*static_cast<RegNode*>(c.get()));
        };
        if (RegNode* root = GetDataRoot()) walk(*root);
    }
    HRESULT result = S_OK;
    for (const HeldNode& held : unsent) {
        {
            Guard guard = Lock();
            RegNode* node = held.Get();
            if (!node) continue;  // deleted meanwhile
            // The device's answer replaces the value the mark kept.
            node->ResetUpdateFlags();
        }
        const HRESULT hr = PutReadCmdDirect(held, ONLINE_CVX_VALUE, 1, 0);
        Guard guard = Lock();
        RegNode* node = held.Get();
        // The mark was taken off before the read, so it has to be set again when no value came
        // back; the change would otherwise look as if it had been dropped. The remaining
        // parameters are still tried.
        if (node && (FAILED(hr) || node->LastCmdFailed())) {
            tqlTraceDlg::PostMsg("[CoRegistry::DropUnsentChanges] the device did not give back %s", node->GetTraceName());
            node->MarkForUpdate();
            result = E_FAIL;
        }
    }
    // Editing had given the project a new sequence id. Once every value is back to the device's,
    // the device's id is read too, so the two match again. After a partial failure the project
    // keeps its own id.
    if (m_eInterfaceRev > 23 && m_nCategory != 3 && m_nCategory != 4 && SUCCEEDED(result)) {
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x5022, 0x22E2, 0, 0, 0};
        TqlVariant stamp;
        if (FAILED(_ReadDirect(address, stamp, ONLINE_CVX_VALUE, 1, 0))) result = E_FAIL;
    }
    Guard guard = Lock();
    int state = 1;
    if (GetDataRoot()) GetDataRoot()->FindUpdateState(state);
    // State 1 means nothing is marked, 3 that a mark needs a full download, and anything else that
    // a RAM update will do. A registry that has gone offline meanwhile keeps that state.
    if (GetRegistrySubstate() != REGSUB_OFFLINE)
        SetRegistrySubstate(state == 1 ? REGSUB_ONLINE : state == 3 ? REGSUB_FULL_UPDATE : REGSUB_RAM_UPDATE);
    if (SUCCEEDED(result)) m_bEditNotOnDevice = false;
    return result;
}

// Sends the marked changes to the device's RAM. If some need a full download, the user chooses:
// Yes starts that instead, No goes on with the RAM update, and Cancel leaves all as it is. With
// nothing marked it returns E_FAIL.
HRESULT CoRegistry::_UpdateModule() {
    if (!IsOnline()) return E_FAIL;
    // Nothing outside its range reaches the drive: the changes stay marked.
    if (RefuseValuesOutOfRange("update", true) != S_OK) return E_REG_OUT_OF_RANGE;
    const uint32_t sub = GetRegistrySubstate();
    if (sub == REGSUB_FULL_UPDATE) {
        const int answer = plat::MessageBox(
            "You have changes some parameters that require a FULL download and reboot.\n\nDo you want to perform the "
            "full download?\n\nCancel will abort this process.",
            {}, MB_YESNOCANCEL);
        if (answer == IDCANCEL) return E_FAIL;
        if (answer == IDYES) {
            // The full download is left to the callback. S_OK here means that the request was
            // passed on, not that the changes have been written by this method.
            if (m_onFullDownload) m_onFullDownload();
            return S_OK;
        }
    } else if (sub != REGSUB_RAM_UPDATE) {
        return E_FAIL;
    }
    const HRESULT hr = _UpdateModuleWithPrivilegedKey();
    // What could not be written stays marked, and the state says so.
    int state = 1;
    {
        Guard guard = Lock();
        SetRegistrySubstate(REGSUB_RAM_UPDATE);
        if (GetDataRoot()) GetDataRoot()->FindUpdateState(state);
        SetRegistrySubstate(state == 1 ? REGSUB_ONLINE : state == 3 ? REGSUB_FULL_UPDATE : REGSUB_RAM_UPDATE);
    }
    // The changes stamped the project with a new sequence id; the drive now
    // holds every one of them, so it takes the stamp too (as a download
    // gives it): going online again finds on the drive the project it holds.
    // A change no update carries (a compiled program), still missing on the
    // drive, leaves the drive's stamp as it was: the drive holds another
    // application, and a reconnect says so.
    if (SUCCEEDED(hr) && state == 1 && m_eInterfaceRev > 23 && m_nCategory != 3 && m_nCategory != 4 &&
        !m_bEditNotOnDevice) {
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x5022, 0x22E2, 0, 0, 0};
        std::optional<HeldNode> stamp;
        {
            Guard guard = Lock();
            if (RegNode* node = GetRegNode(address)) stamp.emplace(*node);
        }
        // A stamp the device refuses is only traced. The changes themselves have arrived, so the
        // result remains that of the update.
        const HRESULT written = stamp ? WriteNodeDirect(stamp->Get(), 1) : E_FAIL;
        Guard guard = Lock();
        if (FAILED(written) || !stamp->Get() || stamp->Get()->LastCmdFailed())
            tqlTraceDlg::PostMsg("[CoRegistry::_UpdateModule] Error: the drive did not take ProductRevInfo.SequenceID");
    }
    return hr;
}
