/*
 * Carries one request at a time from a firmware dialog to the Modbus channel and blocks until its
 * answer, a lost channel or the wait limit ends it. ForceConnectToDevice creates the channel in
 * m_pLink; WindowProc turns its posted messages into queued answers in m_responses or into a
 * disconnect. _Request sends a copy of the caller's item and drains that queue while messages keep
 * flowing, so m_pLink can become null during a wait. The axis name and diagnostic counter steps
 * build on it and turn a bad status into a dialog and, depending on the choice, an exception.
 */
#include "fwupgrade/ComDlg.h"

#include "appframe/MainFrame.h"
#include "appframe/QdMessages.h"
#include "commhub/CommCodes.h"
#include "commhub/FshItem.h"
#include "commhub/ModbusDataItem.h"
#include "datacell/String.h"
#include "datacell/UInt16.h"
#include "fwupgrade/Exception.h"
#include "fwupgrade/ExceptDlg.h"
#include "fwupgrade/FlashMessages.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/dataexchange.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

#include <QDialog>
#include <QTimer>

#include <cstdio>

namespace {

// The message text for id is itself the printf format, so its placeholders must fit an unsigned
// long and, when text is given, a string after it. Results longer than 511 characters are cut.
std::string Formatted(UINT id, unsigned long address, const std::string& text = {}) {
    char buffer[512];
    if (text.empty())
        std::snprintf(buffer, sizeof buffer, LoadMessageString(id).c_str(), address);
    else
        std::snprintf(buffer, sizeof buffer, LoadMessageString(id).c_str(), address, text.c_str());
    return buffer;
}

}  // namespace

ComDlg::ComDlg(UINT templateId, QWidget* parent) : QdCommonDlgWithKorBaseHelp(templateId, parent, "Fwupgrade") {}

ComDlg::~ComDlg() {
    KillTimer();
    if (m_pLink) {
        m_pLink->SetClientWnd(nullptr);
        m_pLink->SetQuiet(TRUE);
        m_pLink->Disconnect();
        m_pLink->DestroyWindow();
        m_pLink = nullptr;
    }
    m_responses.clear();
    m_pRequest.reset();
    m_addresses.clear();
}

void ComDlg::OnInitDialog() {
    // The QTimer is a child of the window, which deletes it. m_nTimerId serves as a flag: without
    // a window it stays 0 and the dialog closes with IDCANCEL.
    if (Window()) {
        m_timer = new QTimer(Window());
        QObject::connect(m_timer, &QTimer::timeout, Window(), [this] { OnTimer(); });
        m_timer->start(kTimerMs);
        m_nTimerId = 8;
    }
    if (!m_nTimerId) {
        WarningBox(14152, 14153);
        EndDialog(IDCANCEL);
        return;
    }
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
}

BOOL ComDlg::IsTimerRunning() const { return m_timer && m_timer->isActive(); }

void ComDlg::KillTimer() {
    if (m_timer) m_timer->stop();
    m_nTimerId = 0;
}

// Posts the wish to close instead of closing, and WindowProc passes it on to OnFlashMessage. The
// version in this class ignores it, so a derived dialog must override that method to close on
// cancel.
void ComDlg::OnCancel() {
    // The derived dialog decides what a cancel means.
    PostMessage(GetSafeHwnd(), FlashMsg::FLASH_CLOSE(), 0, 0);
}

LRESULT ComDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == QdMsg::CC_EVENT()) return OnResponse(wParam, lParam);
    if (msg == QdMsg::CC_DISCONNECT()) return OnDisconnect(wParam, lParam);
    if (msg == FlashMsg::FLASH_CLOSE() || msg == FlashMsg::FLASH_UPDATE() || msg == FlashMsg::FLASH_CHANGE() ||
        msg == FlashMsg::FLASH_STATUS())
        return OnFlashMessage(msg, wParam, lParam);
    return 0;
}

LRESULT ComDlg::OnFlashMessage(UINT, WPARAM, LPARAM) { return 0; }

// Takes ownership of the answer whose pointer arrives in lParam and queues it for the loop in
// _Request; a null pointer is dropped.
LRESULT ComDlg::OnResponse(WPARAM, LPARAM lParam) {
    if (lParam) m_responses.emplace_back(reinterpret_cast<MsgItem*>(lParam));
    return 1;
}

LRESULT ComDlg::OnDisconnect(WPARAM, LPARAM) {
    // While ForceConnectToDevice is inside Connect the message is ignored: tearing the channel
    // down here would leave that method calling DestroyWindow on a null m_pLink.
    if (m_pLink && !m_bConnecting) DisconnectFromDevice();
    return 1;
}

void ComDlg::DisconnectFromDevice() {
    if (!m_pLink) return;
    m_pLink->SetClientWnd(nullptr);
    m_pLink->SetQuiet(TRUE);
    m_pLink->Disconnect();
    m_pLink->DestroyWindow();
    m_pLink = nullptr;
}

void ComDlg::CleanUp() {
    m_strWork.clear();
    m_pRequest.reset();
    m_responses.clear();
    m_bBusy = FALSE;
}

CONNECT_STATE ComDlg::ForceConnectToDevice(DWORD address, BOOL flag) {
    m_bBusy = TRUE;
    m_bConnecting = TRUE;
    CONNECT_STATE result = CS_CONNECTED;
    // An existing channel is kept and CS_CONNECTED returned, with address and flag unused. A
    // failed Connect leaves m_pLink null, so a later call starts afresh.
    if (!m_pLink) {
        m_pLink = new CommChannel("Modbus");
        m_pLink->SetType("Modbus");
        m_pLink->SetClientWnd(GetSafeHwnd());
        m_addresses = {address};
        result = m_pLink->Connect(m_addresses, GetSafeOwner(), flag);
        if (result != CS_CONNECTED) {
            m_pLink->DestroyWindow();
            m_pLink = nullptr;
        }
    }
    m_addresses.clear();
    m_bBusy = FALSE;
    m_bConnecting = FALSE;
    return result;
}

CONNECT_STATE ComDlg::ConnectToDevice(DWORD, BOOL) { return CS_CONNECTED; }

BOOL ComDlg::_Request(MsgItem* item, UINT address, bool direct, bool feedback) {
    m_bBusy = TRUE;
    if (!item->IsFshItem() && !item->GetPDI()) {
        item->SetStatus(kStatusNotFlash);
        m_bBusy = FALSE;
        return FALSE;
    }
    if (!m_pLink || !m_pLink->IsConnected2()) {
        item->SetStatus(kStatusNoAnswer);
        m_bBusy = FALSE;
        return FALSE;
    }
    // The channel gets a copy, since it keeps the object beyond this call while item stays with
    // the caller. After the hand-over, sent is used just for comparison with incoming answers.
    std::unique_ptr<CopyItem> copy = item->NewItem();
    auto* sent = static_cast<MsgItem*>(copy.get());
    const BOOL queued = direct ? m_pLink->OnRequest(sent, address) : m_pLink->OnRequest(sent);
    if (!queued) {
        item->SetStatus(kStatusNoAnswer);
        m_bBusy = FALSE;
        return FALSE;
    }
    (void)copy.release();  // the server owns it until it is answered
    if (feedback) Feedback(0);
    const DWORD start = GetSystemTick();
    bool late = false;
    while (GetSystemTick() - start <= m_nWaitLimitMs) {
        // ProcessIdle can run OnDisconnect, which clears m_pLink, so the pointer is tested anew on
        // each round.
        if (!m_pLink || !m_pLink->IsConnected2()) break;
        while (!m_responses.empty()) {
            std::unique_ptr<MsgItem> answer = std::move(m_responses.front());
            m_responses.pop_front();
            if (answer.get() != sent) continue;  // a stale answer of an earlier request
            *item = *answer;
            m_bBusy = FALSE;
            if (feedback) Feedback(0);
            return TRUE;
        }
        if (feedback && !late && GetSystemTick() - start > kFeedbackAfterMs) {
            late = true;
            Feedback(1);
        }
        // Lets pending messages through; OnResponse runs from here and fills m_responses. Without
        // this call no answer would reach the loop and the request would run to its limit.
        ProcessIdle();
    }
    // A lost channel and an expired wait both end here, so callers see status 14, "Time-out", for
    // either.
    item->SetStatus(kStatusNoAnswer);
    m_bBusy = FALSE;
    if (feedback) Feedback(2);
    return FALSE;
}

BOOL ComDlg::Write(MsgItem* item) { return _Request(item, 0, false, true); }
BOOL ComDlg::Read(MsgItem* item) { return _Request(item, 0, false, false); }
BOOL ComDlg::WriteDirect(MsgItem* item, UINT address) { return _Request(item, address, true, false); }
BOOL ComDlg::ReadDirect(MsgItem* item, UINT address) {
    const BOOL ok = _Request(item, address, true, false);
    if (!ok && item->GetStatus() == kStatusNotFlash) item->SetStatus(kStatusNoAnswer);
    return ok;
}

std::string ComDlg::StatusText(int32_t status) {
    switch (status) {
    case 0: return "Completed";
    case 1: return "No device";
    case kStatusNoAnswer: return "Time-out";
    case kStatusNotFlash: return "Not a flash request";
    case 17: return "End error";
    case 18: return "Write error";
    case 19: return "Read error";
    case 20: return "Start error";
    case 25: return "Canceled";
    case 26:
    case 27: return "Conflict";
    default: return "Error " + std::to_string(status);
    }
}

// m_strMessage must hold the problem text beforehand. The pending request is freed before
// throwing, since the exception skips the rest of the caller.
void ComDlg::_ReportAndThrow(UINT solutionId) {
    ExceptDlg dlg(m_strMessage.c_str(), solutionId, Window());
    dlg.DoModal();
    m_pRequest.reset();
    if (dlg.GetResult() == ExceptDlg::kAbortAll) throw Exception(Exception::kAbortAll);
    throw CUserException();
}

void ComDlg::ReadAxisName(FshDevInfo& device, std::string& name) {
    m_pRequest = std::make_unique<MsgItem>();
    m_pRequest->SetCommand(MSG_READ);
    m_pRequest->SetAtom(std::make_unique<String>(24, nullptr));
    m_pRequest->SetPDI(std::make_unique<ModbusDataItem>("DriveAxisName", 5, 12, FG_HOLDING_REGISTER));
    // The placeholder is set before any reading, so it remains when the read fails or ends in
    // status 26, which counts as acceptable here but fetches no name.
    name = "xxxx";
    if (!m_pLink || !m_pLink->IsConnected2()) {
        device.m_nStatus = 1;
    } else {
        ReadDirect(m_pRequest.get(), device.m_nAddress);
        device.m_nStatus = m_pRequest->GetStatus();
        if (device.m_nStatus == 0 && m_pRequest->GetAtom()) name = m_pRequest->GetAtom()->GetDataByString(0, 0);
    }
    if (device.m_nStatus == 0 || device.m_nStatus == 26) {
        m_pRequest.reset();
        return;
    }
    m_strMessage = device.m_nStatus == 1 ? Formatted(14103, device.m_nAddress)
                                         : Formatted(14443, device.m_nAddress, StatusText(device.m_nStatus));
    _ReportAndThrow(14110);
}

int ComDlg::ValidDevCount(const std::list<FshDevInfo*>& devices) {
    int n = 0;
    for (const FshDevInfo* d : devices)
        if (d && d->m_nStatus == 0) ++n;
    return n;
}

namespace {
// Sends one request for the whole list, and none when no device has status 0. The caller's request
// and message are filled through references, so m_pRequest owns the item during the wait. Abort
// returns normally, whereas Abort All marks the devices 25, "Canceled", and throws.
void DiagCounts(ComDlg& dlg, std::list<FshDevInfo*>& devices, bool clear, std::unique_ptr<MsgItem>& request,
                std::string& message) {
    if (ComDlg::ValidDevCount(devices) == 0) return;
    request = std::make_unique<MsgItem>();
    request->SetCommand(clear ? FSH_CLEAR_DIAG_COUNT : FSH_QUERY_DIAG_COUNT);
    request->SetAtom(std::make_unique<UInt16>(1, nullptr));
    request->SetPDI(std::make_unique<ModbusDataItem>(clear ? "ClearDiagCounters" : "QueryDiagCounters", 9999, 1,
                                                     FG_HOLDING_REGISTER));
    if (dlg.GetChannel() && dlg.GetChannel()->IsConnected2()) {
        if (clear)
            dlg.Write(request.get());
        else
            dlg.Read(request.get());
    } else {
        // Nothing can be sent without a channel.
        request->SetStatus(1);
    }
    const int32_t status = request->GetStatus();
    if (status == 0 || status == 26) {
        std::list<CObject*> objects(devices.begin(), devices.end());
        if (dlg.GetChannel()) dlg.GetChannel()->GetBroadcastDevices(objects);
        request.reset();
        return;
    }
    message = status == 1 ? Formatted(14103, 0) : Formatted(14443, 0, ComDlg::StatusText(status));
    ExceptDlg ex(message.c_str(), 14110, dlg.Window());
    ex.DoModal();
    request.reset();
    if (ex.GetResult() == ExceptDlg::kAbortAll) {
        for (FshDevInfo* d : devices) d->m_nStatus = 25;
        throw Exception(Exception::kAbortAll);
    }
}
}  // namespace

void ComDlg::ClearDiagCounts(std::list<FshDevInfo*>& devices) { DiagCounts(*this, devices, true, m_pRequest, m_strMessage); }

void ComDlg::VerifyDiagCounts(std::list<FshDevInfo*>& devices) {
    DiagCounts(*this, devices, false, m_pRequest, m_strMessage);
}

void ComDlg::PostFlashExit() {
    CWinApp* app = CWinApp::Get();
    if (plat::Window* frame = app ? app->GetMainWnd() : nullptr) PostMessage(frame->Handle(), QdMsg::FLASH_EXIT(), 0, 0);
}

ComDlg::UpgradeGuard::UpgradeGuard() {
    CWinApp* app = CWinApp::Get();
    // The cast gives null for a main window of another class, and the guard then does nothing at
    // either end.
    m_frame = app ? dynamic_cast<MainFrame*>(app->GetMainWnd()) : nullptr;
    if (m_frame) m_frame->SetFlashEnabled();
}

// Runs on an exception as well, so an aborted upgrade also releases the main frame. The call is
// direct, not posted, and is done before the scope is left.
ComDlg::UpgradeGuard::~UpgradeGuard() {
    if (m_frame) m_frame->OnFlashExit(0, 0);
}
