// Direct device access from the GUI thread: a command put on a data node,
// queued for the registry thread, and (when asked) waited for while GUI
// messages keep being dispatched. Every wait has a deadline, ends at once
// when the registry goes offline and can be cancelled.
#include "drivelink/DisconnectException.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "registry/CoRegistry.h"
#include "registry/GuardedValues.h"
#include "registry/HeldNode.h"
#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/ProfileNumber.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so setting the system time neither shortens nor stretches a wait.
long long ElapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Dispatches one GUI message (the registry counts as waiting meanwhile),
// then sleeps on the event for a moment so that an idle wait does not spin
// a core.
bool PumpAndWait(CoRegistry& reg, plat::Event* event, DWORD ms) {
    return ::PumpAndWait(event, ms, [&reg] { reg._PumpMessages(); });
}

// Prints the ids up to the first zero, four at most, for error messages: {0x508E, 0x22CD, 0} gives
// "508e. 22cd. ".
std::string AddressText(const RegistryIdType* address) {
    std::string text;
    for (unsigned i = 0; i < 4 && address[i]; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.4x. ", static_cast<unsigned>(address[i]));
        text += buf;
    }
    return text;
}

// Keeps the poll walk off a node while a direct write waits for it; the node
// is found again when the block ends, since the wait may have deleted it.
class PollBlock {
public:
    // Keeps its own copy of the handle, so the block does not depend on how long the caller's
    // HeldNode lives.
    PollBlock(CoRegistry& reg, const HeldNode& node) : m_reg(reg), m_node(node) { Set(TRUE); }
    ~PollBlock() { Set(FALSE); }
    PollBlock(const PollBlock&) = delete;
    PollBlock& operator=(const PollBlock&) = delete;

private:
    // Takes the lock just for the change, leaving it free during the wait that the block
    // surrounds.
    void Set(BOOL block) {
        auto guard = m_reg.Lock();
        if (RegNode* node = m_node.Get()) node->SetBlockPoll(block);
    }
    CoRegistry& m_reg;
    HeldNode m_node;
};

std::string DottedName(RegNode* node) {
    std::string name;
    node->GetFullName(name);
    return name;
}

}  // namespace

// Asked for at the start of each WaitCmdDirect, so it limits writes and creates as well as reads.
DWORD CoRegistry::DirectReadTimeout() {
    std::string ini;
    GetINIFileName(ini);
    return static_cast<DWORD>(GetPrivateProfileNumberIn("Commhub", "DirectReadTimeout", 20000, 100, 600000, ini.c_str()));
}

// Takes a node's requests out of the queue. Handle and serial must both match, so a request of
// another node that carries the same handle with a different serial stays queued.
void CoRegistry::ForgetQueuedRequest(const HeldNode& held) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (it->first == held.Handle() && it->second == held.Serial()) it = m_requests.erase(it);
        else ++it;
    }
    // Updated under the same mutex as the queue, so the count cannot drift from it.
    m_nRemainingRequests = static_cast<unsigned>(m_requests.size());
}

// Turns the reference into a HeldNode first, because the node may be deleted during the wait and a
// plain reference could not show that.
HRESULT CoRegistry::_PutCmdDirect(RegNode& node, RegistryIdType command, int wait) {
    HeldNode held(node);
    return PutCmdDirect(held, command, wait);
}

// Queues a command and, if asked, waits for its answer. With wait 0, S_OK means only that the
// command was queued, not that the device took it.
HRESULT CoRegistry::PutCmdDirect(const HeldNode& held, RegistryIdType command, int wait, bool readBack) {
    std::shared_ptr<plat::Event> event;
    std::string name;
    // Sampled before queueing, so that a cancel arriving between the queueing and the wait still
    // ends the wait.
    const uint64_t cancelSeen = m_nCancelCount.load();
    const HRESULT queued = QueueCmdDirect(held, command, event, name, readBack);
    if (FAILED(queued) || !wait) return queued;
    return WaitCmdDirect(held, event, name, Clock::now(), cancelSeen);
}

// Puts a command on the node and hands back its event and trace name, so that the caller can wait
// and report without touching the node, which may be gone by then. It does not wait itself.
HRESULT CoRegistry::QueueCmdDirect(const HeldNode& held, RegistryIdType command, std::shared_ptr<plat::Event>& event,
                                   std::string& name, bool readBack) {
    Guard guard = Lock();
    RegNode* node = held.Get();
    if (!node) return E_HANDLE;
    // A node carries one command at a time. A second one is refused here, not lined up behind the
    // first.
    if (node->GetCmdPending() != RID_NULL) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW,
                                       "[CoRegistry::_PutCmdDirect]Fail: RegMode is busy with communications - %s.",
                                       node->GetTraceName());
        return E_ACCESSDENIED;
    }
    // Records which kind of direct command this is; a command other than read, write or create
    // counts as CMD_OTHER.
    const int origin = command == RID_Read    ? CMD_DIRECT_READ
                       : command == RID_Write ? CMD_DIRECT_WRITE
                       : command == RID_Create ? CMD_DIRECT_CREATE
                                               : CMD_OTHER;
    node->SetCmdPending(command, origin);
    if (readBack) node->SetReadBack();
    event = node->GetCmdEventHandle();
    name = node->GetTraceName();
    // Queued under the lock: nothing deletes the node before it is queued.
    QueueRequest(node);
    return S_OK;
}

// Waits until the command is answered or given up. S_OK is a good answer; E_FAIL a device error, a
// lost line or a time-out; E_ABORT a cancel; E_HANDLE a deleted node. The lock is taken only for
// short looks at the node. The start time comes from the caller, so several waits can share one
// deadline: if it lies 12 seconds back and the limit is 20000, 8 seconds remain.
HRESULT CoRegistry::WaitCmdDirect(const HeldNode& held, const std::shared_ptr<plat::Event>& event,
                                  const std::string& name, Clock::time_point start, uint64_t cancelSeen) {
    const DWORD timeout = DirectReadTimeout();
    HRESULT result = E_FAIL;
    // Gives the command up: it no longer waits in the queue, so the
    // requests behind it go out at once.
    auto giveUp = [&](HRESULT why, const char* text) {
        {
            // Completing the command frees the node for the next one. The lock is dropped before
            // ForgetQueuedRequest takes the queue's mutex, so the two are not nested here.
            Guard guard = Lock();
            if (RegNode* node = held.Get()) node->CompleteCmd(RID_Error);
        }
        ForgetQueuedRequest(held);
        if (text)
            tqlTraceDlg::PostMsg("[CoRegistry::_PutCmdDirect] - %s (%lld msec). Node = %s", text, ElapsedMs(start),
                                 name.c_str());
        result = why;
    };
    // The order of the checks matters: the answer comes first, so a command that was answered
    // counts as done even if the deadline passed or a cancel came in the meantime.
    for (;;) {
        // A command the device answered is done, even when the line went
        // away after the answer came.
        if (event->IsSet()) {
            // The event tells only that the command ended. Whether it succeeded is read from the
            // node, which has to be looked up again.
            Guard guard = Lock();
            // A device error reply completes the command as a failure.
            if (RegNode* node = held.Get()) result = node->LastCmdFailed() ? E_FAIL : S_OK;
            else result = E_HANDLE;
            break;
        }
        if (!IsOnline()) {
            tqlTraceDlg::PostMsg("[CoRegistry::_PutCmdDirect] - Attempted a Direct command while offline - %s.",
                                 name.c_str());
            // Nothing of it stays pending: a later command on the node goes out once online.
            giveUp(E_FAIL, nullptr);
            break;
        }
        // The transfer's Cancel ends a direct wait of its sequence too.
        if (m_nCancelCount.load() != cancelSeen || (m_pProgress && m_pProgress->IsCanceled())) {
            giveUp(E_ABORT, "Cancelled while waiting for response from the module");
            break;
        }
        if (ElapsedMs(start) > static_cast<long long>(timeout)) {
            giveUp(E_FAIL, "Timed out while waiting for response from the module");
            break;
        }
        // Waits in slices of 10 ms, so that a lost line, a cancel or the deadline is noticed even
        // if the event is never set. The lock is not held here, since the messages dispatched may
        // call back into the registry.
        PumpAndWait(*this, event.get(), 10);
        bool gone = false;
        {
            // A message handled during the pump may have deleted the node, so it is checked after
            // each slice.
            Guard guard = Lock();
            gone = held.Get() == nullptr;
        }
        if (gone) {
            giveUp(E_HANDLE, "The parameter was deleted while waiting for response from the module");
            break;
        }
    }
    // Set on the given-up paths too, so that anyone else waiting on this shared event wakes up.
    event->Set();
    return result;
}

HRESULT CoRegistry::_PutReadCmdDirect(RegNode& node, OnlineValueStorageEnum storage, int wait, int takeWhatWeCanGet) {
    return PutReadCmdDirect(HeldNode(node), storage, wait, takeWhatWeCanGet);
}

// Starts a read and says how fresh the value will be: S_OK for a read done (or just queued when
// wait is 0), S_FALSE when the node was busy and the caller accepts the value already held.
// Without that consent a busy node gives E_FAIL.
HRESULT CoRegistry::PutReadCmdDirect(const HeldNode& held, OnlineValueStorageEnum storage, int wait,
                                     int takeWhatWeCanGet) {
    {
        Guard guard = Lock();
        RegNode* node = held.Get();
        if (!node) return E_HANDLE;
        if (node->GetCmdPending() != RID_NULL) {
            if (!takeWhatWeCanGet) return E_FAIL;
            tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW, "[CoRegistry::_PutReadCmdDirect] Busy, using bTakeWhatWeCanGet.");
            // The caller takes the value held, which is not fresh from the device.
            return S_FALSE;
        }
        // Set before the command is queued, so the choice is in place when the reply comes.
        node->SetValueStorage(storage);
    }
    // Called without the lock because it may wait. The node can become busy in between;
    // QueueCmdDirect checks again and then gives E_ACCESSDENIED.
    return PutCmdDirect(held, RID_Read, wait);
}

// Finds the node, reads it and takes the value. S_FALSE from a busy node is passed on, so the
// caller can tell a held value from a fresh one.
HRESULT CoRegistry::_ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum storage,
                                int wait, int takeWhatWeCanGet) {
    // Filled under the lock if the address leads to a node; if still empty afterwards, there is
    // none.
    std::optional<HeldNode> held;
    {
        Guard guard = Lock();
        if (RegNode* node = GetRegNode(address)) held.emplace(*node);
    }
    if (!held) {
        tqlTraceDlg::PostMsg("[CoRegistry::_ReadDirect] Unable to find RID 0x%s\n", AddressText(address).c_str());
        return E_INVALIDARG;
    }
    const HRESULT hr = PutReadCmdDirect(*held, storage, wait, takeWhatWeCanGet);
    return TakeReadValue(*held, address, storage, hr, value);
}

// Second half of a read, shared by single and grouped reads. It is given the result of the wait,
// finds the node again and copies the value out. On a failed read or a node that is not atomic,
// value is left untouched.
HRESULT CoRegistry::TakeReadValue(const HeldNode& held, const RegistryIdType* address, OnlineValueStorageEnum storage,
                                  HRESULT hr, TqlVariant& value) {
    Guard guard = Lock();
    RegNode* node = held.Get();
    if (!node) {
        tqlTraceDlg::PostMsg("[CoRegistry::_ReadDirect] ERROR RID 0x%s was deleted while it was read",
                             AddressText(address).c_str());
        return E_HANDLE;
    }
    if (FAILED(hr))
        tqlTraceDlg::PostMsg("[CoRegistry::_ReadDirect] ERROR Node: %s Failed _PutReadCmdDirect", node->GetTraceName());
    if (!node->IsAtomic()) {
        tqlTraceDlg::PostMsg("[CoRegistry::_ReadDirect] ERROR Node: %s is not atomic", node->GetTraceName());
        return hr;
    }
    if (FAILED(hr)) return hr;
    // The storage picks the attribute: ONLINE_KOR_VALUE takes ATTR_korValue, any other takes
    // ATTR_cvxValue. The traced text follows the same choice.
    const bool device = storage == ONLINE_KOR_VALUE;
    node->GetAttribute(device ? ATTR_korValue : ATTR_cvxValue, value);
    // The filter is tested first so that the text is not fetched when nobody traces it.
    if (tqlTraceDlg::GetFilter() & TRACE_DIRECT_RW) {
        TqlVariant text;
        node->GetAttribute(device ? ATTR_cvxKorValueString : ATTR_cvxValueString, text);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW, device ? "[CoRegistry::_ReadDirect] - %s (KorValue) = %s "
                                                               : "[CoRegistry::_ReadDirect] - %s (CvxValue) = %s ",
                                       DottedName(node).c_str(), text.GetText().c_str());
    }
    return hr;
}

// Reads several parameters under one deadline. With a limit of 20000 ms, ten unanswered reads end
// after about 20 seconds, not 200.
void CoRegistry::_ReadDirectTogether(std::vector<DirectRead>& reads) {
    const uint64_t cancelSeen = m_nCancelCount.load();
    std::vector<QueuedRead> queued;
    {
        // Every read is queued before the thread sends any of them: they
        // travel in one message, in this order.
        HoldRequests hold(*this);
        // The hold ends with this block, before the waiting starts; the thread could not send the
        // reads while it lasted.
        queued = QueueReads(reads);
    }
    // One time-out for them all, from the moment they were sent.
    TakeReads(reads, queued, Clock::now(), cancelSeen);
}

// Returns one entry for each read, at the same index, which TakeReads relies on. A read that
// cannot be queued gets its error in its own result and does not stop the others.
std::vector<CoRegistry::QueuedRead> CoRegistry::QueueReads(std::vector<DirectRead>& reads) {
    std::vector<QueuedRead> sent(reads.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        DirectRead& r = reads[i];
        {
            Guard guard = Lock();
            if (RegNode* node = GetRegNode(r.address.data())) {
                sent[i].held.emplace(*node);
                // A busy node takes no second command.
                if (node->GetCmdPending() == RID_NULL) node->SetValueStorage(r.storage);
            }
        }
        if (!sent[i].held) {
            tqlTraceDlg::PostMsg("[CoRegistry::_ReadDirect] Unable to find RID 0x%s\n", AddressText(r.address.data()).c_str());
            r.result = E_INVALIDARG;
            continue;
        }
        r.result = QueueCmdDirect(*sent[i].held, RID_Read, sent[i].event, sent[i].name);
        if (r.result == E_ACCESSDENIED) r.result = E_FAIL;  // as a busy node's read gives
        // Marks the entries that have a command under way: these alone are waited for or given up
        // later.
        sent[i].queued = SUCCEEDED(r.result);
    }
    return sent;
}

// Collects the reads in order. WaitCmdDirect looks for the answer before the deadline, so if the
// first read uses up all the time, a second one answered meanwhile still gives its value.
void CoRegistry::TakeReads(std::vector<DirectRead>& reads, std::vector<QueuedRead>& queued, Clock::time_point start,
                           uint64_t cancelSeen) {
    for (size_t i = 0; i < reads.size() && i < queued.size(); ++i) {
        // No node was found for this read; it keeps the E_INVALIDARG set by QueueReads.
        if (!queued[i].held) continue;
        // A read that was not queued skips the wait, but its error still goes through
        // TakeReadValue, which traces it.
        HRESULT hr = reads[i].result;
        if (queued[i].queued) hr = WaitCmdDirect(*queued[i].held, queued[i].event, queued[i].name, start, cancelSeen);
        // Tells GiveUpReads that this entry is finished.
        queued[i].taken = true;
        reads[i].result = TakeReadValue(*queued[i].held, reads[i].address.data(), reads[i].storage, hr, reads[i].value);
    }
}

// Drops reads that were queued but are no longer wanted. Finished entries are skipped and dropped
// ones are marked as taken, so it may follow a TakeReads that stopped halfway, or be called twice.
void CoRegistry::GiveUpReads(std::vector<QueuedRead>& queued) {
    for (QueuedRead& q : queued) {
        if (!q.queued || q.taken) continue;
        q.taken = true;
        {
            Guard guard = Lock();
            // Answered or not, its value is not taken; a late reply completes
            // nothing else.
            if (RegNode* node = q.held->Get(); node && node->GetCmdPending() != RID_NULL) node->CompleteCmd(RID_Error);
        }
        ForgetQueuedRequest(*q.held);
    }
}

// Waits for another command on the node to end. S_OK means the node is free, S_FALSE that it is
// still busy after limitMs, and a failure that it was deleted, the line is down or a cancel came.
// S_FALSE passes a FAILED test, so the writers go on and leave the last word to QueueCmdDirect.
HRESULT CoRegistry::WaitWhilePending(const HeldNode& held, long long limitMs) {
    const auto start = Clock::now();
    const uint64_t cancelSeen = m_nCancelCount.load();
    for (;;) {
        if (m_nCancelCount.load() != cancelSeen) return E_FAIL;
        std::shared_ptr<plat::Event> event;
        {
            Guard guard = Lock();
            RegNode* node = held.Get();
            if (!node) return E_HANDLE;
            // Tested before the online check, so a free node gives S_OK even when offline.
            if (node->GetCmdPending() == RID_NULL) return S_OK;
            // Fetched anew on each turn, as the command being waited for may not be the same one
            // as before.
            event = node->GetCmdEventHandle();
        }
        if (!IsOnline()) return E_FAIL;
        if (ElapsedMs(start) > limitMs) return S_FALSE;
        PumpAndWait(*this, event.get(), 10);
    }
}

// Writes one parameter: keep polling off the node, wait until it is free, set the value in the
// registry, then queue the write. The value has to be set before the command is queued, for the
// write sends what the node holds.
HRESULT CoRegistry::_WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait) {
    std::optional<HeldNode> held;
    {
        Guard guard = Lock();
        RegNode* node = GetRegNode(address);
        if (!node) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW, "[CoRegistry::_WriteDirect]Unable to find RID 0x%s\n",
                                           AddressText(address).c_str());
            return E_INVALIDARG;
        }
        if (!node->IsAtomic()) {
            // Only a parameter takes a value; an object's data is written with
            // WriteNodeDirect.
            tqlTraceDlg::PostMsg("[CoRegistry::_WriteDirect] Fail: RID is not Atomic- %s", node->GetTraceName());
            return E_INVALIDARG;
        }
        held.emplace(*node);
    }
    // Lives until the function returns, so a poll cannot replace the new value before the write is
    // answered. With wait 0 the block ends once the write is queued.
    PollBlock unblock(*this, *held);
    const HRESULT waited = WaitWhilePending(*held, 5000);
    if (FAILED(waited)) return waited;
    {
        Guard guard = Lock();
        RegNode* node = held->Get();
        // The wait above ran without the lock, so the node may have been deleted since it was
        // found.
        if (!node) return E_HANDLE;
        if (waited == S_FALSE)
            tqlTraceDlg::PostMsg("[CoRegistry::_WriteDirect] Warning: CmdPending did not go to RID_NULL after "
                                 "waiting(%d msec) - %s",
                                 5000, node->GetTraceName());
        // The write below carries the value to the device: neither it nor
        // what it sets off waits for the update to RAM.
        const RegNode::NotAnEdit written;
        if (FAILED(node->SetAttribute(ATTR_cvxValue, value, static_cast<IDataSubscriber*>(nullptr), FALSE))) {
            tqlTraceDlg::PostMsg("[CoRegistry::_WriteDirect] Error on SetAttribute");
            return E_FAIL;
        }
        // Byte arrays are traced by name alone, and a guarded parameter is not traced at all.
        if (tqlTraceDlg::GetFilter() & TRACE_DIRECT_RW) {
            if (value.vt == VT_TQLBYTEARRAY)
                tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW, "[CoRegistry::_WriteDirect] - %s ",
                                               DottedName(node).c_str());
            else if (!GuardedValues::IsGuarded(node))
                tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW, "[CoRegistry::_WriteDirect] - %s (cvxValue) = %s ",
                                               DottedName(node).c_str(), value.GetText().c_str());
        }
    }
    // Called after the lock is released, because it may wait and dispatch messages.
    return PutCmdDirect(*held, RID_Write, wait);
}

HRESULT CoRegistry::WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait) {
    return _WriteDirect(address, value, wait);
}

// Sends the data the node already holds, for objects as well as parameters; no value is set here.
// Polling is kept off and a busy node waited for, as in _WriteDirect.
HRESULT CoRegistry::WriteNodeDirect(RegNode* node, int wait) {
    if (!node) return E_FAIL;
    const HeldNode held(*node);
    PollBlock unblock(*this, held);
    const HRESULT waited = WaitWhilePending(held, 5000);
    if (FAILED(waited)) return waited;
    return PutCmdDirect(held, RID_Write, wait);
}

// Raises a counter instead of setting a flag, so nothing needs resetting. A wait that sampled 4
// ends when it sees 5; one started afterwards samples 5 and runs on.
void CoRegistry::CancelWaits() { ++m_nCancelCount; }

// ---- throwing helpers of the download sequences ----

void CoRegistry::Insta_Read(const std::string& name, RegistryIdType object, RegistryIdType parameter, DWORD& value) {
    // The zeros after the parameter end the address.
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {object, parameter, 0, 0, 0};
    TqlVariant v;
    const HRESULT hr = _ReadDirect(address, v, ONLINE_CVX_VALUE, 1, 0);
    // A cancel is thrown as its own type, so that the sequence does not report it as a lost
    // connection.
    if (hr == E_ABORT) throw SequenceCancelled{};
    int64_t n = 0;
    // A value that cannot be turned into an integer is reported in the same way as a failed read.
    if (FAILED(hr) || !VariantToInt64(v, n)) {
        const std::string message = "Timed Out Reading " + name + " from the Drive";
        tqlTraceDlg::PostMsg("[CoRegistry::Insta_Read] Error: %s", message.c_str());
        throw CDisconnectException3(message, "[CoRegistry::Insta_Read]", "Check your Connections. Try again");
    }
    // Keeps the low 32 bits, so -1 comes out as 4294967295.
    value = static_cast<DWORD>(n);
}

// Writes one parameter and throws on failure, so a download sequence needs no check after each
// step. With wait 0 only a failure up to the queueing can throw.
void CoRegistry::Insta_Write(const std::string& name, RegistryIdType object, RegistryIdType parameter, DWORD value,
                             int wait) {
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {object, parameter, 0, 0, 0};
    TqlVariant v(static_cast<unsigned long>(value));
    const HRESULT hr = _WriteDirect(address, v, wait);
    if (hr == E_ABORT) throw SequenceCancelled{};
    if (FAILED(hr)) {
        // A guarded value never reaches a message or a trace.
        const std::string shown =
            GuardedValues::IsGuarded(address) ? std::string(GuardedValues::kMask) : std::to_string(value);
        const std::string message = "Timed Out Writing " + name + "=" + shown + " to the Drive";
        tqlTraceDlg::PostMsg("[CoRegistry::Insta_Write] Error: %s", message.c_str());
        throw CDisconnectException3(message, "[CoRegistry::Insta_Write]", "Check your Connections. Try again");
    }
}

void CoRegistry::Insta_Wait(const std::string& name, RegistryIdType object, RegistryIdType parameter,
                            DWORD writeValue, DWORD expected, DWORD timeoutMs) {
    // Written with waiting on, so the polling below starts only after the device has answered. A
    // failure or a cancel throws from here.
    Insta_Write(name, object, parameter, writeValue, 1);
    // The time starts after the write and includes the pause below.
    const auto start = Clock::now();
    // Start value, shown as the last value if no read took place: with timeoutMs 50 the pause
    // alone uses up the time and the loop is never entered.
    DWORD last = 0x5A5A5A5A;
    // The device needs a moment before the first read tells anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (ElapsedMs(start) <= static_cast<long long>(timeoutMs)) {
        // Throws on a failed or cancelled read, which ends the wait before timeoutMs. The limit is
        // checked only between reads, so a slow read can overrun it.
        Insta_Read(name, object, parameter, last);
        if (last == expected) return;
        // There is no event to wait for; this spaces the reads and keeps the GUI alive.
        PumpAndWait(*this, nullptr, 20);
    }
    char message[256];
    // A long name is cut to fit the buffer.
    std::snprintf(message, sizeof message, "Timed Out(after %u ms) waiting for %s == %u (Last value = %u)",
                  static_cast<unsigned>(timeoutMs), name.c_str(), static_cast<unsigned>(expected),
                  static_cast<unsigned>(last));
    tqlTraceDlg::PostMsg("[CoRegistry::Insta_Wait] Error: %s", message);
    throw CDisconnectException3(message, "[CoRegistry::Insta_Wait]",
                                "A second try may take less time to complete. Try again");
}

// ---- graph (data-capture) settings ----

HRESULT CoRegistry::_WriteGraphAttribute(RegistryIdType parameter) {
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x508E, parameter, 0, 0, 0};
    TqlVariant dirty, value;
    {
        // State and value are copied out under the lock, which is released before the write starts
        // to wait.
        Guard guard = Lock();
        // A family whose capture samples no variable of its own choosing has
        // no channel address items: there is nothing of that setting to send.
        const bool channelAddress = parameter >= 0x22D9 && parameter <= 0x22DC;
        if (channelAddress && !GetRegNode(address)) return S_OK;
        if (FAILED(GetAttribute(address, ATTR_cvxDirty, dirty))) return E_FAIL;
        int64_t d = 0;
        VariantToInt64(dirty, d);
        if (d == 1) return S_OK;
        if (FAILED(GetAttribute(address, ATTR_cvxValue, value))) return E_FAIL;
    }
    const HRESULT hr = _WriteDirect(address, value, 1);
    if (FAILED(hr)) plat::MessageBox("Internal Error: Failed to write to RID_Graph.", {}, MB_OK);
    return hr;
}

// Sends the graph settings one by one, each waited for. The first failure ends the run: the
// settings after it are not sent and the substate is not recalculated.
HRESULT CoRegistry::_UpdateGraphCommands() {
    if (!IsOnline()) return E_FAIL;
    // Sent in this order, which is not fully numeric: 0x22D7 and 0x22D8 go before 0x22D1. The last
    // four are the channel address items, which _WriteGraphAttribute passes over with S_OK if the
    // registry lacks them.
    static constexpr RegistryIdType kSettings[] = {0x22CD, 0x22CE, 0x22CF, 0x22D0, 0x22D7, 0x22D8, 0x22D1,
                                                   0x22D2, 0x22D3, 0x22D4, 0x22D9, 0x22DA, 0x22DB, 0x22DC};
    for (RegistryIdType id : kSettings) {
        const HRESULT hr = _WriteGraphAttribute(id);
        if (FAILED(hr)) return hr;
    }
    return _RecalculateEnumRegistrySubstate();
}
