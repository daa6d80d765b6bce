/*
 * Carries one request at a time over a serial port. SendPacket copies the request into m_sendQueue
 * and runs ProcessTimer, whose state machine writes it, gathers the reply in m_receive and calls
 * Finish, which puts a completed copy in m_receiveQueue for ReadResponse. m_bBusy spans that whole
 * round trip, so the caller has to collect the result, a failure included, before the next send is
 * accepted. ProcessTimer does nothing until Start has succeeded; a packet sent earlier stays
 * queued, and Stop drops whatever is queued or under way.
 */
#include "commhub/SerialDevice.h"

#include "commhub/CDefaults.h"
#include "commhub/CKernel.h"
#include "commhub/CommText.h"
#include "commhub/Modbus.h"
#include "commhub/ProgramKeyRegisters.h"
#include "drivelink/DisconnectException.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

CALDX_IMPLEMENT_DYNAMIC(SerialDevice, CObject)

namespace {

void SleepMs(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Deadlines compare as signed differences so that the tick counter may wrap.
bool Past(DWORD now, DWORD deadline) { return static_cast<int32_t>(now - deadline) > 0; }

// Returns before the dump is built unless the kernel is tracing, so untraced traffic costs no
// formatting. A zero status is left out even when withStatus is set.
void LogPacket(const char* what, const Packet& packet, bool withStatus) {
    CKernel* kernel = CKernel::Get();
    if (!kernel || !kernel->IsTracing()) return;
    std::string text = what;
    if (withStatus && packet.m_nStatus != 0) {
        std::string status;
        ModbusTranslateResultToString(packet.m_nStatus, status);
        char buf[32];
        std::snprintf(buf, sizeof buf, "status = %.8lx ", static_cast<unsigned long>(packet.m_nStatus));
        text += buf + status;
    }
    kernel->Trace(text + packet.Dump() + "\n");
}

// Radio-button order of the setup dialog's baud group.
constexpr int32_t kBauds[] = {9600, 19200, 38400, 57600, 115200};

}  // namespace

// The settings are read here already so that GetPort and operator== have a port to work with
// before Start.
SerialDevice::SerialDevice(SetupRunner setup) : m_setup(std::move(setup)) { GetBaudPort(m_nBaud, m_nPort); }

SerialDevice::~SerialDevice() { m_port.Close(); }

void SerialDevice::GetBaudPort(int32_t& baud, int16_t& port) const {
    CDefaults defaults;
    baud = defaults.GetBaudRate();
    port = defaults.GetSerialPort();
}

// Reads the settings again, since they may have changed after construction. A port or baud rate of
// -1 or 0 counts as missing and runs Configure, whose result 2 ends the attempt before a port is
// opened.
BOOL SerialDevice::Start() {
    GetBaudPort(m_nBaud, m_nPort);
    if (m_nBaud == -1 || m_nBaud == 0 || m_nPort == -1 || m_nPort == 0) {
        if (Configure() == 2) return FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[SerialDevice::Start]Commhub opening COM%u",
                                   static_cast<unsigned>(m_nPort));
    if (m_nPort <= 0 || !m_port.Open("COM" + std::to_string(m_nPort))) {
        ShowError(0);
        tqlTraceDlg::PostMsg("[SerialDevice::Start] Failed to open COM%u", static_cast<unsigned>(m_nPort));
        return FALSE;
    }
    if (!SetupConnection()) {
        AppErrorBox(14138);
        m_port.Close();
        return FALSE;
    }
    m_port.Purge();
    // Set last: ProcessTimer returns at once while this is FALSE, so no packet is written to a
    // port that is still being set up.
    m_bStarted = TRUE;
    return TRUE;
}

BOOL SerialDevice::SetupConnection() {
    // 8 data bits, no parity, two stop bits, no flow control; reads return
    // at once with what has arrived, writes have no time-out.
    if (!m_port.Configure(static_cast<DWORD>(m_nBaud), 8, NOPARITY, TWOSTOPBITS, 0)) return FALSE;
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
    return m_port.SetTimeouts(t) ? TRUE : FALSE;
}

// Requests and replies still held are discarded without being completed, so no result for them
// ever reaches ReadResponse. Clearing m_bBusy lets SendPacket accept a packet again.
void SerialDevice::Stop() {
    m_bStarted = FALSE;
    m_nState = kIdle;
    m_bBusy = FALSE;
    m_sendQueue.clear();
    m_receiveQueue.clear();
    m_pCurrent.reset();
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[SerialDevice::Stop]Commhub Closing serial interface");
    m_port.Close();
}

// Not const, because m_guardScan carries what it has seen from one frame to the next; frames must
// therefore pass through here in the order they are sent.
bool SerialDevice::CarriesGuardedValue(const Packet& packet) {
    const BYTE* frame = packet.GetBuffer();
    const int size = packet.GetSize();
    // The registers a write frame carries: a single register (function 6)
    // or a block of them (function 16, after its byte count); the CRC ends both.
    size_t first = 0, count = 0;
    // Function 6 has its value in bytes 4 and 5. Function 16 has 7 bytes before the data and 2 of
    // CRC after it, so a 13-byte frame holds at most 13 - 9 = 4 data bytes, and a larger byte
    // count in frame[6] is cut to 4 to keep the scan inside the frame.
    if (frame && size >= 8 && frame[1] == 6) first = 4, count = 2;
    else if (frame && size >= 9 && frame[1] == 16) first = 7, count = std::min<size_t>(frame[6], static_cast<size_t>(size) - 9);
    else return false;
    return m_guardScan.Scan(frame + first, count) != std::string::npos;
}

BOOL SerialDevice::SendPacket(Packet& packet) {
    if (m_bBusy) return FALSE;
    m_bBusy = TRUE;
    // Both checks run even if the first already marked the packet, so the scanner misses no frame.
    // They come before the copy and the trace below, so the queued packet has the mark when it is
    // dumped.
    if (TouchesProgramKey(packet.GetBuffer(), packet.GetSize())) packet.m_bSecret = TRUE;
    // A registry datagram may be written in several frames: a guarded
    // write split across two of them is hidden as one within a frame is.
    if (CarriesGuardedValue(packet)) packet.m_bSecret = TRUE;
    auto queued = std::make_unique<Packet>(packet);
    LogPacket(" sent(queue): ", *queued, false);
    m_sendQueue.push_back(std::move(queued));
    // Runs the state machine now, so that an idle device starts on the packet without waiting for
    // the next tick.
    ProcessTimer();
    return TRUE;
}

// Taking the reply is what clears m_bBusy. When the queue is empty, out and the busy flag stay as
// they were.
BOOL SerialDevice::ReadResponse(std::unique_ptr<Packet>& out) {
    if (m_receiveQueue.empty()) return FALSE;
    out = std::move(m_receiveQueue.front());
    m_receiveQueue.pop_front();
    LogPacket("rcv'd (queue): ", *out, true);
    m_bBusy = FALSE;
    return TRUE;
}

// Completes the current packet and queues a copy; m_pCurrent itself stays, because the time-out
// trace still reads it afterwards. The state is left to the caller, which chooses between kIdle
// and the error flush.
void SerialDevice::Finish(int32_t status, bool withBytes) {
    m_pCurrent->Complete(withBytes ? m_nReceived : 0, withBytes ? m_receive : nullptr, status);
    m_receiveQueue.push_back(std::make_unique<Packet>(*m_pCurrent));
}

// Appends behind the m_nReceived bytes already held but does not advance that count; the caller
// does. While flushing the count stays 0, so each read reuses the whole buffer.
int SerialDevice::ReadAvailable() {
    DWORD got = 0;
    if (!m_port.ReadFor(m_receive + m_nReceived, static_cast<DWORD>(kReceiveBuffer - m_nReceived), got, 0, 0)) return -1;
    return static_cast<int>(got);
}

// Leaves the state at kWritten on success. On failure the packet is completed with ER_WRITE and
// the state returns to kIdle, so the caller still gets a result to read. m_nWriteTime is taken
// before the write and is the base of the elapsed times in the traces.
void SerialDevice::Write(bool afterDelay) {
    m_nWriteTime = GetSystemTick();
    DWORD written = 0;
    if (!m_port.Write(m_pCurrent->GetBuffer(), static_cast<DWORD>(m_pCurrent->GetSize()), written)) {
        tqlTraceDlg::PostMsg(afterDelay ? "[SerialDevice::ProcessTimer] Comm write error - request packet (after "
                                          "interPacketDelay) {Packet ID: %d} %s"
                                        : "[SerialDevice::ProcessTimer] Comm write error - request packet {Packet ID: %d} %s",
                             static_cast<int>(m_nCurrentId), std::strerror(errno));
        Finish(ER_WRITE, false);
        m_nState = kIdle;
        return;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                   afterDelay ? "[SerialDevice::ProcessTimer]Wrote Request after interpacket delay {Packet ID: %d}"
                                              : "[SerialDevice::ProcessTimer]Wrote Request{Packet ID: %d}",
                                   static_cast<int>(m_nCurrentId));
    m_nReceived = static_cast<int>(written);  // bytes of the last write until the reply begins
    m_nState = kWritten;
}

// In this loop, continue runs the next state within the same call and return waits for the next
// tick. A request without delay thus goes from kIdle through kWritten to its first read in one
// call. The clock is read again on each pass, so time spent sleeping or writing is not missing
// from the deadlines set later.
void SerialDevice::ProcessTimer() {
    if (!m_bStarted) return;
    for (;;) {
        DWORD now = GetSystemTick();
        switch (m_nState) {
        case kIdle: {
            if (m_sendQueue.empty()) return;
            m_pCurrent = std::move(m_sendQueue.front());
            m_sendQueue.pop_front();
            m_nCurrentId = m_pCurrent->m_nId;
            // This pause and the drains below block the calling thread.
            SleepMs(4);
            m_port.DrainFor(kTransmitEmptyLimit);
            if (m_pCurrent->m_nInterPacketDelay != 0) {
                // The override does not replace the packet's own delay but comes before it: with
                // an override of 50 and a delay of 20, the device sleeps 50 ms and then waits out
                // the 20 ms in kDelay.
                if (m_nInterPacketDelayOverride != 0) SleepMs(m_nInterPacketDelayOverride);
                else m_port.DrainFor(kTransmitEmptyLimit);  // bounded: never waits for ever
            }
            // Read afresh, since now dates from before the sleep and the drains.
            m_pCurrent->m_nLastPacketTime = GetSystemTick();
            if (m_pCurrent->m_nInterPacketDelay == 0) {
                Write(false);
                continue;
            }
            m_nState = kDelay;
            return;
        }
        case kDelay:
            // Strictly greater, so a delay of 20 ms lets the write go at 21 ms at the earliest, on
            // whichever tick comes next.
            if (now - m_pCurrent->m_nLastPacketTime > m_pCurrent->m_nInterPacketDelay) {
                Write(true);
                continue;
            }
            return;
        case kWritten:
            // m_nReceived still holds the number of bytes written: 6 for an 8-byte request means a
            // short write, which fails the packet.
            if (m_nReceived < m_pCurrent->GetSize()) {
                tqlTraceDlg::PostMsg("[SerialDevice::ProcessTimer] communications write error #%i {Packet ID: %d}", errno,
                                     static_cast<int>(m_nCurrentId));
                Finish(ER_WRITE, false);
                m_nState = kIdle;
                continue;
            }
            // A request without a reply is also queued as completed, with no bytes, because
            // m_bBusy is cleared only when ReadResponse takes it.
            if (!m_pCurrent->m_bResponseRequired) {
                Finish(ER_OK, false);
                m_nState = kIdle;
                continue;
            }
            m_nReceived = 0;
            // The extra time is added to the packet itself, so the time-out trace shows the sum:
            // 850 ms with 150 extra waits and reports 1000.
            m_pCurrent->m_iPacketTimeout += static_cast<int32_t>(m_nExtraPacketTimeout);
            m_nResponseDeadline = now + static_cast<DWORD>(m_pCurrent->m_iPacketTimeout);
            m_nState = kAwaitFirst;
            continue;
        case kAwaitFirst:
        case kPartial: {
            int got = ReadAvailable();
            if (got < 0) {
                tqlTraceDlg::PostMsg("[SerialDevice::ProcessTimer] Communications read error %i {Packet ID: %d}", errno,
                                     static_cast<int>(m_nCurrentId));
                Finish(ER_READ, false);
                m_nState = kIdle;
                return;
            }
            if (got == 0) {
                // Two limits apply: the packet's time-out for the first byte, then m_nMsgTimeout
                // for the silence after the latest bytes. The first ends with an empty packet, the
                // second hands over the part that arrived.
                if (m_nState == kAwaitFirst && Past(now, m_nResponseDeadline)) {
                    Finish(ER_TIMEOUT, false);
                    tqlTraceDlg::PostMsg("[SerialDevice::ProcessTimer] timeout: Request Packet to Response Packet, "
                                         "xPacket->m_iPacketTimeout =  %d msec, {Packet Id %d }",
                                         m_pCurrent->m_iPacketTimeout, static_cast<int>(m_nCurrentId));
                    m_nState = kErrorStart;
                } else if (m_nState == kPartial && Past(now, m_nMessageDeadline)) {
                    Finish(ER_TIMEOUT, true);
                    tqlTraceDlg::PostMsg("[SerialDevice::ProcessTimer] Timeout: Waited from last received COM Port data "
                                         "past msgTimeout(%d msec) {Packet ID: %d}.",
                                         static_cast<int>(m_nMsgTimeout), static_cast<int>(m_nCurrentId));
                    m_nState = kErrorStart;
                }
                return;
            }
            if (m_nState == kPartial)
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Partial, (Read bytes=%d) after %d msec", got,
                                               static_cast<int>(now - m_nWriteTime));
            m_nReceived += got;
            // Moved forward by each arrival, so a long reply may take more than m_nMsgTimeout in
            // all as long as no single gap exceeds it.
            m_nMessageDeadline = now + m_nMsgTimeout;
            int32_t status = 0;
            // Without a parent no reply is ever complete, and the request ends by the message
            // time-out.
            BOOL complete = m_pParent && m_pParent->IsCompletePacket(m_receive, m_nReceived, status);
            if (complete) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                               m_nState == kPartial
                                                   ? "[SerialDevice::ProcessTimer]Read (after partial recieve) Response {Packet ID: %d}\n"
                                                   : "[SerialDevice::ProcessTimer]Received Response {Packet ID: %d}",
                                               static_cast<int>(m_nCurrentId));
                bool wasPartial = m_nState == kPartial;
                Finish(ER_OK, true);
                m_nState = kIdle;
                if (wasPartial) return;
                continue;
            }
            // The bad bytes are handed back with the status. The trace line depends on m_nState,
            // so the state changes only after it is built; continue then sets the flush deadline
            // in this same call.
            if (status == ER_CRC) {
                Finish(ER_CRC, true);
                char line[96];
                std::snprintf(line, sizeof line,
                              m_nState == kPartial ? "[SerialDevice::ProcessTimer]CRC error Path 5, {Packet ID: %d}\n"
                                                   : "[[SerialDevice::ProcessTimer]CRC error path 3 {Packet ID: %d}\n",
                              static_cast<int>(m_nCurrentId));
                if (CKernel* kernel = CKernel::Get()) kernel->Trace(line);
                m_nState = kErrorStart;
                continue;
            }
            if (m_nReceived >= kReceiveBuffer) {
                // A reply that does not fit never completes; the message
                // time-out ends it.
                m_nReceived = kReceiveBuffer;
            }
            if (m_nState == kAwaitFirst) {
                m_nState = kPartial;
                continue;
            }
            return;
        }
        case kErrorStart:
            // Fixed once and not renewed by incoming bytes, so a line that keeps talking cannot
            // prolong the flush.
            m_nFlushDeadline = now + m_nErrorFlushTime;
            m_nReceived = 0;
            m_nFlushed = 0;
            m_nState = kFlushing;
            return;
        case kFlushing: {
            int got = ReadAvailable();
            if (got > 0) {
                m_nFlushed += got;
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                               "[SerialDevice::ProcessTimer]Error recovery Flushing, (Read bytes=%d) after %d msec{Packet ID: %d}",
                                               got, static_cast<int>(now - m_nWriteTime), static_cast<int>(m_nCurrentId));
                m_nReceived = 0;  // discarded
            }
            // The flush lasts its full time even on a silent line. The failed packet can be read
            // back meanwhile and a new one sent, which then waits in m_sendQueue until the state
            // is kIdle again.
            if (Past(now, m_nFlushDeadline)) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS,
                                               "[SerialDevice::ProcessTimer] Error Recovery flushed %d bytes in %d msec{Packet ID: %d} %d msec after request write",
                                               m_nFlushed, static_cast<int>(m_nErrorFlushTime), static_cast<int>(m_nCurrentId),
                                               static_cast<int>(now - m_nWriteTime));
                m_nState = kIdle;
            }
            return;
        }
        default:
            m_nState = kIdle;
            return;
        }
    }
}

// Picks the message that is inserted into text 14174. A code not listed, such as the 0 that Start
// passes, gives 14367.
void SerialDevice::ShowError(int code) {
    UINT id = 14367;
    switch (code) {
    case -12: id = 14205; break;
    case -11: id = 14219; break;
    case -10: id = 14255; break;
    case -5: id = 14226; break;
    case -4: id = 14288; break;
    case -3: id = 14317; break;
    case -2: id = 14330; break;
    case -1: id = 14203; break;
    default: break;
    }
    WarningBox(FormatMessageId(14174, LoadMessageString(id)).c_str(), 14174, 14175);
}

// Turns the current values into dialog indexes and the choice back into values: COM3 at 38400 is
// shown as indexes 2 and 2. A rate not in kBauds preselects index 1 (19200), and a port outside 1
// to 8 preselects index 0 (COM1). Without a setup runner the result is 2, as for a cancelled
// dialog.
int SerialDevice::Configure() {
    int baudIndex = 1;
    for (int i = 0; i < 5; ++i)
        if (kBauds[i] == m_nBaud) baudIndex = i;
    int portIndex = m_nPort >= 1 && m_nPort <= 8 ? m_nPort - 1 : 0;
    int result = m_setup ? m_setup(portIndex, baudIndex) : 2;
    if (result == 1) {
        if (portIndex > 7 || portIndex < 0) {
            AppErrorBox(14089);
            m_nPort = 1;
        } else {
            m_nPort = static_cast<int16_t>(portIndex + 1);
        }
        if (baudIndex >= 0 && baudIndex <= 4) {
            m_nBaud = kBauds[baudIndex];
        } else {
            AppErrorBox(14088);
            m_nBaud = 9600;
        }
    } else {
        // Cancel keeps what is stored. Writing the unchanged values back
        // would turn a port or rate never chosen into a stored -1, which the
        // transport refuses as no setting at all, so that every later serial
        // connection failed.
        return 2;
    }
    CDefaults defaults;
    // The baud rate is stored first; if that fails, the port is not written.
    if (!defaults.SetBaudRate(m_nBaud) || !defaults.SetSerialPort(m_nPort)) {
        WarningBox(14163, 14164);
        return 2;
    }
    return result;
}
