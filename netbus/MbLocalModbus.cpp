/*
 * Exchanges Modbus messages over a serial port, either as binary RTU frames or as ASCII frames.
 * UpdateSerialConfig opens and configures the port. TxRxMessage then takes the lock, frames the
 * query, sends it, gathers the reply in m_work, checks it and copies the payload to the caller,
 * handing over to TxRxMessageAscii in mode 1. TxRxRawData sends and reads bytes without any
 * framing. The exchanges share m_work and m_lineActive, the moment the line last carried data,
 * from which WaitForQuietLine measures the silence required before an RTU or raw request.
 */
#include "netbus/MbLocalModbus.h"

#include "netbus/MbRtuFrame.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <thread>
#include <time.h>

CALDX_IMPLEMENT_DYNAMIC(MbLocalModbus, MbModbus)

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kWorkSize = 1024;
// Upper bound of an RTU reply: ReadResponseRTU never reads past the size of the buffer it is
// given.
constexpr size_t kRtuReplySize = 512;

// Whole milliseconds, rounded down, on the steady clock, so that setting the system time cannot
// stretch or cut a time-out.
int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Text beyond 511 characters is cut off. The caller still has to call va_end on ap.
std::string Format(const char* format, va_list ap) {
    char buf[512];
    vsnprintf(buf, sizeof buf, format, ap);
    return buf;
}

// Returns either a literal or buf itself, so buf must live as long as the returned text is used.
const char* ExceptionText(BYTE code, char* buf, size_t size) {
    switch (code) {
    case 1: return "Illegal Function(1)";
    case 2: return "Illegal data address(2)";
    case 3: return "Illegal data value(3)";
    case 4: return "Slave Device Failure(4)";
    case 5: return "Acknowledge(5)";
    case 6: return "Slave Device Busy(6)";
    case 8: return "Memory Parity Error(8)";
    case 10: return "Gateway Path Unavailable(0xA)";
    case 11: return "Gateway Target Device failed to respond(0xB)";
    default: snprintf(buf, size, "Unknown(0x%x)", code); return buf;
    }
}

}  // namespace

// m_port_ is the serial port object, whereas m_port is the COM number; the two names differ only
// by the underscore.
MbLocalModbus::MbLocalModbus() : m_port_(std::make_unique<plat::SerialPort>()) { m_work.assign(kWorkSize, 0); }

MbLocalModbus::~MbLocalModbus() { CloseCommPort(); }

BOOL MbLocalModbus::IsActive() { return m_port_->IsOpen() ? TRUE : FALSE; }

std::string MbLocalModbus::WhoAmI() {
    char buf[32];
    snprintf(buf, sizeof buf, "COM %d", m_port);
    return buf;
}

std::string MbLocalModbus::PortPath() const { return m_port_->Path(); }

void MbLocalModbus::SetLastError(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    m_lastErrorText = Format(format, ap);
    va_end(ap);
}

// ------------------------------------------------------------ helpers

WORD MbLocalModbus::CRC16(const std::vector<BYTE>& data, size_t count) {
    // A count of zero or beyond the data gives 0 instead of reading out of bounds.
    if (count == 0 || count > data.size()) return 0;
    return MbRtuFrame::Crc(data.data(), count);
}

// The count leaves out the two CRC bytes that follow the data, hence the check for count + 2. A
// five-byte exception reply is verified with a count of 3.
BOOL MbLocalModbus::VerifyRespCRC(const std::vector<BYTE>& data, size_t count) {
    if (count == 0 || count + 2 > data.size()) return FALSE;
    return MbRtuFrame::CrcOk(data.data(), count) ? TRUE : FALSE;
}

BYTE MbLocalModbus::Num2Ascii(BYTE value) {
    if (value <= 9) return static_cast<BYTE>('0' + value);
    if (value <= 15) return static_cast<BYTE>('A' + value - 10);
    return '0';
}

// Only digits and upper-case letters are decoded. Any other character gives 0 without an error, so
// callers rely on the LRC to notice damaged text.
BYTE MbLocalModbus::Ascii2Num(BYTE ch) {
    if (ch >= '0' && ch <= '9') return static_cast<BYTE>(ch - '0');
    if (ch >= 'A' && ch <= 'F') return static_cast<BYTE>(ch - 'A' + 10);
    return 0;
}

// Writes the high half of each byte first, so 0x3A becomes '3' then 'A'. The out buffer must hold
// twice count bytes; no terminator is added.
void MbLocalModbus::RTU2ASCII(const BYTE* in, int count, BYTE* out) {
    for (int i = 0; i < count; ++i) {
        out[2 * i] = Num2Ascii(in[i] >> 4);
        out[2 * i + 1] = Num2Ascii(in[i] & 0x0F);
    }
}

// The length covers the whole frame: the colon, two characters per byte, two for the LRC, then CR
// LF. A length of 17 therefore means (17 - 5) / 2 = 6 bytes. For 01 03 00 00 00 0A the sum is 0x0E
// and the result, its two's complement, is 0xF2.
BYTE MbLocalModbus::LRCASCII(const std::vector<BYTE>& frame, DWORD length) {
    if (length < 5) return 0;
    const DWORD n = (length - 5) / 2;
    BYTE sum = 0;
    for (DWORD i = 0; i < n && 2 + 2 * i < frame.size(); ++i)
        sum = static_cast<BYTE>(sum + HiLo4BitsToByte(Ascii2Num(frame[1 + 2 * i]), Ascii2Num(frame[2 + 2 * i])));
    return static_cast<BYTE>(-sum);
}

BOOL MbLocalModbus::VerifyRespLRC(const std::vector<BYTE>& frame, DWORD length) {
    if (length < 5 || length > frame.size()) return FALSE;
    // The LRC characters sit just before CR LF: at indexes 13 and 14 of a 17-character frame.
    BYTE lrc = HiLo4BitsToByte(Ascii2Num(frame[length - 4]), Ascii2Num(frame[length - 3]));
    return lrc == LRCASCII(frame, length) ? TRUE : FALSE;
}

// ------------------------------------------------------------ port set-up

BOOL MbLocalModbus::CloseCommPort() {
    // A closed port counts as success, so the destructor and UpdateSerialConfig can call this
    // without checking first.
    if (!m_port_->IsOpen()) return TRUE;
    // Taken before closing, because the trace line below still names the handle.
    const int fd = m_port_->Fd();
    if (!m_port_->Close()) return FALSE;
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[MbLocalModbus::CloseCommPort] Closed Port(handle: %d), COM%d", fd,
                                   m_port);
    return TRUE;
}

// A null pointer selects MAXDWORD as the read interval with all other values zero, which in the
// Win32 convention means that a read returns at once with whatever is queued.
BOOL MbLocalModbus::SetTimeouts(const COMMTIMEOUTS* timeouts) {
    if (!m_port_->IsOpen()) return FALSE;
    COMMTIMEOUTS t{};
    if (timeouts)
        t = *timeouts;
    else
        t.ReadIntervalTimeout = MAXDWORD;
    return m_port_->SetTimeouts(t) ? TRUE : FALSE;
}

BOOL MbLocalModbus::GetTimeouts(COMMTIMEOUTS& timeouts) { return m_port_->GetTimeouts(timeouts) ? TRUE : FALSE; }

// Closes the port and opens it again with the given settings. A port of 0, a baud of 0 and a
// parity of 255 each mean that the stored value is kept. The stored values are updated along the
// way, so they stay changed even when a later step fails.
BOOL MbLocalModbus::UpdateSerialConfig(BYTE port, DWORD baud, BYTE parity) {
    Lock();
    // Unlocks on every return path below.
    struct Release {
        MbLocalModbus* self;
        ~Release() { self->Unlock(); }
    } release{this};
    if (!CloseCommPort()) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::UpdateSerialConfig] (%s) Can't close comm port", WhoAmI().c_str());
        SetLastError("Error Open Port (%s) Can't close comm port", WhoAmI().c_str());
        return FALSE;
    }
    const int number = port == 0 ? m_port : port;
    if (number < 1) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::UpdateSerialConfig]Error Comm port #%d is not supported.", number);
        SetLastError("Error Comm port #%d is not supported.", number);
        return FALSE;
    }
    // Set before opening, so that WhoAmI names the new port in the error texts.
    m_port = static_cast<BYTE>(number);
    std::string name = "COM" + std::to_string(number);
    if (!m_port_->Open(name)) {
        // The Win32 device form of the name is the second attempt, made when the plain one does
        // not open.
        name = "\\\\.\\COM" + std::to_string(number);
        if (!m_port_->Open(name)) {
            tqlTraceDlg::PostMsg("[MbLocalModbus::UpdateSerialConfig] Error(%s) CreateFile Failed (port not available)",
                                 WhoAmI().c_str());
            SetLastError("Error Open Port  (%s) CreateFile Failed (port not available)", WhoAmI().c_str());
            return FALSE;
        }
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[MbLocalModbus::UpdateSerialConfig] Opened Port(::CreateFile), (Handle:%d),%s",
                                   m_port_->Fd(), name.c_str());
    m_lineActive = Clock::now();  // what the line carried before is unknown
    if (baud != 0) m_baud = baud;
    if (parity != 255) m_parity = parity;
    // Must come before the interval calculations, which divide by the baud rate.
    if (m_baud == 0) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::UpdateSerialConfig] (%s)SetCommState failed.", WhoAmI().c_str());
        SetLastError("Error Open Port (%s) SetCommState failed.", WhoAmI().c_str());
        return FALSE;
    }
    const DWORD charBits = static_cast<DWORD>(m_byteSize) + 4;
    // Four character times in milliseconds: with 8 data bits at 9600 baud, 12 * 4000 / 9600 = 5.
    // At 115200 the division gives 0 and the earlier value stands. Because of the max the interval
    // only grows here: after a change from 1200 baud (40 ms) to 9600 it remains at least 40.
    m_silentInterval = std::max<DWORD>(m_silentInterval, charBits * 4000 / m_baud);
    BOOL ok;
    if (m_mode == 0) {
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = m_silentInterval;
        // Time allowed per byte, at least 1 ms because the division reaches 0 at high speeds, as
        // with 12000 / 115200.
        t.ReadTotalTimeoutMultiplier = std::max<DWORD>(1, charBits * 1000 / m_baud);
        t.ReadTotalTimeoutConstant = m_timeout;
        t.WriteTotalTimeoutMultiplier = m_silentInterval;
        t.WriteTotalTimeoutConstant = m_timeout;
        ok = SetTimeouts(&t);
    } else {
        ok = SetTimeouts(nullptr);
    }
    if (!ok) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::UpdateSerialConfig] (%s)SetTimeouts failed.", WhoAmI().c_str());
        SetLastError("Error Open Port (%s) SetTimeouts failed.", WhoAmI().c_str());
        return FALSE;
    }
    if (!m_port_->Configure(m_baud, m_byteSize, m_parity, m_stopBits, m_flowControl)) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::UpdateSerialConfig] (%s)SetCommState failed.", WhoAmI().c_str());
        SetLastError("Error Open Port (%s) SetCommState failed.", WhoAmI().c_str());
        return FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[MbLocalModbus::UpdateSerialConfig] Port Configuration completed for (Handle:%d) %s",
                                   m_port_->Fd(), name.c_str());
    return TRUE;
}

BOOL MbLocalModbus::ClearBuffers() { return m_port_->Purge() ? TRUE : FALSE; }

// Returns TRUE only once the bytes have also left the port within the reply time-out. No more than
// the size of data is sent, even if length asks for more.
BOOL MbLocalModbus::WriteQuery(const std::vector<BYTE>& data, DWORD length, DWORD& written) {
    written = 0;
    if (!m_port_->Write(data.data(), std::min<DWORD>(length, static_cast<DWORD>(data.size())), written)) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::WriteQuery] Error:(%s) Modbus Writefile Error Code 0x%x", WhoAmI().c_str(),
                             errno);
        SetLastError("Error:(%s) Modbus Writefile Error Code 0x%x", WhoAmI().c_str(), errno);
        return FALSE;
    }
    // Started before the drain, so the measured response time includes whatever transmission time
    // the drain waits for.
    m_responseTime.Start();
    const bool drained = m_port_->DrainFor(m_timeout);
    m_lineActive = Clock::now();  // our request has just left the line
    return drained ? TRUE : FALSE;
}

// Returns once the line has been silent for the inter-frame time, discarding what arrives
// meanwhile. If the last byte came 1 ms ago and 4 ms of silence are needed, it waits 3 ms; each
// new byte starts the count again. A line that has been quiet long enough causes no wait.
void MbLocalModbus::WaitForQuietLine() {
    const auto silence = std::chrono::microseconds(MbRtuFrame::InterFrameMicros(m_baud, m_byteSize));
    BYTE junk[256];
    // Bytes already waiting came at an unknown moment: take them as new.
    if (m_port_->InQueue() > 0) m_lineActive = Clock::now();
    // A line that never falls quiet (noise) holds the request back no longer
    // than a reply may take.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(m_timeout);
    for (;;) {
        DWORD got = 0;
        // Zero time-outs take just what is queued, without waiting for more.
        while (m_port_->InQueue() > 0 && m_port_->ReadFor(junk, sizeof junk, got, 0, 0) && got > 0)
            m_lineActive = Clock::now();
        const auto now = Clock::now();
        const auto quietAt = m_lineActive + silence;
        if (now >= quietAt || now >= giveUp) return;
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(quietAt - now);
        timespec ts{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
        pollfd pfd{m_port_->Fd(), POLLIN, 0};
        // ppoll takes nanoseconds; the millisecond argument of poll would be too coarse for gaps
        // this short.
        const int r = ::ppoll(&pfd, 1, &ts, nullptr);
        // An interrupted wait goes round the loop, which works out the remaining time afresh.
        if (r < 0 && errno != EINTR) return;
        // With a port in error and nothing to read, ppoll would keep returning at once and the
        // loop would spin, so the wait ends here.
        if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL | POLLHUP)) && !(pfd.revents & POLLIN)) return;
        if (r > 0 && (pfd.revents & POLLIN)) {
            if (!m_port_->ReadFor(junk, sizeof junk, got, 0, 0) || got == 0) return;  // hung up
            m_lineActive = Clock::now();
        }
    }
}

WORD MbLocalModbus::Broadcasted(std::vector<BYTE>& response, WORD responseLength, WORD* actualLength) {
    // No device answers a broadcast: give them the turnaround delay to act
    // on it before the line carries anything else.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_turnaround));
    m_lineActive = Clock::now();
    // The caller gets a zeroed response and an actual length of 0, together with the result for
    // success.
    response.assign(std::max<size_t>(response.size(), responseLength), 0);
    if (actualLength) *actualLength = 0;
    if (!IsScanning())
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbLocalModbus::TxRxMessage] FYI Broadcast sent (%s), no reply awaited",
                                       WhoAmI().c_str());
    return 0;
}

// Gathers an RTU reply: the first bytes within the reply time-out, then the
// rest of the frame, however it is split into fragments, until the length
// that the frame's own head announces is in. Once the frame has begun, the
// line falling quiet for the silent interval ends it, complete or not (a
// device that stops part-way, or a function whose reply tells no length), so
// a broken frame is never waited on until the reply time-out.
BOOL MbLocalModbus::ReadResponseRTU(std::vector<BYTE>& buffer, DWORD& received, WORD) {
    received = 0;
    const auto start = Clock::now();
    const DWORD quiet = std::max<DWORD>(m_silentInterval, 1);
    const size_t size = buffer.size();
    while (received < size) {
        // The time-out covers the whole reply counted from the start, not each read separately.
        const int64_t left = static_cast<int64_t>(m_timeout) - MsSince(start);
        if (left <= 0) break;
        const size_t need = MbRtuFrame::ReplyLength(buffer.data(), received);
        // Until the head tells the frame's length, read no further than the
        // head, so that a complete frame is never waited on for silence.
        size_t until = size;
        // A length of 0 means that the head is not complete yet, and kUntold that it does not
        // reveal a length, in which case the read may fill the buffer and silence ends the frame.
        if (need == 0)
            until = std::min<size_t>(3, size);
        else if (need != MbRtuFrame::kUntold && need > received)
            until = std::min(need, size);
        // If, say, ReplyLength gives 25 once 3 bytes are in, the next read asks for the 22 that
        // remain.
        const size_t toRead = until - received;
        // The first bytes may take the whole reply time-out; after them each
        // read waits no longer than the silent interval for the next byte.
        const DWORD total = received == 0 ? static_cast<DWORD>(left) : std::min<DWORD>(quiet, static_cast<DWORD>(left));
        DWORD got = 0;
        if (!m_port_->ReadFor(buffer.data() + received, static_cast<DWORD>(toRead), got, total, quiet)) {
            // Saved first, since the trace calls could change errno.
            const int err = errno;
            if (received == 0) {
                tqlTraceDlg::PostMsg("[MbLocalModbus::ReadResponseRTU] Error:(%s) Initial ReadFile, Error Code = 0x%x",
                                     WhoAmI().c_str(), err);
                SetLastError("Error:(%s) Modbus Initial ReadFile, Error Code = 0x%x", WhoAmI().c_str(), err);
            } else {
                tqlTraceDlg::PostMsg("[MbLocalModbus::ReadResponseRTU]  Error:(%s) ReadFile Error Code =0x%x",
                                     WhoAmI().c_str(), err);
                SetLastError("Error:(%s) Modbus ReadFile Error Code =0x%x", WhoAmI().c_str(), err);
            }
            return FALSE;
        }
        if (got > 0) {
            // The response time runs to the first byte, not to the end of the frame.
            if (received == 0) m_responseTime.End();
            m_lineActive = Clock::now();
        } else if (received > 0) {
            break;  // the line fell quiet: the frame ends here
        }
        received += got;
        const size_t whole = MbRtuFrame::ReplyLength(buffer.data(), received);
        // Cuts the count to the announced length, because the caller looks for the CRC in the last
        // two bytes received.
        if (whole != 0 && whole != MbRtuFrame::kUntold && received >= whole) {
            received = static_cast<DWORD>(std::min(whole, size));
            break;
        }
    }
    // Silence is not a failed read: the function still returns TRUE, and the caller recognises the
    // time-out by the count of 0.
    if (received == 0 && !IsScanning()) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::ReadResponseRTU] Error:(%s) Modbus Timeout No data read, ReadFile Error Code = 0x%x",
                             WhoAmI().c_str(), 0);
        SetLastError("Error:(%s) Modbus Timeout No data read, ReadFile Error Code = 0x%x", WhoAmI().c_str(), 0);
    }
    return TRUE;
}

// Does one complete exchange under the lock. Returns 0 on success, an MB_RESULT code on failure,
// or MB_RESULT_EXCEPTION_BASE plus the device's code for an exception reply, so that code 2 gives
// base + 2.
WORD MbLocalModbus::TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                                WORD responseLength, WORD* actualLength) {
    if (response.size() < responseLength) response.resize(responseLength, 0);
    if (!Lock()) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error: (%s) Lock Failed", WhoAmI().c_str());
        SetLastError("Error: (%s) Modbus Lock Failed", WhoAmI().c_str());
        return MB_RESULT_LOCK;
    }
    // Declared after the lock was obtained, so a failed Lock is never followed by an Unlock.
    struct Release {
        MbLocalModbus* self;
        ~Release() { self->Unlock(); }
    } release{this};
    if (!IsActive()) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error: (%s) Port Not opened", WhoAmI().c_str());
        SetLastError("Error: (%s) Port Not opened", WhoAmI().c_str());
        return MB_RESULT_PORT_NOT_OPENED;
    }
    if (queryLength > query.size()) queryLength = static_cast<WORD>(query.size());
    // ASCII frames are marked by a colon and CR LF rather than by silence, so this branch does not
    // wait for a quiet line.
    if (m_mode == 1) return TxRxMessageAscii(query, queryLength, response, responseLength, actualLength);

    MbRtuFrame::PutCrc(query, queryLength);
    WaitForQuietLine();
    // Clearing comes after the wait and before the write: leftovers of an earlier exchange are
    // dropped, while the reply to this query cannot be.
    if (!ClearBuffers())
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error: (%s) Modbus ClearBuffers Error", WhoAmI().c_str());
    DWORD written = 0;
    if (!WriteQuery(query, queryLength + 2u, written)) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error: Modbus Write Query Error, (%s) ", WhoAmI().c_str());
        SetLastError("Modbus Write failed, (%s) ", WhoAmI().c_str());
        _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
        return MB_RESULT_WRITE;
    }
    // Has to be decided before reading, or each broadcast would wait out the reply time-out.
    if (queryLength > 0 && query[0] == kBroadcastUnit) return Broadcasted(response, responseLength, actualLength);
    m_work.assign(kRtuReplySize, 0);
    DWORD received = 0;
    // During a scan a failed read is not reported here; the code goes on with the bytes that did
    // arrive, and none at all ends as a time-out below.
    if (!ReadResponseRTU(m_work, received, responseLength) && !IsScanning()) {
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error: ReadResponse Failed (%s)", WhoAmI().c_str());
        SetLastError("Modbus Read Response failed (%s)", WhoAmI().c_str());
        _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
        return MB_RESULT_READ;
    }
    if (received == 0) {
        if (!IsScanning()) {
            tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error:(%s) Read Timeout, no data received", WhoAmI().c_str());
            SetLastError("Error:(%s) Modbus Read Timeout, no data received", WhoAmI().c_str());
            _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
        }
        // No first byte stopped the measurement, so it is stopped here.
        m_responseTime.End();
        return MB_RESULT_TIMEOUT;
    }
    auto crcError = [&]() -> WORD {
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error:(%s) CRC Error", WhoAmI().c_str());
        SetLastError("Error:(%s) Modbus CRC Error", WhoAmI().c_str());
        _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
        _DebugDumpModbusMessage(m_work, static_cast<WORD>(received), FALSE, FALSE);
        return MB_RESULT_CRC;
    };
    // The high bit of the function byte marks an exception reply: unit, function, code and two CRC
    // bytes, five in all. Function 3 is answered with 0x83.
    if (received >= 2 && (m_work[1] & 0x80)) {
        if (received < 5 || !VerifyRespCRC(m_work, 3)) return crcError();
        // An exception reply names the request's function + 0x80 and a code
        // the protocol defines; anything else with the high bit is a
        // malformed reply.
        if (m_work[1] != (query[1] | 0x80) || !MbIsDefinedExceptionCode(m_work[2])) {
            tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error:(%s) malformed exception reply (function 0x%x, code 0x%x) to function 0x%x",
                                 WhoAmI().c_str(), m_work[1], m_work[2], query[1]);
            SetLastError("Error:(%s) Modbus malformed exception reply", WhoAmI().c_str());
            return MB_RESULT_INVALID_RESPONSE;
        }
        char buf[32];
        const char* text = ExceptionText(m_work[2], buf, sizeof buf);
        tqlTraceDlg::PostMsg("[MbLocalModbus::TxRxMessage] Error:(%s) Modbus Exception (%s) received", WhoAmI().c_str(), text);
        SetLastError("Error:(%s) Modbus Exception (%s) received", WhoAmI().c_str(), text);
        _DebugDumpModbusMessage(query, queryLength, TRUE, FALSE);
        _DebugDumpModbusMessage(m_work, static_cast<WORD>(received), FALSE, FALSE);
        return static_cast<WORD>(MB_RESULT_EXCEPTION_BASE + m_work[2]);
    }
    if (received < 3 || !VerifyRespCRC(m_work, received - 2)) return crcError();
    // A responseLength of 0 lets the reply decide: 25 bytes received give 23 without the CRC.
    if (responseLength == 0) responseLength = static_cast<WORD>(received - 2);
    response.assign(m_work.begin(), m_work.begin() + std::min<size_t>(responseLength, m_work.size()));
    // The response ends up exactly responseLength bytes long, whatever the device sent. Use
    // actualLength to learn how long the reply was without its CRC.
    response.resize(responseLength, 0);
    if (actualLength) *actualLength = static_cast<WORD>(received - 2);
    if (!IsScanning() && TraceWanted(TRACE_MODBUS)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, " ");
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbLocalModbus::TxRxMessage] FYI Valid Transfer, Dump (%s) Modbus Message:",
                                       WhoAmI().c_str());
        _DebugDumpModbusMessage(query, queryLength, TRUE, TRUE);
        _DebugDumpModbusMessage(m_work, static_cast<WORD>(received), FALSE, TRUE);
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, " ");
    }
    return 0;
}

// ------------------------------------------------------------------ ASCII

// Gathers an ASCII frame: bytes before the ':' that starts a frame are
// dropped, and the frame is complete at CR LF; everything within the reply
// time-out counted from the end of the request. Never writes past buffer.
BOOL MbLocalModbus::ReadResponseASCII(std::vector<BYTE>& buffer, DWORD& received) {
    received = 0;
    const auto start = Clock::now();
    bool first = true;
    while (received < buffer.size()) {
        const int64_t left = static_cast<int64_t>(m_timeout) - MsSince(start);
        if (left <= 0) break;
        DWORD got = 0;
        // Waits in slices of at most 50 ms, so the overall time-out is checked again between
        // reads.
        if (!m_port_->ReadFor(buffer.data() + received, static_cast<DWORD>(buffer.size() - received), got,
                              static_cast<DWORD>(std::min<int64_t>(left, 50)), 0))
            return FALSE;
        if (got == 0) continue;
        if (first) {
            first = false;
            m_responseTime.End();
        }
        // Drop noise before the start of the frame.
        if (received == 0 || buffer[0] != ':') {
            // Moves the frame to the start of the buffer. With "xy:01" the total is 5, the colon
            // is at index 2 and 3 bytes remain. Without a colon everything is dropped and the next
            // read starts at index 0.
            DWORD total = received + got;
            BYTE* begin = buffer.data();
            BYTE* colon = static_cast<BYTE*>(memchr(begin, ':', total));
            if (!colon) {
                received = 0;
                continue;
            }
            // Source and target can overlap, which memcpy does not allow.
            memmove(begin, colon, static_cast<size_t>(begin + total - colon));
            received = static_cast<DWORD>(begin + total - colon);
        } else {
            received += got;
        }
        // Searches from the start after each read, so a CR and LF that arrive in separate reads
        // are still found. Bytes after the LF are cut off.
        for (DWORD i = 1; i < received; ++i) {
            if (buffer[i] == 0x0A && buffer[i - 1] == 0x0D && i + 1 >= 6) {
                received = i + 1;
                return TRUE;
            }
        }
    }
    if (received == buffer.size()) return FALSE;  // full without an end of frame
    // Also reached on time-out with part of a frame, which is left for the caller's LRC check to
    // judge.
    return TRUE;
}

// Called by TxRxMessage with the lock held and the port open. m_work first holds the request text
// and is then reused for the reply.
WORD MbLocalModbus::TxRxMessageAscii(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                                     WORD responseLength, WORD* actualLength) {
    // Colon, two characters per byte, two for the LRC, CR and LF: a 6-byte query takes 17
    // characters.
    m_work.assign(2u * queryLength + 5u, 0);
    m_work[0] = ':';
    RTU2ASCII(query.data(), queryLength, m_work.data() + 1);
    BYTE sum = 0;
    for (WORD i = 0; i < queryLength; ++i) sum = static_cast<BYTE>(sum + query[i]);
    // Computed over the binary query, not over its characters, as LRCASCII does for replies after
    // decoding them.
    const BYTE lrc = static_cast<BYTE>(-sum);
    m_work[1 + 2u * queryLength] = Num2Ascii(lrc >> 4);
    m_work[2 + 2u * queryLength] = Num2Ascii(lrc & 0x0F);
    m_work[3 + 2u * queryLength] = 0x0D;
    m_work[4 + 2u * queryLength] = 0x0A;
    ClearBuffers();
    DWORD written = 0;
    if (!WriteQuery(m_work, static_cast<DWORD>(m_work.size()), written)) return MB_RESULT_WRITE;
    if (queryLength > 0 && query[0] == kBroadcastUnit) return Broadcasted(response, responseLength, actualLength);
    m_work.assign(kWorkSize, 0);
    DWORD received = 0;
    if (!ReadResponseASCII(m_work, received)) return MB_RESULT_READ;
    if (received == 0) {
        m_responseTime.End();
        return MB_RESULT_TIMEOUT;
    }
    if (!VerifyRespLRC(m_work, received)) return MB_RESULT_CRC;
    if (received >= 7) {
        // Index 0 is the colon and 1 and 2 are the unit, so the function is at 3 and 4.
        const BYTE fc = HiLo4BitsToByte(Ascii2Num(m_work[3]), Ascii2Num(m_work[4]));
        if (fc & 0x80) {
            if (fc != (query[1] | 0x80)) return MB_RESULT_INVALID_RESPONSE;  // not this request's exception
            const BYTE code = received >= 9 ? HiLo4BitsToByte(Ascii2Num(m_work[5]), Ascii2Num(m_work[6])) : 0;
            if (!MbIsDefinedExceptionCode(code)) return MB_RESULT_INVALID_RESPONSE;
            return static_cast<WORD>(MB_RESULT_EXCEPTION_BASE + code);
        }
    }
    // The subtraction cannot wrap, since VerifyRespLRC has already rejected anything shorter than
    // 5.
    const size_t n = std::min<size_t>((received - 5) / 2, kWorkSize / 2);
    // The response is only ever enlarged. Bytes past n keep their earlier content, so actualLength
    // marks the end of the reply.
    if (response.size() < std::max<size_t>(n, responseLength)) response.resize(std::max<size_t>(n, responseLength), 0);
    for (size_t i = 0; i < n; ++i)
        response[i] = HiLo4BitsToByte(Ascii2Num(m_work[1 + 2 * i]), Ascii2Num(m_work[2 + 2 * i]));
    if (actualLength) *actualLength = static_cast<WORD>(n);
    return 0;
}

// ------------------------------------------------------------ raw exchange

WORD MbLocalModbus::TxRxRawData(const BYTE* request, WORD length, BYTE* reply, WORD capacity, WORD& received,
                                DWORD timeoutMs) {
    Lock();
    struct Release {
        MbLocalModbus* self;
        ~Release() { self->Unlock(); }
    } release{this};
    received = 0;
    if (!IsActive()) return MB_RESULT_PORT_NOT_OPENED;
    // A time-out of 0 stands for the configured reply time-out. The limit applies to the drain and
    // again to the read.
    const DWORD limit = timeoutMs != 0 ? timeoutMs : m_timeout;
    WaitForQuietLine();
    m_port_->Purge();
    DWORD written = 0;
    if (!m_port_->Write(request, length, written)) return MB_RESULT_WRITE;
    m_port_->DrainFor(limit);
    m_lineActive = Clock::now();
    DWORD got = 0;
    // A capacity of 0 sends without awaiting a reply. If nothing arrives the result is still 0,
    // with received at 0, so callers must look at the count.
    if (capacity > 0 && !m_port_->ReadFor(reply, capacity, got, limit, 0)) return MB_RESULT_READ;
    if (got > 0) m_lineActive = Clock::now();
    received = static_cast<WORD>(got);
    return 0;
}

// ------------------------------------------------------------ settings

void MbLocalModbus::Serialize(CArchive& ar) {
    MbModbus::Serialize(ar);
    if (ar.IsStoring()) {
        // The order and types must match the loading branch below, because the archive carries no
        // field names. The open state is stored as a DWORD.
        ar << m_silentInterval << m_timeout << m_port << m_parity << m_baud << static_cast<DWORD>(IsActive())
           << m_stopBits << m_flowControl << m_mode << m_byteSize;
    } else {
        DWORD open = 0;
        ar >> m_silentInterval >> m_timeout >> m_port >> m_parity >> m_baud >> open >> m_stopBits >> m_flowControl >>
            m_mode >> m_byteSize;
        // Reopens a port that was open when stored. It has to follow the complete read, because
        // the set-up also uses the mode, byte size, stop bits and flow control.
        if (open) UpdateSerialConfig(m_port, m_baud, m_parity);
    }
}
