// The registry thread: queued requests, the poll cycle, decoding what the
// device answered; and around it the online state, the counted suspension
// of polling and the go-offline request by which the transport or the
// decoder ends a connection.
#include "corelib/BlobStream.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/ProfileNumber.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <chrono>
#include <tuple>

namespace {

DWORD Now() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs a step of the thread; a transport failure is traced and ignored: the
// connection ends only through a go-offline request.
template <class F>
void Guarded(const char* where, F&& step) {
    try {
        step();
    } catch (const CDisconnectException3& e) {
        tqlTraceDlg::PostMsg("[CoRegistry::%s]  DisconnectException3 caught - %s.", where, e.what());
    } catch (const CDisconnectExceptionBase&) {
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsg("[CoRegistry::%s] exception caught - %s.", where, e.what());
    }
}

}  // namespace

BOOL CoRegistry::IsOnline() const {
    return m_enabledEvent.IsSet() && m_eRequestOffline.load() == REQ_ONLINE ? TRUE : FALSE;
}

void CoRegistry::_InitializeThreads() {
    m_enabledEvent.Reset();
    m_stopEvent.Reset();
    m_receivedEvent.Reset();
    m_requestEvent.Reset();
    m_pollFinishedEvent.Set();
    m_nSuspendCount = 0;
    m_bOnlineHold = false;
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_strStreamError.clear();
    }
    m_thread = std::thread([this] { OutputStream(this); });
}

void CoRegistry::StopThread() {
    if (!m_thread.joinable()) return;
    m_bEndThread = true;
    m_enabledEvent.Reset();
    m_stopEvent.Set();     // wakes the wait of an offline registry
    m_requestEvent.Set();  // and that of an online one, at once
    m_thread.join();
}

void CoRegistry::SetStreamIO(IStreamIO* stream) {
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_regStream.SetStreamIO(stream);
}

int CoRegistry::OutputStream(void* registry) {
    auto* self = static_cast<CoRegistry*>(registry);
    for (auto& s : self->m_streamStats) s = 0;
    self->m_nRemainingRequests = 0;
    self->m_bPollInProgress = false;
    DWORD deadline = kNoDeadline;
    for (;;) {
        if (self->m_bEndThread) return 1;
        // Offline, the thread sleeps until the registry goes online or ends.
        if (plat::Event::WaitForMultiple({&self->m_enabledEvent, &self->m_stopEvent}, false, INFINITE) != WAIT_OBJECT_0)
            continue;
        if (self->m_bEndThread) return 1;
        const DWORD woke =
            plat::Event::WaitForMultiple({&self->m_requestEvent, &self->m_receivedEvent}, false,
                                         self->m_nPollPeriod.load() ? self->m_nPollPeriod.load() : 500);
        if (self->m_bEndThread) return 1;
        std::lock_guard<std::mutex> lock(self->m_streamMutex);
        if (woke == WAIT_OBJECT_0) self->_Thread_ProcessRequest();
        else if (woke == WAIT_TIMEOUT) self->_Thread_Poll();
        // A poll cycle that sent reads is given up after the poll time-out
        // unless its replies are in, even when the device never answers.
        if (self->m_bPollFlushed.exchange(false) && deadline == kNoDeadline && self->GetPollCount() > 0)
            deadline = Now() + self->m_nPollTimeoutMs;
        self->_Thread_ProcessReceived(deadline);
    }
}

void CoRegistry::RefreshStreamStatistics() {
    IStreamIO* io = m_regStream.GetStreamIO();
    if (!io) {
        for (auto& s : m_streamStats) s = 0;
        return;
    }
    int in = 0, out = 0, spare = 0;
    UINT dispatched = 0, pending = 0;
    DWORD bytes = 0;
    io->GetStatistics(&in, &out, &dispatched, &pending, &spare, &bytes);
    m_streamStats[0] = static_cast<DWORD>(in < 0 ? 0 : in);
    m_streamStats[1] = static_cast<DWORD>(out < 0 ? 0 : out);
    m_streamStats[2] = dispatched;
    m_streamStats[3] = pending;
    m_streamStats[4] = static_cast<DWORD>(spare < 0 ? 0 : spare);
    m_streamStats[5] = bytes;
    DWORD blocks = 0;
    io->GetBlocksAnswered(&blocks);
    m_streamStats[6] = blocks;
}

BOOL CoRegistry::_Thread_IsIdle() const {
    return m_nRemainingRequests.load() + m_streamStats[0].load() + m_streamStats[1].load() + m_streamStats[4].load() ==
                   0
               ? TRUE
               : FALSE;
}

void CoRegistry::QueueRequestLocked(RegNode* node) {
    m_requests.emplace_back(node, node->GetSerial());
    m_nRemainingRequests = static_cast<unsigned>(m_requests.size());
    m_requestEvent.Set();
}

void CoRegistry::QueueRequest(RegNode* node) {
    std::lock_guard<std::mutex> lock(m_requestMutex);
    QueueRequestLocked(node);
}

namespace {
// More unanswered requests than this are not kept: the oldest lost its reply.
constexpr size_t kMostUnanswered = 4096;
}  // namespace

void CoRegistry::NoteSent(RegNode* node) {
    Guard guard = Lock();
    node->MarkCmdSent();
    m_sent.push_back({node, node->GetSerial(), node->GetCmdTag()});
    if (m_sent.size() > kMostUnanswered) m_sent.pop_front();
}

bool CoRegistry::TakeReply(RegNode* node) {
    Guard guard = Lock();
    const uint64_t serial = node->GetSerial();
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
        if (it->node != node || it->serial != serial) continue;
        const uint64_t tag = it->tag;
        m_sent.erase(m_sent.begin(), it + 1);
        const bool answers = tag == node->GetCmdTag() && node->GetCmdPending() != RID_NULL;
        if (!answers)
            tqlTraceDlg::PostMsgWithFilter(TRACE_DIRECT_RW,
                                           "[CoRegistry::TakeReply] The reply to a command given up is dropped - %s",
                                           node->GetTraceName());
        return answers;
    }
    // Its request's record was given up as lost (the stream answered it
    // later than its packet): it answers the pending command if that went out.
    return node->GetCmdPending() != RID_NULL && node->IsCmdSent();
}

void CoRegistry::ForgetUnanswered() {
    const DatagramDecoder::State state = m_decoder.GetState();
    if ((state != DatagramDecoder::DG_START && state != DatagramDecoder::DG_WAIT) || m_regStream.GetSize() > 0) return;
    Guard guard = Lock();
    m_sent.clear();
}

void CoRegistry::_Thread_ProcessRequest() {
    m_requestEvent.Reset();
    // Requests share the stream's blocks: each is written behind the one
    // before it, the stream sends every block it fills, and what is left of
    // the last block goes once the queue is empty (or the thread stops
    // taking requests). A run of requests so takes the round trips its bytes
    // need, not one or two per request. Replies are decoded every
    // kBatchBytes on the way.
    bool unflushed = false;
    for (;;) {
        if (m_bEndThread || m_eRequestOffline.load() != REQ_ONLINE || m_bHoldRequests) {
            if (unflushed) Guarded("_Thread_ProcessRequest", [&] { m_regStream.Flush(); });
            return;
        }
        // Requests still in the out buffer wait for their replies.
        if (!unflushed) ForgetUnanswered();
        int written = 0;
        bool empty = false;
        Guarded("_Thread_ProcessRequest", [&] {
            while (written < kBatchBytes) {
                RegNode* node = nullptr;
                uint64_t serial = 0;
                {
                    std::lock_guard<std::mutex> lock(m_requestMutex);
                    if (m_requests.empty()) {
                        m_nRemainingRequests = 0;
                        empty = true;
                        break;
                    }
                    std::tie(node, serial) = m_requests.front();
                    m_requests.pop_front();
                    m_nRemainingRequests = static_cast<unsigned>(m_requests.size());
                }
                CByteArray request;
                {
                    Guard guard = Lock();
                    // A node deleted since it was queued is not written, nor
                    // one whose command was given up meanwhile; either way the
                    // requests behind it go on.
                    if (DescNode::FromLiveHandle(node, serial) != node) continue;
                    if (node->GetCmdPending() == RID_NULL) continue;
                    BlobStream one(&request);
                    if (!node->EncodeNode(one, node->GetCmdPending())) {
                        node->CompleteCmd(RID_Error);
                        tqlTraceDlg::PostMsg(
                            "[CoRegistry::_Thread_ProcessRequest] - ERROR, failed load request into OutBuffer. Node = %s",
                            node->GetTraceName());
                        continue;
                    }
                    if (!request.empty()) {
                        NoteSent(node);
                        // The read behind a write has a reply of its own.
                        if (node->HasReadBack()) NoteSent(node);
                    }
                }
                // Handed to the stream after the lock is released: the stream
                // sends (and waits for the device) whenever a block is full.
                if (!request.empty()) {
                    m_regStream.PutUChar(request.data(), static_cast<int>(request.size()));
                    unflushed = true;
                }
                written += request.empty() ? 1 : static_cast<int>(request.size());
            }
            if (empty && unflushed) {
                unflushed = false;
                m_regStream.Flush();
            }
            RefreshStreamStatistics();
            DWORD deadline = kNoDeadline;
            _Thread_ProcessReceived(deadline);
        });
        if (empty) return;
    }
}

void CoRegistry::_Thread_Poll() {
    if (m_bEndThread) return;
    if (m_bDbgPollStopped || GetPollCount() != 0 || !IsPoll() || !GetDataRoot()) return;
    ForgetUnanswered();
    Guarded("_Thread_Poll", [&] {
        RefreshStreamStatistics();
        m_bPollInProgress = true;
        m_pollFinishedEvent.Reset();
        // The cycle's reads are built under the lock and written to the
        // stream after it is released: a full out buffer makes the stream
        // send, and the getters of the GUI thread must not wait for the
        // device's answer.
        CByteArray reads;
        {
            Guard guard = Lock();
            BlobStream built(&reads);
            if (RegNode* root = GetDataRoot()) root->Poll(built);
        }
        if (!reads.empty()) m_regStream.PutUChar(reads.data(), static_cast<int>(reads.size()));
        m_regStream.Flush();
        m_bPollInProgress = false;
        m_bPollFlushed = true;
        RefreshStreamStatistics();
    });
    m_bPollInProgress = false;
}

void CoRegistry::_Thread_ProcessReceived(DWORD& pollDeadline) {
    if (IsOnline()) {
        const int waiting = m_regStream.GetSize();
        if (waiting > 0) {
            if (pollDeadline == kNoDeadline) {
                pollDeadline = Now() + m_nPollTimeoutMs;
                tqlTraceDlg::PostMsgWithFilter(TRACE_POLLING,
                                               "[CoRegistry::_Thread_ProcessReceived]Reset Poll timeout(10s) PollCount=%u",
                                               GetPollCount());
            }
            GetDataPending();
            if (GetPollCount() == 0) {
                m_pollFinishedEvent.Set();
                pollDeadline = kNoDeadline;
            }
        } else if (!IsPoll()) {
            pollDeadline = kNoDeadline;
        } else if (GetPollCount() == 0) {
            m_pollFinishedEvent.Set();
            pollDeadline = kNoDeadline;
        } else if (pollDeadline != kNoDeadline && static_cast<int32_t>(Now() - pollDeadline) > 0) {
            int64_t id = -1;
            {
                Guard guard = Lock();
                TqlVariant v;
                RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x500D, 0x20DF, 0, 0, 0};
                if (RegNode* node = GetRegNode(address); node && node->GetAttribute(ATTR_cvxValue, v))
                    VariantToInt64(v, id);
            }
            tqlTraceDlg::PostMsg("[CoRegistry::_Thread_ProcessReceived] - Poll timeout after 10 seconds on device %d "
                                 "(input Q len = %d, Poll Count = %u).  Resetting CmdPending(s)",
                                 static_cast<int>(id), waiting < 0 ? 0 : waiting, GetPollCount());
            {
                Guard guard = Lock();
                if (RegNode* root = GetDataRoot()) root->ClearAllCmdPending(TRUE);
            }
            m_nPollCount = 0;
            m_pollFinishedEvent.Set();
            pollDeadline = kNoDeadline;
        }
    }
    m_receivedEvent.Reset();
}

HRESULT CoRegistry::GetDataPending() { return m_decoder.GetDataPending(m_regStream); }

// ---- polling control ----

void CoRegistry::SuspendPolling(int suspend, const char* caller) {
    const char* who = caller ? caller : "NULL";
    if (suspend == 1) {
        const int count = ++m_nSuspendCount;
        tqlTraceDlg::PostMsgWithFilter(TRACE_ONLINE_STATE,
                                       "[CoRegistry::SuspendPolling] Function: %s is Suspending polling - count = %d",
                                       who, count);
        return;
    }
    int count = m_nSuspendCount.load();
    while (count > 0 && !m_nSuspendCount.compare_exchange_weak(count, count - 1)) {
    }
    // No hold is left, going online's neither: a later release of it must
    // not take a hold someone takes meanwhile.
    if (count <= 1) m_bOnlineHold = false;
    tqlTraceDlg::PostMsgWithFilter(TRACE_ONLINE_STATE,
                                   "[CoRegistry::SuspendPolling] Function: %s is Resuming polling - count = %d", who,
                                   m_nSuspendCount.load());
}

void CoRegistry::ReleaseOnlineHold(const char* caller) {
    if (m_bOnlineHold.exchange(false)) SuspendPolling(0, caller);
}

int CoRegistry::ForcePolling(int force) {
    const bool before = m_bForcePoll.exchange(force != 0);
    tqlTraceDlg::PostMsgWithFilter(TRACE_ONLINE_STATE, "[CoRegistry::ForcePolling] - %s", force ? "TRUE" : "FALSE");
    return before ? 1 : 0;
}

HRESULT CoRegistry::WaitForPollToFinish(DWORD ms) {
    return m_pollFinishedEvent.Wait(ms) == WAIT_OBJECT_0 ? S_OK : S_FALSE;
}

unsigned CoRegistry::IncrementPollCount() { return ++m_nPollCount; }

unsigned CoRegistry::DecrementPollCount() {
    unsigned count = m_nPollCount.load();
    while (count > 0 && !m_nPollCount.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
}

// ---- online state ----

void CoRegistry::SetStreamError(const std::string& message, int isError) {
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_strStreamError = message;
    }
    int expected = REQ_ONLINE;
    if (m_eRequestOffline.compare_exchange_strong(expected, REQ_GO_OFFLINE))
        tqlTraceDlg::PostMsg("[CoRegistry::SetStreamError]Set m_eRequestOffline = REQ_GO_OFFLINE");
    if (isError)
        tqlTraceDlg::PostMsg("[CoRegistry::SetStreamError]Stream error, Requesting Communications Shutdown, %s",
                             message.c_str());
    else
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::SetStreamError] Normal Request for Communications Shutdown, %s",
                                       message.c_str());
}

BOOL CoRegistry::_CheckForGoOffineRequest() {
    if (m_nSuppressGoOffline) return FALSE;
    int expected = REQ_GO_OFFLINE;
    if (!m_eRequestOffline.compare_exchange_strong(expected, REQ_GOING_OFFLINE)) return FALSE;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        error.swap(m_strStreamError);
    }
    if (error.empty()) {
        tqlTraceDlg::PostMsg("[CoRegistry::CheckForGoOffineRequest] REQ_GO_OFFLINE with no error");
    } else {
        tqlTraceDlg::PostMsg("[CoRegistry::CheckForGoOffineRequest] REQ_GO_OFFLINE with error: %s", error.c_str());
        plat::MessageBox("Disconnecting\n\nProblem: - " + error + "\n\nSolution: Check your connections.  Try again",
                         {}, MB_OK);
    }
    return TRUE;
}

HRESULT CoRegistry::OnSysTimer(UINT, LONG) {
    if (_CheckForGoOffineRequest()) _SetOnlineStatus(0);
    return IsOnline() ? S_OK : E_FAIL;
}

HRESULT CoRegistry::_SetOnlineStatus(int online) {
    if (online == 1) {
        _CheckForGoOffineRequest();
        if (IsOnline()) return S_OK;
    }
    m_receivedEvent.Reset();
    m_requestEvent.Reset();
    {
        Guard guard = Lock();
        m_sent.clear();
        if (RegNode* root = GetDataRoot()) {
            root->ClearAllCmdPending(FALSE);
            root->ClearAllBadPoll();
            std::string ignored;
            root->ClearAllCommunicationErrorCodes(ignored);
        }
    }
    for (auto& s : m_streamStats) s = 0;
    m_nRemainingRequests = 0;
    if (online == 1) {
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            m_requests.clear();
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_ONLINE_STATE, "[CoRegistry::_SetOnlineStatus] - Going online [REQ_ONLINE]");
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::_SetOnlineStatus] - Going online [REQ_ONLINE]");
        m_bDbgPollStopped = false;
        m_nPollCount = 0;
        // The poll period is read once, when first connected: a registry
        // that never goes online never touches the settings folder.
        if (m_nPollPeriod.load() == 0) {
            std::string ini;
            GetINIFileName(ini);
            m_nPollPeriod = static_cast<uint16_t>(GetPrivateProfileNumberIn("General", "POLL_RATE", 500, 1, 60000, ini.c_str()));
        }
        if (m_nSuspendCount.load() == 0) {
            m_bOnlineHold = true;
            SuspendPolling(1, "Going online - Auto suspend polling");
        }
        m_decoder.Reset();
        SetRegistrySubstate(REGSUB_ONLINE);
        m_bEditNotOnDevice = false;
        m_eRequestOffline = REQ_ONLINE;
        m_enabledEvent.Set();
    } else {
        tqlTraceDlg::PostMsgWithFilter(TRACE_ONLINE_STATE,
                                       "[CoRegistry::_SetOnlineStatus] - Going offline [REQ_OFFLINE]");
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CoRegistry::_SetOnlineStatus] - Going offline [REQ_OFFLINE]");
        SetRegistrySubstate(REGSUB_OFFLINE);
        m_enabledEvent.Reset();
        m_eRequestOffline = REQ_OFFLINE;
        {
            Guard guard = Lock();
            if (RegNode* root = GetDataRoot()) root->ClearAllCmdPending(FALSE);
        }
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_requests.clear();
    }
    Guard guard = Lock();
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {0x5023, 0x2150, 0, 0, 0};
    RegNode* node = GetDataRoot() ? GetRegNode(address) : nullptr;
    if (!GetDataRoot()) return E_FAIL;
    if (!node) return S_OK;
    TqlVariant flag(static_cast<short>(online == 1 ? 1 : 0));
    // What the online state sets off is the registry's own work.
    const RegNode::NotAnEdit connecting;
    return node->SetAttribute(ATTR_cvxValue, flag, static_cast<IDataSubscriber*>(nullptr), FALSE);
}

HRESULT CoRegistry::ClearAllCommunicationErrorCodes(const RegistryIdType* address, std::string& messages) {
    Guard guard = Lock();
    RegNode* node = (!address || address[0] == 0) ? GetDataRoot() : GetRegNode(address);
    if (!node) {
        messages = "/nParameter not found in registry";
        return E_INVALIDARG;
    }
    std::string collected;
    node->ClearAllCommunicationErrorCodes(collected);
    messages += collected;
    return collected.empty() ? S_OK : E_FAIL;
}
