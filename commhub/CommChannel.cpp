/*
 * Links a client window to a shared engine. Connect refuses conflicting addresses, registers the
 * channel with the kernel, borrows an engine and searches for the devices. OnRequest then tags an
 * item with this channel and queues it on the engine, and OnResponse posts the answered item to
 * the client. Disconnect, a failed search and destruction all take the channel off the kernel's
 * list and release the engine.
 */
#include "commhub/CommChannel.h"

#include "commhub/CDefaults.h"
#include "commhub/CKernel.h"
#include "commhub/CommMessages.h"
#include "commhub/Modbus.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>

CommChannel::CommChannel() : plat::Window("Channel") { CommonConstruct(); }

CommChannel::CommChannel(const char* protocol) : plat::Window("Channel") {
    CommonConstruct();
    m_strType = protocol ? protocol : "";
}

void CommChannel::CommonConstruct() {
    // Read once per channel: the option makes the window visible and turns on the request and
    // response counts.
    m_bTracing = CDefaults().GetTraceOption();
    SetVisible(m_bTracing != 0);
}

CommChannel::~CommChannel() { OnDestroy(); }

void CommChannel::DestroyWindow() {
    OnDestroy();
    delete this;
}

void CommChannel::OnDestroy() {
    // DestroyWindow runs this and then deletes the object, whose destructor runs it again; the
    // flag lets the second pass do nothing. The client gets no disconnect message on this path.
    if (m_destroyed) return;
    m_destroyed = true;
    if (CKernel* kernel = CKernel::Get()) kernel->DeleteChannel(this);
    DetachFromProtocol();
    MarkUnconnected();
}

LRESULT CommChannel::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

int CommChannel::Configure(QWidget*) {
    CKernel* kernel = CKernel::Get();
    if (!kernel) return 0;
    std::list<const ProtocolType*> choices;
    kernel->GetProtocolChoices(choices);
    if (m_strType.empty() && choices.size() == 1) m_strType = choices.front()->m_strName;
    return kernel->ConfigureProtocol(m_strType);
}

CONNECT_STATE CommChannel::Connect(const AddressArray& addresses, QWidget* parent, BOOL exclusive) {
    m_bExclusive = exclusive;
    CKernel* kernel = CKernel::Get();
    if (!kernel) return CS_FAILURE;
    if (m_strType.empty()) {
        std::list<const ProtocolType*> choices;
        kernel->GetProtocolChoices(choices);
        if (choices.size() == 1) m_strType = choices.front()->m_strName;
    }
    // Checked before anything is registered, so a refused channel has nothing to undo and keeps
    // its client window.
    if (kernel->IsConflict(addresses, exclusive)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CommChannel::Connect] Error, address conflict occurred");
        return CS_ADDRESS_CONFLICT;
    }
    // The kernel's conflict checks pass over a listed channel until its connected flag is set,
    // which takes a successful search.
    kernel->AddChannel(this);
    m_pProtocol = kernel->AddProtocol(m_strType);
    if (!m_pProtocol) {
        kernel->DeleteChannel(this);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[CommChannel::Connect] Error, Modbus object could not be found/instantiated");
        return CS_FAILURE;
    }
    m_targets.clear();
    // Only the low 16 bits count: 0x20005 is kept as 5.
    for (DWORD a : addresses) m_targets.push_back(a & 0xFFFF);
    m_bConnected = m_pProtocol->SearchDevices(m_targets, parent);
    if (m_bConnected) return CS_CONNECTED;
    kernel->DeleteChannel(this);
    DetachFromProtocol();
    MarkUnconnected();
    // This also forgets the client window, so the client must call SetClientWnd again before
    // another attempt.
    InformClientOfDisconnect();
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CommChannel::Connect] Error, No connected devices found");
    return CS_FAILURE;
}

void CommChannel::Disconnect() {
    if (m_bConnected) {
        if (CKernel* kernel = CKernel::Get()) kernel->DeleteChannel(this);
        DetachFromProtocol();
        MarkUnconnected();
        InformClientOfDisconnect();
    }
    // The type is cleared even when the channel was not connected. A later Connect fills it in
    // again if the kernel offers exactly one protocol.
    m_strType.clear();
}

BOOL CommChannel::IsConnected() {
    if (!m_bConnected || !m_pProtocol) return FALSE;
    const AddressArray& found = m_pProtocol->GetFoundDevices();
    if (!found.empty()) {
        bool all = true;
        // With targets 3 and 7 and only 3 found, the loop stops at 7 and the channel disconnects.
        // A target 0 reached before a missing one is satisfied by whatever device was found.
        for (DWORD t : m_targets) {
            if (t == 0) return TRUE;
            if (std::find(found.begin(), found.end(), t) == found.end()) {
                all = false;
                break;
            }
        }
        if (all) return TRUE;
    }
    // Stored before Disconnect posts its message, so the client finds the reason when it asks.
    m_strReason = LoadMessageString(14307);
    Disconnect();
    return FALSE;
}

BOOL CommChannel::IsConflict(DWORD address, BOOL exclusive) const {
    // Channels may share addresses as long as neither side is exclusive. Otherwise 0 on either
    // side meets everything: an exclusive channel on 5 conflicts with 5 and 0, but not with 6.
    if (!m_bExclusive && !exclusive) return FALSE;
    if (address == 0) return TRUE;
    for (DWORD t : m_targets)
        if (t == address || t == 0) return TRUE;
    return FALSE;
}

BOOL CommChannel::IsBroadcasting() const {
    return std::find(m_targets.begin(), m_targets.end(), 0u) != m_targets.end();
}

void CommChannel::DetachFromProtocol() {
    if (!m_pProtocol) return;
    if (CKernel* kernel = CKernel::Get()) kernel->DeleteProtocol(m_pProtocol);
    m_pProtocol = nullptr;
}

void CommChannel::DeleteProtocolReference() {
    if (!m_pProtocol) return;
    // Unlike DetachFromProtocol this leaves the kernel's list alone; an engine left at zero is
    // removed by the kernel's next tick.
    if (m_pProtocol->m_nUseCount > 0) --m_pProtocol->m_nUseCount;
    m_pProtocol = nullptr;
}

void CommChannel::InformClientOfDisconnect() {
    if (m_hClientWnd && !m_bQuiet) PostMessage(m_hClientWnd, Qd_CC_DISCONNECT, 0, 0);
    m_hClientWnd = nullptr;
}

BOOL CommChannel::QueueToEngine(MsgItem* item, const AddressArray& addresses) {
    // Ownership passes only after this check, so on FALSE the item still belongs to the caller.
    if (!m_pProtocol) return FALSE;
    item->SetChannel(this);
    m_pProtocol->QueueRequest(std::unique_ptr<MsgItem>(item), addresses);
    return TRUE;
}

BOOL CommChannel::OnRequest(MsgItem* item) {
    if (!item || !m_bConnected) return FALSE;
    if (m_bTracing) ++m_nRequests;
    if ((item->GetCommand() == MSG_READ || item->GetCommand() == FSH_READ) && IsBroadcasting()) {
        // A read of every device has no single answer.
        item->SetStatus(ER_BROADCAST);
        OnResponse(item);
        // TRUE although nothing was queued, because OnResponse has already taken the item.
        return TRUE;
    }
    return QueueToEngine(item, m_targets);
}

BOOL CommChannel::OnRequest(MsgItem* item, DWORD address) {
    if (!item || !m_bConnected) return FALSE;
    if (m_bTracing) ++m_nRequests;
    // The address goes to the engine as given; m_targets is not consulted.
    return QueueToEngine(item, AddressArray{address});
}

void CommChannel::OnResponse(MsgItem* item) {
    std::unique_ptr<MsgItem> owned(item);
    if (m_bTracing) ++m_nResponses;
    // The item is released only once the post has succeeded; otherwise the unique_ptr deletes it
    // on return.
    if (m_hClientWnd && PostMessage(m_hClientWnd, Qd_CC_EVENT, 0, reinterpret_cast<LPARAM>(owned.get())))
        (void)owned.release();  // the client owns it now
}

void CommChannel::QueryForAttachedDevs(AddressArray& out) const {
    if (m_pProtocol) out = m_pProtocol->GetFoundDevices();
}

BOOL CommChannel::GetDeviceInfo(unsigned address, DevInfo& out) const {
    if (!m_pProtocol) return FALSE;
    const DevInfo* d = m_pProtocol->FindDevInfo(address);
    if (!d) return FALSE;
    out = *d;
    return TRUE;
}

BOOL CommChannel::GetDeviceOption1ID(unsigned address, WORD& out) const {
    if (!m_pProtocol) return FALSE;
    const DevInfo* d = m_pProtocol->FindDevInfo(address);
    if (!d) return FALSE;
    out = d->m_nOption1Id;
    return TRUE;
}

unsigned CommChannel::GetNumAttachedDevs() const {
    return m_pProtocol ? static_cast<unsigned>(m_pProtocol->GetFoundDevices().size()) : 0u;
}

BOOL CommChannel::IsValidAddress(DWORD address) const {
    // Widened to 64 bits so that large addresses stay positive: 0xFFFFFFFF compares as 4294967295,
    // not as -1.
    return address != 0 && static_cast<int64_t>(address) <= CDefaults().GetMaxNode();
}

DWORD CommChannel::GetMaxAddress() const { return static_cast<DWORD>(CDefaults().GetMaxNode()); }

int CommChannel::GetDeviceHandle() const { return m_pProtocol ? m_pProtocol->GetSerialDevice().GetDeviceHandle() : -1; }

BOOL CommChannel::GetBroadcastDevices(std::list<CObject*>& devices) {
    if (!m_bConnected) return FALSE;
    if (m_pProtocol) m_pProtocol->GetBroadcastDevices(devices);
    return TRUE;
}

void CommChannel::SetFshProgrammingRev(WORD revision, WORD deviceType) {
    // Without an engine the values are dropped, not kept for a later Connect. The same holds for
    // SetFshSectorSize.
    if (m_pProtocol) m_pProtocol->SetFshProgrammingRev(revision, deviceType);
}

void CommChannel::SetFshSectorSize(WORD count) {
    if (m_pProtocol) m_pProtocol->SetFshSectorSize(count);
}
