// File transfer to the motion option module and the firmware signals.
#include "drivelink/CTransferProgress2.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"
#include "platform/eventloop.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <chrono>
#include <thread>

namespace {
// CMP command codes; _CmpHeader puts the code in the last header byte.
constexpr BYTE kCmdOpen = 0x31;
constexpr BYTE kCmdData = 0x32;
constexpr BYTE kCmdClose = 0x35;
constexpr BYTE kCmdSignal = 0x15;
constexpr BYTE kCmdPoll = 0x24;
// A full block makes a command of 8 header bytes + 96 data bytes = 104 bytes.
constexpr size_t kDataBlock = 96;

void SleepMs(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

cKor3Transport::~cKor3Transport() {
    // The transfer's steps use this object's members: its thread ends first.
    Stop();
    // The worker reads m_pcFile and the window reads this object's state, so the window and the
    // file go only after the join.
    JoinThread();
    EndTransferProgressDialog();
    if (m_pcFile) std::fclose(m_pcFile);
}

// Builds the eight bytes that start every command; a payload is appended behind them. Device id
// and slot are cut to one byte each.
std::vector<BYTE> cKor3Transport::_CmpHeader(BYTE command) const {
    return {static_cast<BYTE>(m_nDeviceId), 0x40, static_cast<BYTE>(m_nCmpSlot), 0, 0x01, 0, 0, command};
}

// True means only that a reply of at least 8 bytes arrived. Whether the module accepted the
// command is a separate question, which the transfer steps ask with _CheckResponse.
bool cKor3Transport::_SendCmpCommand(const std::vector<BYTE>& command, std::vector<BYTE>& reply) {
    ModbusUse use(*this);
    reply.clear();
    if (!GetModbus()) return false;
    std::vector<BYTE> q = command;
    std::vector<BYTE> r;
    WORD got = 0;
    WORD code = GetModbus()->TxRxMessage(q, static_cast<WORD>(command.size()), r, kCmpReplyCapacity, &got);
    if (code != 0 || got < 8) return false;
    // The copy is limited to the smaller of the reported count and the buffer's real size, so the
    // length has to be tested again afterwards.
    reply.assign(r.begin(), r.begin() + std::min<size_t>(got, r.size()));
    return reply.size() >= 8;
}

void cKor3Transport::_FailTransfer() {
    // A transfer that ends here is never counted as complete.
    if (m_nTransferDone > m_nTransferTotal) m_nTransferDone = m_nTransferTotal.load();
    Stop();
}

// Opens the file on the module first and the PC file second, then publishes the size as the total.
// Any failure goes through _FailTransfer, so the count never passes the total.
void cKor3Transport::StartWork() {
    m_bTransferActive = 1;
    try {
        // The open command has 17 bytes: 8 of header, up to 8 of name and at least one zero after
        // the name. A longer name would overrun the space that the copy below fills.
        if (m_strDeviceFile.size() > 8) m_strDeviceFile.resize(8);
        std::vector<BYTE> open = _CmpHeader(kCmdOpen);
        open.resize(17, 0);
        std::copy(m_strDeviceFile.begin(), m_strDeviceFile.end(), open.begin() + 8);
        WriteParameter(m_nDeviceId, 0, 11, 26, 50);
        const DWORD previous = GetTimeout();
        // A nonzero erase timeout applies to the open command; the previous value is put back
        // before the result is judged.
        if (m_nFlashEraseTimeout != 0) SetTimeout(m_nFlashEraseTimeout);
        std::vector<BYTE> reply;
        const bool ok = _SendCmpCommand(open, reply) && _CheckResponse(reply);
        SetTimeout(previous);
        if (!ok) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[cKor3Transport::StartWork] File open of %s refused",
                                           m_strDeviceFile.c_str());
            _FailTransfer();
            return;
        }
        m_nTransferDone = 0;
        m_nTransferTotal = 0;
        m_pcFile = std::fopen(m_strPcFile.c_str(), "rb");
        if (!m_pcFile) {
            _FailTransfer();
            return;
        }
        std::fseek(m_pcFile, 0, SEEK_END);
        long size = std::ftell(m_pcFile);
        std::fseek(m_pcFile, 0, SEEK_SET);
        // An empty file, or a size that cannot be read, gives total 0, and the first DoWork then
        // sends the closing block at once.
        m_nTransferTotal = size > 0 ? static_cast<DWORD>(size) : 0;
    } catch (std::exception& e) {
        tqlTraceDlg::PostMsg("[cKor3Transport::StartWork] Exception caught, transfer ended: %s", e.what());
        _FailTransfer();
    }
}

// Each call sends one block. A 200-byte file goes out as 96, 96 and 8 bytes, followed by a step
// with a bare header that ends the data.
void cKor3Transport::DoWork() {
    if (!GetModbus() || !m_pcFile) {
        _FailTransfer();
        return;
    }
    try {
        bool last = false;
        if (m_nTransferDone >= m_nTransferTotal) {
            // The count goes one above the total before the last command is sent; if that command
            // fails, _FailTransfer takes the mark back. Stop makes this the final step, yet the
            // command below is still sent.
            m_nTransferDone = m_nTransferTotal + 1;
            Stop();
            last = true;
        }
        std::vector<BYTE> data = _CmpHeader(kCmdData);
        if (!last) {
            BYTE buf[kDataBlock];
            size_t n = std::fread(buf, 1, kDataBlock, m_pcFile);
            data.insert(data.end(), buf, buf + n);
            m_nTransferDone += static_cast<DWORD>(n);
            // A read of nothing before the total is reached would otherwise repeat without end.
            if (n == 0 && m_nTransferDone < m_nTransferTotal) {
                // The file shrank or cannot be read further.
                _FailTransfer();
                return;
            }
        }
        // On a TCP connection parameter 37 of the Ethernet module's menu is set to 1 before each
        // block; slot 2 means menu 16.
        if (m_nEthernetSlot != 0 && m_eComPriority == MODE_TCP) {
            WriteParameterMB(m_nDeviceId, static_cast<BYTE>(14 + m_nEthernetSlot), 37, 1);
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[cKor3Transport::DoWork] Set Menu%d.37 to %s ",
                                           14 + m_nEthernetSlot, "on(ethernet priority)");
        }
        std::vector<BYTE> reply;
        if (!_SendCmpCommand(data, reply) || !_CheckResponse(reply)) _FailTransfer();
    } catch (std::exception& e) {
        tqlTraceDlg::PostMsg("[cKor3Transport::DoWork] Exception caught, transfer ended: %s", e.what());
        _FailTransfer();
    }
}

// Closes the PC file, then asks the module to close its own. A refused or failed close takes back
// the complete mark.
void cKor3Transport::EndWork() {
    if (m_pcFile) {
        std::fclose(m_pcFile);
        m_pcFile = nullptr;
    }
    try {
        std::vector<BYTE> reply;
        if (GetModbus() && (!_SendCmpCommand(_CmpHeader(kCmdClose), reply) || !_CheckResponse(reply))) {
            // A file the module did not close is not a complete transfer.
            if (m_nTransferDone > m_nTransferTotal) m_nTransferDone = m_nTransferTotal.load();
        }
    } catch (std::exception& e) {
        tqlTraceDlg::PostMsg("[cKor3Transport::EndWork] Exception caught: %s", e.what());
        if (m_nTransferDone > m_nTransferTotal) m_nTransferDone = m_nTransferTotal.load();
    }
    m_bTransferActive = 0;
    // Set last, when the count has its final value, because FileSend watches this flag.
    m_bTransferOver = true;
}

// Blocks without a time limit on the done event. Clearing the flag lets a second call return at
// once.
void cKor3Transport::_WaitForWorker() {
    if (!m_bWorkerStarted) return;
    GetDoneEvent().Wait(INFINITE);
    m_bWorkerStarted = false;
}

HRESULT cKor3Transport::FileSend(UINT, const std::string& pcFile, const std::string& deviceFile, int overallTotal) {
    if (!GetModbus()) return E_FAIL;
    // An earlier worker must be over before the names and counters it uses are overwritten.
    if (m_bWorkerStarted) {
        Stop();
        _WaitForWorker();
    }
    m_strPcFile = pcFile;
    m_strDeviceFile = deviceFile;
    m_nTransferTotal = 0;
    m_nTransferDone = 0;
    m_bTransferActive = 0;
    m_bTransferOver = false;
    // Reset before the thread starts, or _WaitForWorker could return on the previous worker's
    // signal.
    GetDoneEvent().Reset();
    if (!CreateThread(0, 0, nullptr, 1)) {
        // No worker exists to set this flag, so it is restored here for IsTransferOver.
        m_bTransferOver = true;
        return E_FAIL;
    }
    m_bWorkerStarted = true;
    StartTransferProgressDialog(1, static_cast<DWORD>(overallTotal), 0);
    if (m_pProgressDlg) m_pProgressDlg->BeginImage();
    plat::EnteringEventLoop("a file transfer's wait");

    // The window's timers advance its state, so this thread keeps delivering
    // its events while it waits. The wait is bounded: a transfer whose count
    // stops moving is stopped, and once the worker is over the window has a
    // few seconds to close the image.
    DWORD lastDone = m_nTransferDone, lastMove = GetSystemTick(), overAt = 0;
    // The count stands still while the module handles the open command, so the erase timeout is
    // added: 30000 + 20000 allows 50000 ms without movement.
    const DWORD stall = m_nTransferStallMs + m_nFlashEraseTimeout;
    bool gaveUp = false;
    for (;;) {
        // With a window, its leaving state 1 ends the wait; without one, the worker's over flag
        // does.
        if (m_pProgressDlg && m_pProgressDlg->GetState() != 1) break;
        if (!m_pProgressDlg && m_bTransferOver) break;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        SleepMs(10);
        const DWORD now = GetSystemTick();
        if (m_nTransferDone != lastDone) {
            lastDone = m_nTransferDone;
            lastMove = now;
        }
        // The unsigned difference stays right when the tick counter wraps. gaveUp keeps the stop
        // and its trace line to one occurrence.
        if (!gaveUp && !m_bTransferOver && now - lastMove > stall) {
            tqlTraceDlg::PostMsg("[cKor3Transport::FileSend] No progress for %u ms, transfer stopped", stall);
            gaveUp = true;
            StopTransfer();
        }
        if (m_bTransferOver) {
            if (overAt == 0) overAt = now;
            else if (now - overAt > 10000) break;  // the window never closed the image
        }
    }
    _WaitForWorker();
    // Read only after the worker has ended. A transfer that was given up counts as failed even if
    // its last block still went through.
    const bool complete = m_nTransferDone > m_nTransferTotal && !gaveUp;
    if (m_pProgressDlg) return m_pProgressDlg->GetState() == 0 && complete ? S_OK : E_FAIL;
    return complete ? S_OK : E_FAIL;
}

void cKor3Transport::StopTransfer() { Stop(); }

// Prepares the counters without starting a worker; the count then moves through SetTransferStatus
// and the transfer ends with FinishFileTransfer.
void cKor3Transport::StartFileTransfer(DWORD total) {
    m_nTransferDone = 0;
    m_nTransferTotal = total;
    m_bTransferActive = 1;
    if (m_pProgressDlg) m_pProgressDlg->BeginImage();
}

// After a complete FileSend, done is one more than total, so a caller computing a percentage must
// allow for it.
BOOL cKor3Transport::GetTransferStatus(DWORD& done, DWORD& total) const {
    done = m_nTransferDone;
    total = m_nTransferTotal;
    return m_bTransferActive;
}

void cKor3Transport::StartTransferProgressDialog(UINT images, DWORD overallTotal, int) {
    // An existing window is kept. Without a QApplication no widget can be made, and FileSend then
    // runs with no window.
    if (m_pProgressDlg || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* dlg = new CTransferProgress2(this, QApplication::activeWindow(), m_progressPeriods);
    if (!dlg->Window()) {
        delete dlg;
        return;
    }
    dlg->SetImages(images);
    dlg->SetOverallTotal(overallTotal);
    dlg->Window()->show();
    dlg->Window()->raise();
    m_pProgressDlg = dlg;
}

void cKor3Transport::EndTransferProgressDialog() {
    // The pointer is cleared so that the null tests elsewhere hold and GetTransferState reports
    // -2.
    delete m_pProgressDlg;
    m_pProgressDlg = nullptr;
}

int cKor3Transport::GetTransferState() const { return m_pProgressDlg ? m_pProgressDlg->GetState() : -2; }

BOOL cKor3Transport::IsTransferAborted() const { return m_pProgressDlg && m_pProgressDlg->IsAborted() ? TRUE : FALSE; }

void cKor3Transport::SetTransferProgressMessage(const std::string& text) {
    if (m_pProgressDlg) m_pProgressDlg->SetMessage(text);
}

// Any other signal number fails before anything is sent.
HRESULT cKor3Transport::SignalFirmware(int signal) {
    if (signal == eSignalDPF) return SignalFirmware(std::string("DPF"));
    if (signal == eSignalCCF) return SignalFirmware(std::string("CCF"));
    return E_FAIL;
}

// Sends the signal and then polls until a reply comes. For "DPF" the command is 8 header bytes, a
// 2, three letters and a zero, 13 bytes in all.
HRESULT cKor3Transport::SignalFirmware(const std::string& signal) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[cKor3Transport::SignalFirmware] Signal sent: %s", signal.c_str());
    std::vector<BYTE> command = _CmpHeader(kCmdSignal);
    command.push_back(2);
    command.insert(command.end(), signal.begin(), signal.end());
    command.push_back(0);
    std::vector<BYTE> poll = _CmpHeader(kCmdPoll);
    poll.push_back(1);
    // Held across the signal and all its polls, not just for single exchanges.
    ModbusUse use(*this);
    if (!GetModbus()) return E_FAIL;
    std::vector<BYTE> reply;
    // The result is not used here; the polls below decide the outcome.
    _SendCmpCommand(command, reply);
    bool acknowledged = false;
    // Up to 101 polls with the default pause of 100 ms give about 10 seconds, plus the time of the
    // exchanges themselves.
    for (int i = 0; i < 101 && !acknowledged; ++i) {
        SleepMs(m_nSignalPollMs);
        acknowledged = _SendCmpCommand(poll, reply);
    }
    if (!acknowledged)
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[cKor3Transport::SignalFirmware] Signal %s was not acknowledged",
                                       signal.c_str());
    return acknowledged ? S_OK : E_FAIL;
}
