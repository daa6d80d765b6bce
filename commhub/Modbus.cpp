/*
 * Serves Modbus requests one at a time, as a state machine driven by ProcessTimer. QueueRequest
 * fills a request queue; each timer pass merges what it can into the work list and then runs the
 * current mode. A mode returns when a send or a response is not ready, so m_nPath, m_nSubPath,
 * m_pCurrent and m_packet carry the state to the next pass. Normal mode serves single devices; for
 * broadcasts and writes to several devices it puts the item back at the front and changes mode,
 * and the new mode takes it from there. ProcessTimer does nothing until Start has succeeded.
 */
#include "commhub/Modbus.h"

#include "commhub/CDefaults.h"
#include "commhub/CKernel.h"
#include "commhub/CRC16.h"
#include "commhub/CommText.h"
#include "commhub/SetupDialogs.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ProtocolStatsWnd.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIdentity.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbModbus.h"
#include "platform/gui/StatusWnd.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace {

// Set while a search works through an explicit address list.
bool g_listSearch = false;

}  // namespace

// The names are indexed by mode number, so their order must follow the mode constants; a number
// outside the range gives "Unknown".
const char* Modbus::ModeName(int mode) {
    static const char* const kNames[] = {"Background",     "Normal",         "Broadcast",
                                         "Multi",          "Normal Flash",   "Clear Diag Cnt",
                                         "Query Diag Cnt", "Broadcast Flash", "Normal Stream"};
    return mode >= 0 && mode <= kNormalStream ? kNames[mode] : "Unknown";
}

Modbus::Modbus(SerialDevice::SetupRunner setup) : plat::Window("Protocol") {
    CDefaults defaults;
    m_bTracing = defaults.GetTraceOption();
    SetVisible(m_bTracing != 0);
    // The statistics window is a widget, and Qt widgets need a full QApplication; under a plain
    // QCoreApplication tracing goes on without the window.
    if (m_bTracing && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The callback holds this engine's pointer, so the window must not outlive the engine's
        // members.
        m_pStatsWnd = std::make_unique<ProtocolStatsWnd>([this] { return StatisticsLines(); });
        m_pStatsWnd->show();
    }
    m_pSerial = std::make_unique<SerialDevice>(std::move(setup));
    m_pSerial->SetParent(this);
    m_nExtraMsgTimeout = defaults.GetCommhubInt("ExtraMsgTimeout", 0);
    m_nExtraPacketTimeout = defaults.GetCommhubInt("ExtraPacketTimeout", 0);
    m_nInterPacketDelayOverride = defaults.GetCommhubInt("InterPacketDelayOverride", 0);
    m_nErrorFlushTime = defaults.GetCommhubInt("ErrorFlushTime", 200);
    m_nExtraRetries = defaults.GetCommhubInt("ExtraRetries", 0);
    m_nExtraPacketDelayOverride = defaults.GetCommhubInt("ExtraPacketDelayOverride", 80);
    // The configured extra is added to the base time-out: an extra of 0 leaves the base alone.
    m_pSerial->SetMsgTimeout(static_cast<DWORD>(m_nExtraMsgTimeout) + m_nMsgTimeoutBase);
    m_pSerial->SetExtraPacketTimeout(static_cast<DWORD>(m_nExtraPacketTimeout));
    m_pSerial->SetErrorFlushTime(static_cast<DWORD>(m_nErrorFlushTime));
    m_pSerial->SetInterPacketDelayOverride(static_cast<DWORD>(m_nInterPacketDelayOverride));
    m_sendPos = m_work.end();
}

Modbus::~Modbus() {
    // Traced before anything is cleared, because the lines report the sizes of both lists.
    TraceStatistics();
    // The window goes before the lists and counters that its callback reads.
    m_pStatsWnd.reset();
    m_work.clear();
    m_requests.clear();
    m_devInfos.clear();
    m_pSerial.reset();
    m_pCurrent.reset();
}

BOOL Modbus::Start() {
    BOOL ok = m_pSerial->Start();
    if (ok) {
        m_nMaxNode = CDefaults().GetMaxNode();
        // 255 means that nothing has been sent yet; SendPacket then leaves the first packet
        // without the extra delay.
        m_nLastAddress = 255;
        m_bStarted = TRUE;
    }
    return ok;
}

// Returns a pointer into m_devInfos, or null for an unknown address. It stays valid only until a
// later search replaces that device's record, so callers should not keep it.
const DevInfo* Modbus::FindDevInfo(DWORD address) const {
    for (const auto& d : m_devInfos)
        if (d.m_nAddress == address) return &d;
    return nullptr;
}

// Each address is held once, so a repeated search does not raise the number of devices found.
void Modbus::AddFound(DWORD address) {
    if (std::find(m_foundDevices.begin(), m_foundDevices.end(), address) == m_foundDevices.end())
        m_foundDevices.push_back(address);
}

void Modbus::RemoveFound(DWORD address) {
    m_foundDevices.erase(std::remove(m_foundDevices.begin(), m_foundDevices.end(), address), m_foundDevices.end());
}

void Modbus::ProcessTimer() {
    if (!m_bStarted) return;
    m_pSerial->ProcessTimer();
    // The queue is emptied on every pass, so only requests that arrived since the last pass can
    // merge with each other; work already on the list is not touched.
    while (!m_requests.empty()) {
        std::unique_ptr<ProtocolItem> head = std::move(m_requests.front());
        m_requests.pop_front();
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            // A later request that the head takes in leaves the queue, and one it refuses waits to
            // become a head itself. With A, B and a second A that combines with the first, the
            // work list gets the merged A and then B.
            if (head->Combine(**it)) it = m_requests.erase(it);
            else ++it;
        }
        m_work.push_back(std::move(head));
        if (m_bTracing) ++m_nCompressed;
    }
    RunMode();
    RefreshStatistics();
}

void Modbus::RunMode() {
    switch (m_nPath) {
    case kBackground: ProcessBackground(); break;
    case kNormal: ProcessNormal(); break;
    case kBroadcast: ProcessBroadcast(); break;
    case kMulti: ProcessMulti(); break;
    // A mode without a branch here, such as flash or stream, falls back to normal.
    default: SetMode(kNormal); break;
    }
}

// One address above the limit refuses the whole request, which is answered at once and never
// queued or counted. Cast to a byte, 257 would reach device 1.
void Modbus::QueueRequest(std::unique_ptr<MsgItem> item, const AddressArray& addresses) {
    auto request = std::make_unique<ProtocolItem>(std::move(item), addresses, 0);
    if (std::any_of(addresses.begin(), addresses.end(), [](DWORD a) { return a > kMaxAddress; })) {
        // The address byte would wrap to another device.
        AnswerUnserved(std::move(request), ER_BAD_ADDRESS);
        return;
    }
    m_requests.push_back(std::move(request));
    if (m_bTracing) ++m_nRequests;
    RefreshStatistics();
}

BOOL Modbus::SendPacket(DWORD address, Packet& packet) {
    // The extra delay applies when the bus turns to another device and after every broadcast
    // (address 0). Sending to 5, 5 and 6 after Start delays only the packet to 6. The packet keeps
    // its delay, so a send that must be tried again on a later pass still has it although
    // m_nLastAddress already matches.
    if (address != m_nLastAddress || address == 0) {
        if (m_nLastAddress != 255) packet.m_nInterPacketDelay = static_cast<DWORD>(m_nExtraPacketDelayOverride);
        m_nLastAddress = address;
    }
    return m_pSerial->SendPacket(packet);
}

// FALSE means no response yet, and the caller stays in its step. TRUE covers failures too: the
// outcome is in the packet's status, and callers still have to check it. Each failed attempt is
// counted here, including those that a later retry makes good.
BOOL Modbus::ReadResponse(std::unique_ptr<Packet>& out) {
    if (!m_pSerial->ReadResponse(out)) return FALSE;
    m_nLastResponseTime = out->m_nPacketCompleteAt;
    if (out->m_nStatus == 0) {
        m_nLastTimeoutLimit = out->m_iPacketTimeout;
        m_nLastResponse = out->m_nPacketCompleteAt - out->m_nLastPacketTime;
        m_nMaxResponse = std::max(m_nMaxResponse, m_nLastResponse);
        m_nRetriesExecuted += out->m_nRetriesExecuted;
    } else {
        ++m_statusCounts[StatusCounterIndex(out->m_nStatus)];
        ++m_nErrorCount;
    }
    return TRUE;
}

// Takes ownership, so the item is gone when this returns and the caller's pointer is empty. Status
// and empty buffer are set before Acknowledge, so the answer is complete when it is given.
void Modbus::AnswerUnserved(std::unique_ptr<ProtocolItem> item, int32_t status) {
    if (!item) return;
    item->SetStatus(status);
    item->CreateBuffer(0, nullptr);
    item->Acknowledge();
}

// The item goes to the front, so the mode entered next takes this same item and the order of work
// is kept. The move leaves m_pCurrent null.
void Modbus::PutBack() {
    if (m_pCurrent) m_work.push_front(std::move(m_pCurrent));
}

void Modbus::TakeHeadAsCurrent() {
    // Whatever m_pCurrent still holds is released here without an answer, so an item must be
    // answered or put back before the next one is taken.
    m_pCurrent.reset();
    if (m_work.empty()) return;
    m_pCurrent = std::move(m_work.front());
    m_work.pop_front();
}

// On false the head, if there was one, is back on the list, m_pCurrent is null and the mode is
// normal; the caller must return without using the item.
bool Modbus::TakeHeadIf(const std::function<bool(const ProtocolItem&)>& served) {
    TakeHeadAsCurrent();
    if (m_pCurrent && served(*m_pCurrent)) return true;
    PutBack();
    SetMode(kNormal);
    return false;
}

void Modbus::RejectHead(int32_t status, const std::string& reason) {
    TakeHeadAsCurrent();
    if (m_pCurrent) {
        m_pCurrent->SetStatus(status);
        m_pCurrent->RejectDisconnect(reason);
        m_pCurrent.reset();
    }
    if (m_bTracing) ++m_nRejects;
    SetMode(kNormal);
}

// Steps: 0 waits for work, 1 takes and routes an item, 2 sends its frame, 3 reads the response.
// Steps 0 to 2 fall through, so a new item can go out in the pass that finds it. Step 3 goes back
// to 2 for a retry and to 0 after a valid answer.
void Modbus::ProcessNormal() {
    switch (m_nSubPath) {
    case 0:
        ++m_nBurst;
        // Listed addresses come before queued work: this test is made first, and the background
        // mode stays with the list until it is empty.
        if (!m_searchList.empty()) {
            SetMode(kBackground);
            return;
        }
        // Step 1 uses the head without a null test and relies on this check.
        if (m_work.empty()) return;
        m_nSubPath = 1;
        [[fallthrough]];
    case 1: {
        TakeHeadAsCurrent();
        // AnswerUnserved destroys the item behind this reference, so each branch that calls it
        // must return at once.
        ProtocolItem& item = *m_pCurrent;
        COMMAND c = item.GetCommand();
        // TRUE means that the item has been dealt with and m_pCurrent may be null.
        if (RouteFlashOrStream()) return;
        if (item.IsBroadcast()) {
            if (c == MSG_READ || c == FSH_READ) {
                // A read of every device has no single answer.
                AnswerUnserved(std::move(m_pCurrent), ER_BROADCAST);
                m_nSubPath = 0;
                return;
            }
            PutBack();
            SetMode(kBroadcast);
            return;
        }
        // A write to several devices moves to the multi mode, while a read is refused because one
        // buffer cannot hold several answers.
        if (item.IsMultiAddress()) {
            if (c == MSG_READ || c == FSH_READ) {
                AnswerUnserved(std::move(m_pCurrent), ER_BAD_ADDRESS);
                m_nSubPath = 0;
                return;
            }
            PutBack();
            SetMode(kMulti);
            return;
        }
        // The count is tested first, so GetAddress(0) is not asked of an item without addresses.
        if (item.GetNumAddresses() == 0 ||
            !BuildPacket(item, static_cast<BYTE>(item.GetAddress(0)), m_packet)) {
            // Nothing goes on the wire for an item that has no frame.
            AnswerUnserved(std::move(m_pCurrent), ER_BAD_PACKET);
            m_nSubPath = 0;
            return;
        }
        m_nSubPath = 2;
        [[fallthrough]];
    }
    case 2:
        if (SendStep(m_pCurrent->GetAddress(0), 3)) ++m_nInitiated;
        return;
    case 3: {
        std::unique_ptr<Packet> response;
        if (!ReadResponse(response)) return;
        if (IsValidPacket(m_packet, *response)) {
            auto decoded = DecodeResponse(*response);
            // The data and the status must be in place before Acknowledge gives the answer.
            m_pCurrent->CreateBuffer(decoded->GetBufSize(), decoded->GetBuffer());
            m_pCurrent->SetStatus(ER_OK);
            m_pCurrent->Acknowledge();
            m_pCurrent.reset();
            if (m_bTracing) ++m_nAcknowledged;
            m_nSubPath = 0;
            return;
        }
        if (m_packet.Retry()) {
            m_nSubPath = 2;
            return;
        }
        // Reached only when the packet has no retries left.
        AnswerOrDrop(response->m_nStatus);
        return;
    }
    default:
        m_nSubPath = 0;
        return;
    }
}

// On ER_OK the buffer stays as it is, so the caller must have stored the data beforehand; any
// other status empties it. Without a current item only the mode changes.
void Modbus::AnswerCurrent(int32_t status) {
    if (m_pCurrent) {
        m_pCurrent->SetStatus(status);
        if (status != ER_OK) m_pCurrent->CreateBuffer(0, nullptr);
        m_pCurrent->Acknowledge();
        m_pCurrent.reset();
        if (m_bTracing) ++(status == ER_OK ? m_nAcknowledged : m_nRejects);
    }
    SetMode(kNormal);
}

// An exception is a reply from a device that is still there, so the item is answered in the
// ordinary way. Any other failure is passed on as a disconnect with the status as text. That path
// uses m_pCurrent without a null test, so an item must be held.
void Modbus::AnswerOrDrop(int32_t status) {
    if (status == ER_EXCEPTION) {
        AnswerCurrent(ER_EXCEPTION);
        return;
    }
    std::string reason;
    ModbusTranslateResultToString(status, reason);
    m_pCurrent->SetStatus(status);
    m_pCurrent->CreateBuffer(0, nullptr);
    m_pCurrent->RejectDisconnect(reason);
    m_pCurrent.reset();
    if (m_bTracing) ++m_nRejects;
    SetMode(kNormal);
}

// FALSE leaves the item with the caller. TRUE means that it was answered and destroyed, and the
// step is already back at 0.
BOOL Modbus::RouteFlashOrStream() {
    COMMAND c = m_pCurrent->GetCommand();
    if (c == MSG_READ || c == MSG_WRITE) return FALSE;
    // Flash and stream work is served only by an engine that speaks them.
    AnswerUnserved(std::move(m_pCurrent), ER_BAD_PACKET);
    m_nSubPath = 0;
    return TRUE;
}

void Modbus::BuildSpecial(BYTE slave, const std::vector<BYTE>& body, int timeout, int retries, BOOL responseRequired) {
    std::vector<BYTE> frame;
    frame.reserve(body.size() + 3);  // the unit, the body and the CRC
    frame.push_back(slave);
    frame.insert(frame.end(), body.begin(), body.end());
    // The CRC covers the unit and the body, so it must be added last. A body of 5 bytes gives a
    // frame of 1 + 5 + 2 = 8.
    AppendCRC(frame);
    m_packet = Packet(static_cast<int>(frame.size()), frame.data(), slave, timeout);
    // Set after the assignment above, which replaces the whole packet and would undo earlier
    // settings.
    m_packet.SetRetries(retries);
    m_packet.m_bResponseRequired = responseRequired;
}

// Looks for one device per round: step 0 picks an address and builds the identity request, 4 sends
// it, 5 judges the response and 6 moves on. Addresses come from m_searchList while it has entries;
// otherwise the scan counts upwards and wraps round. Without a list, queued work is let in after
// each address, so it waits for one probe at most.
void Modbus::ProcessBackground() {
    switch (m_nSubPath) {
    case 0:
        g_listSearch = false;
        m_bListSearch = false;
        if (!m_searchList.empty()) {
            g_listSearch = m_bListSearch = true;
            m_nSearchAddress = m_searchList.front();
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground]Searching for %u", m_nSearchAddress);
        }
        // With a highest node of 32, address 33 wraps to 1. The lower bound of 1 keeps a zero or
        // negative setting from turning into a useless or huge limit in the cast.
        if (m_nSearchAddress == 0 || m_nSearchAddress > static_cast<WORD>(std::max<int16_t>(m_nMaxNode, 1))) m_nSearchAddress = 1;
        if (m_pKernel && m_pKernel->IsConflict(m_nSearchAddress)) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground]channel has conflict with this address %u",
                                           m_nSearchAddress);
            // An address in conflict is passed over with nothing sent; step 6 still takes it off
            // the list.
            m_nSubPath = 6;
            return;
        }
        {
            // The identity block, as many words as its decoder needs.
            constexpr int reg = MbCatalog::kIdentityRegister, words = MbCatalog::kIdentityWords;
            BuildSpecial(static_cast<BYTE>(m_nSearchAddress),
                         {MbModbus::READ_INPUT_REGISTERS, static_cast<BYTE>(reg >> 8), static_cast<BYTE>(reg),
                          static_cast<BYTE>(words >> 8), static_cast<BYTE>(words)},
                         150, m_nExtraRetries + 2, TRUE);
        }
        m_nSubPath = 4;
        [[fallthrough]];
    case 4:
        // A refused send leaves the step at 4, so the same packet is offered again on the next
        // pass.
        if (!SendPacket(m_nSearchAddress, m_packet)) return;
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground]Sent ProdInfoPkt modbus request packet");
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground]   xpacket: %s",
                                       m_packet.Dump().substr(0, 200).c_str());
        m_nSubPath = 5;
        return;
    case 5: {
        std::unique_ptr<Packet> response;
        if (!ReadResponse(response)) return;
        if (IsValidPacket(m_packet, *response)) {
            // Added on any valid response, and taken out again below if the identity cannot be
            // decoded.
            AddFound(m_nSearchAddress);
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground]Adding dev %lu",
                                           static_cast<unsigned long>(m_nSearchAddress));
            const BYTE* b = response->GetBuffer();
            constexpr int words = MbCatalog::kIdentityWords;
            std::vector<WORD> block;
            // The size is tested before the bytes are read. Unit, function and byte count take 3
            // bytes, so word i starts at 3 + 2 * i, high byte first: 0x12, 0x34 gives 0x1234. A
            // response of another shape leaves the block empty.
            if (response->GetSize() >= 3 + 2 * words && b[1] == MbModbus::READ_INPUT_REGISTERS && b[2] == 2 * words)
                for (int i = 0; i < words; ++i) block.push_back(static_cast<WORD>((b[3 + 2 * i] << 8) | b[4 + 2 * i]));
            MbDeviceIdentity identity;
            if (MbDeviceIdentity::Decode(block, identity)) {
                DevInfo d = DevInfo::FromIdentity(identity);
                d.SetBrissenUniqueID(block[0]);
                d.m_nAddress = m_nSearchAddress;
                m_scratch = d;
                // The old record goes first, so an address has one record and FindDevInfo does not
                // return a stale one.
                m_devInfos.remove_if([this](const DevInfo& x) { return x.m_nAddress == m_nSearchAddress; });
                m_devInfos.push_back(m_scratch);
            } else {
                tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                               "[Modbus::ProcessBackground]error, ProdInfoPkt had a bad response packet on %u",
                                               m_nSearchAddress);
                RemoveFound(m_nSearchAddress);
            }
            // Silence ends the probe without a call to Retry, which keeps empty addresses from
            // slowing the scan. Other failures show that something came back and may be retried.
            m_nSubPath = 6;
        } else if (response->m_nStatus == ER_TIMEOUT) {
            RemoveFound(m_nSearchAddress);
            if (m_bListSearch)
                tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN,
                                               "[Modbus::ProcessBackground] FYI, ER_TIMEOUT occurred while searching for address:%u",
                                               m_nSearchAddress);
            m_nSubPath = 6;
        } else if (m_packet.Retry()) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground] FYI, retrying ProdInfoPkt on %u",
                                           m_nSearchAddress);
            m_nSubPath = 4;
        } else {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground] error, ProdInfoPkt no retry on %u",
                                           m_nSearchAddress);
            m_nSubPath = 6;
        }
        return;
    }
    case 6:
        if (static_cast<int>(m_nSearchAddress) == m_nMaxNode) m_bFullScan = TRUE;
        // The address leaves the list only now, after its probe, so SearchDevices keeps waiting
        // until the last one is finished. The return comes before the test for queued work, which
        // therefore waits for the rest of the list.
        if (m_bListSearch && !m_searchList.empty()) {
            // Counts finished addresses for the progress display; SearchDevices runs it down
            // again.
            ++m_nPendingSteps;
            m_searchList.pop_front();
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[Modbus::ProcessBackground] FYI, search complete, found %d devices",
                                           static_cast<int>(m_foundDevices.size()));
            m_nSubPath = 0;
            return;
        }
        ++m_nSearchAddress;
        if (!m_work.empty()) {
            SetMode(kNormal);
            return;
        }
        m_nSubPath = 0;
        return;
    default:
        m_nSubPath = 0;
        return;
    }
}

// Fills the search list and pumps messages until the background mode has worked through it; no
// probe is made here. The engine must be started, since otherwise ProcessTimer returns early and
// the list never empties. TRUE means that the search was not canceled, not that a device was
// found. Address 0 anywhere in the list asks for all nodes from 1 to the maximum, and returns at
// once if m_bFullScan is set.
BOOL Modbus::SearchDevices(const AddressArray& addresses, QWidget* parent) {
    bool all = std::find(addresses.begin(), addresses.end(), 0u) != addresses.end();
    if (all) {
        if (m_bFullScan) return TRUE;
        m_nMaxNode = CDefaults().GetMaxNode();
        for (int a = 1; a <= m_nMaxNode; ++a) m_searchList.push_back(static_cast<WORD>(a));
    } else {
        for (DWORD a : addresses) m_searchList.push_back(static_cast<WORD>(a & 0xFFFF));
    }
    std::unique_ptr<StatusWnd> progress;
    // Up to 10 addresses are searched without a progress window, and so without a way to cancel.
    if (m_searchList.size() > 10)
        progress = std::make_unique<StatusWnd>(LoadMessageString(14267), parent, static_cast<int>(m_searchList.size()));
    BOOL canceled = FALSE;
    HWND self = Handle();
    while ((!m_searchList.empty() || m_nPendingSteps > 0) && !canceled && IsWindow(self)) {
        // Run down even without a progress window, because the loop goes on while the count is
        // above zero.
        for (; m_nPendingSteps > 0; --m_nPendingSteps)
            if (progress) progress->UpdateInfo(1);
        if (progress) canceled = progress->IsCanceled();
        if (!plat::PumpOneMessage()) {
            ProcessIdle();
            plat::WaitForMessage(10);
        }
    }
    if (progress) progress->DestroyWindow();
    if (canceled) {
        // Drops the addresses not yet searched; devices already found stay known.
        m_searchList.clear();
        return FALSE;
    }
    return TRUE;
}

// Sends the same write to each address in turn, with a new frame for each. With three addresses
// the index runs 0, 1, 2, and the item is answered ER_OK only after the third valid response. A
// device that fails beyond its retries ends the item with its status: later devices get nothing,
// while earlier ones keep what was written.
void Modbus::ProcessMulti() {
    switch (m_nSubPath) {
    case 0:
        TakeHeadAsCurrent();
        if (!m_pCurrent) {
            SetMode(kNormal);
            return;
        }
        if (!m_pCurrent->IsMultiAddress()) {
            AnswerUnserved(std::move(m_pCurrent), ER_BAD_ADDRESS);
            SetMode(kNormal);
            return;
        }
        // Must be reset for each item, as the index still holds the last one's position.
        m_nDeviceIndex = 0;
        if (!BuildPacket(*m_pCurrent, static_cast<BYTE>(m_pCurrent->GetAddress(0)), m_packet)) {
            AnswerUnserved(std::move(m_pCurrent), ER_BAD_PACKET);
            SetMode(kNormal);
            return;
        }
        m_nSubPath = 1;
        [[fallthrough]];
    case 1:
        if (SendStep(m_pCurrent->GetAddress(static_cast<int>(m_nDeviceIndex)), 2)) ++m_nInitiated;
        return;
    case 2: {
        std::unique_ptr<Packet> response;
        if (!ReadResponse(response)) return;
        if (IsValidPacket(m_packet, *response)) {
            if (++m_nDeviceIndex < static_cast<size_t>(m_pCurrent->GetNumAddresses())) {
                BuildPacket(*m_pCurrent, static_cast<BYTE>(m_pCurrent->GetAddress(static_cast<int>(m_nDeviceIndex))), m_packet);
                m_nSubPath = 1;
                return;
            }
            m_pCurrent->SetStatus(ER_OK);
        } else if (m_packet.Retry()) {
            m_nSubPath = 1;
            return;
        } else {
            m_pCurrent->SetStatus(response->m_nStatus);
        }
        // A write returns no data; the client gets one status for all the devices.
        m_pCurrent->CreateBuffer(0, nullptr);
        m_pCurrent->Acknowledge();
        m_pCurrent.reset();
        SetMode(kNormal);
        return;
    }
    default:
        SetMode(kNormal);
        return;
    }
}

// Builds the text anew on each call, for both the window and the trace. The casts to int make the
// arguments fit %d, a line is cut at 159 characters, and status counters at zero are left out.
std::vector<std::string> Modbus::StatisticsLines() const {
    std::vector<std::string> lines;
    auto line = [&lines](const char* format, auto... args) {
        char buf[160];
        std::snprintf(buf, sizeof buf, format, args...);
        lines.emplace_back(buf);
    };
    line("Requests %d", static_cast<int>(m_nRequests));
    line("Compressed requests %d", static_cast<int>(m_nCompressed));
    line("Initiated %d", static_cast<int>(m_nInitiated));
    line("Complete Response %d", static_cast<int>(m_nCompleteResponses));
    line("Acknowledge %d", static_cast<int>(m_nAcknowledged));
    line("Rejects %d", static_cast<int>(m_nRejects));
    line("Request list %d", static_cast<int>(m_requests.size()));
    line("PI list %d", static_cast<int>(m_work.size()));
    line("Path - %s", ModeName(m_nPath));
    line("subPath %d", static_cast<int>(m_nSubPath));
    line("Last Pkt timeout Limit %d msec", static_cast<int>(m_nLastTimeoutLimit));
    line("Last Pkt response %d msec", static_cast<int>(m_nLastResponse));
    line("Max Pkt response %d msec", static_cast<int>(m_nMaxResponse));
    line("Retries executed %d", m_nRetriesExecuted);
    line("Pkt Error Cnt %d", m_nErrorCount);
    for (int i = 0; i < kStatusCounters; ++i)
        if (m_statusCounts[i] > 0) line(" > %s %d", StatusCounterLabel(i), m_statusCounts[i]);
    return lines;
}

void Modbus::TraceStatistics() const {
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[Modbus::TqlTraceStatistics] -");
    for (const std::string& line : StatisticsLines())
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s %s", "     ", line.c_str());
}

void Modbus::RefreshStatistics() {
    // Without tracing there is no window, and this does nothing.
    if (m_pStatsWnd) m_pStatsWnd->Refresh();
}

int Modbus::Configure() {
    return RunModbusSetup();
}
