/*
 * Builds Modbus requests for reads, writes and a loopback test, sends them through the transport's
 * TxRxMessage, and checks and decodes the replies. A public call refuses bad quantities where it
 * takes a count, lays out the request bytes, and hands them to Exchange, which repeats the
 * transfer while CountRetries allows it. Each call supplies its own check of what counts as an
 * answer. The final result code goes through ThrowModbusException, so a failure reaches the caller
 * as an exception or as a return value, depending on m_exceptionEnabled. Typed reads and writes of
 * short, float and double convert to and from 16-bit registers around the WORD versions.
 */
#include "netbus/MbModbus.h"

#include "platform/winmsg.h"
#include "trace/GuardedParameters.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

CALDX_IMPLEMENT_DYNAMIC(MbModbus, CObject)

const BYTE MbModbus::READ_OUTPUT_STATUS = 1;
const BYTE MbModbus::READ_INPUT_STATUS = 2;
const BYTE MbModbus::READ_OUTPUT_REGISTERS = 3;
const BYTE MbModbus::READ_INPUT_REGISTERS = 4;
const BYTE MbModbus::FORCE_SINGLE_COIL = 5;
const BYTE MbModbus::PRESET_SINGLE_REGISTER = 6;
const BYTE MbModbus::LOOP_BACK_TEST = 8;
const BYTE MbModbus::FORCE_MULTIPLE_COILS = 15;
const BYTE MbModbus::PRESET_MULTIPLE_REGISTERS = 16;

namespace {
// Requests refused here before sending carry the same kind of code as a device's own exception 3,
// so callers need no separate case for them.
constexpr WORD kIllegalDataValue = MB_RESULT_EXCEPTION_BASE + 3;
// Modbus sends the high byte of a 16-bit field first: 0x1234 goes out as Hi 0x12, then Lo 0x34.
inline BYTE Hi(WORD v) { return static_cast<BYTE>(v >> 8); }
inline BYTE Lo(WORD v) { return static_cast<BYTE>(v & 0xFF); }
}  // namespace

// ------------------------------------------------------- MbModbusException

BOOL MbModbusException::GetErrorMessage(char* buffer, UINT size, UINT*) const {
    // A null or zero-sized buffer still returns TRUE, with nothing written. The test also keeps
    // size - 1 below from wrapping around.
    if (!buffer || size == 0) return TRUE;
    std::string text = GetErrorMessage();
    // One byte is held back for the terminator, so a longer text is cut: a buffer of 8 receives at
    // most 7 characters.
    size_t n = std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

std::string MbModbusException::GetErrorMessage() const {
    char buf[64];
    // Code 0 means there is no number to show, so the text ends in a plain "error" without "#".
    if (m_errorCode == 0) return m_message + " error";
    snprintf(buf, sizeof buf, " error #%d", m_errorCode);
    return m_message + buf;
}

// ---------------------------------------------------------------- MbModbus

MbModbus::MbModbus() = default;
MbModbus::~MbModbus() = default;

std::string MbModbus::ErrorMessage(WORD result) { return ResultText(result); }

// Small numbers are failures found on this side of the line; values above 0x8000 are exception
// codes sent by the device, with the code in the low part.
std::string MbModbus::ResultText(WORD result) {
    switch (result) {
    case 0: return "Ok";
    case 1: return "Time Out Error";
    case 2: return "invalid returned device response";
    case 3: return "crc error";
    case 8: return "Write communication error";
    case 9: return "Read communication error";
    case 10: return "Comm port not opened";
    case 11: return "Critical section lock time-out error";
    case 0x8001: return "exception code [Illegal function]";
    case 0x8002: return "exception code [Illegal data address]";
    case 0x8003: return "exception code [Illegal data value]";
    default: break;
    }
    // Exceptions 1 to 3 have returned above, so 0x8004 gives "code 4" here. 0x8000 itself carries
    // no code and falls through to "Unknown".
    if (result > 0x8000) {
        char buf[80];
        snprintf(buf, sizeof buf, "Modbus device return an exception code %d", result - 0x8000);
        return buf;
    }
    return "Unknown";
}

// Blocks until the lock is held and then returns TRUE; with m_useLocks off it does nothing.
// m_useLocks must not change between Lock and the matching Unlock, or the two calls would no
// longer pair up.
BOOL MbModbus::Lock() {
    if (!m_useLocks) return TRUE;
    m_lock.lock();
    return TRUE;
}

BOOL MbModbus::Unlock() {
    if (m_useLocks) m_lock.unlock();
    return TRUE;
}

// The time is worked out while the lock is held and kept in a local, so the return after Unlock no
// longer touches the shared counter.
float MbModbus::ResponseTime() {
    if (!Lock()) return 0.0f;
    float ms = m_responseTime.CountToMiliSec(m_responseTime.DiffCounts());
    Unlock();
    return ms;
}

// Decides whether Exchange goes round again. attempt is the number of tries already made and
// m_retries is the total allowed, the first one included: with m_retries 3, failures after tries 1
// and 2 return TRUE and the third returns FALSE. With 0 or 1 there is a single try.
BOOL MbModbus::CountRetries(int attempt, WORD result) {
    std::string text = ErrorMessage(result);
    if (attempt < static_cast<int>(m_retries)) {
        if (result == 0) return FALSE;
        // The counter runs on across exchanges; nothing in this method sets it back.
        ++m_retriesExecuted;
        tqlTraceDlg::PostMsg("[MbModbus::CountRetries] (%s)Error(%s) Retries left=%d (total retries = %d) ",
                             WhoAmI().c_str(), text.c_str(), static_cast<int>(m_retries) - attempt, m_retriesExecuted);
        return TRUE;
    }
    // With fewer than two tries allowed there was no retry to exhaust, so the message is left out.
    // The count shown is m_retries - 1 because the first try is not a retry.
    if (result != 0 && m_retries >= 2)
        tqlTraceDlg::PostMsg("[MbModbus::CountRetries] Retries Exhausted %s, Error(%s), allowed Retries=%d, (total retries = %d)",
                             WhoAmI().c_str(), text.c_str(), static_cast<int>(m_retries) - 1, m_retriesExecuted);
    return FALSE;
}

// Final step of a request, called once the retries are over. When exceptions are enabled a failing
// result does not come back from here, so the return statement after each call then serves
// success; otherwise the caller must look at the returned code.
void MbModbus::ThrowModbusException(WORD result) {
    if (result == 0) return;
    if (m_exceptionEnabled) {
        tqlTraceDlg::PostMsg("[MbModbus::ThrowModbusException] Error 0x%x, exception thrown", result);
        throw MbModbusException(ErrorMessage(result), result);
    }
    // Failures during a scan are left out of the trace here; the result code is still returned to
    // the caller.
    if (!m_scanning)
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "[MbModbus::ThrowModbusException] Error 0x%x, exception disabled",
                                       result);
}

void MbModbus::DoEvents() { plat::PumpOneMessage(); }

// Tells whether formatting a dump is worth the work. Bit 0 skips the filter test, and a mask of -1
// lets every filter bit through; in both cases the trace window must still exist and be visible.
bool MbModbus::TraceWanted(int filterBit) {
    if (filterBit != 0) {
        const int mask = tqlTraceDlg::GetFilter();
        if (mask != -1 && (mask & filterBit) == 0) return false;
    }
    HWND h = tqlTraceDlg::FindDlg();
    return h && IsWindowVisible(h);
}

void MbModbus::_DebugDumpModbusMessage(const std::vector<BYTE>& message, WORD length, BOOL request, BOOL filtered,
                                       int first) {
    if (!TraceWanted(filtered ? TRACE_MODBUS : 0)) return;
    const char* header = "[MbModbus::_DebugDumpModbusMessage]Modbus ";
    auto post = [&](const std::string& text) {
        if (filtered)
            tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "%s", text.c_str());
        else
            tqlTraceDlg::PostMsg("%s", text.c_str());
    };
    post(std::string(header) + (request ? " Request:" : " Response:"));
    // Both ends are clamped so that begin <= end <= message.size(): with 8 bytes held, length 20
    // and first 3, bytes 3 to 7 are shown. A first beyond the end leaves an empty range, and only
    // the heading is posted.
    const size_t end = std::min<size_t>(length, message.size());
    const size_t begin = std::min(end, first < 0 ? size_t{0} : static_cast<size_t>(first));
    // A guarded registry write carried in the frame is shown masked.
    const std::string hex = GuardedParameters::HexBytes(message.data() + begin, end - begin);
    // Steps of 72 characters make 24 bytes a line, counting three characters to a byte. A change
    // in the text layout of HexBytes needs a matching change here, or bytes would be split between
    // lines.
    for (size_t at = 0; at < hex.size(); at += 24 * 3) {
        std::string line(header);
        line.append(" ").append(hex, at, 24 * 3).append(" ");
        post(line);
    }
}

// Both branches must keep the same order and widths, retries first and then the flag as a DWORD.
// Derived classes place their own settings after these, so a change here shifts what they read.
void MbModbus::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_retries << static_cast<DWORD>(m_exceptionEnabled);
    } else {
        DWORD flag = 0;
        ar >> m_retries >> flag;
        m_exceptionEnabled = static_cast<BOOL>(flag);
    }
}

// ------------------------------------------------------------ the exchange

namespace {
// What is wrong with a whole reply that does not answer the request: the
// unit that answered, the function, the size, in that order.
std::string WrongReplyText(const std::vector<BYTE>& request, const std::vector<BYTE>& reply, WORD actual, WORD due) {
    char text[96];
    // The four read functions, codes 1 to 4, are the ones whose reply has a byte count as its
    // third byte; a write reply has part of the address there, so the last size test must not look
    // at it.
    const bool read = request.size() > 1 && request[1] >= 1 && request[1] <= 4;
    if (actual >= 1 && !reply.empty() && !request.empty() && reply[0] != request[0])
        std::snprintf(text, sizeof text, "Modbus Id: %u to a request for %u", reply[0], request[0]);
    else if (actual >= 2 && reply.size() > 1 && request.size() > 1 && reply[1] != request[1])
        std::snprintf(text, sizeof text, "function: %u to a request of function %u", reply[1], request[1]);
    else if (actual != due)
        std::snprintf(text, sizeof text, "size: %u bytes where %u were due", static_cast<unsigned>(actual),
                      static_cast<unsigned>(due));
    else if (read && due >= 3 && reply.size() > 2 && reply[2] != due - 3)
        std::snprintf(text, sizeof text, "size: its byte count says %u bytes where %u were due", reply[2],
                      static_cast<unsigned>(due - 3));
    else
        std::snprintf(text, sizeof text, "reply: it answers another request");
    return text;
}
}  // namespace

// Runs one request until it succeeds or the tries are used up, and returns the result of the last
// try. Any nonzero result is retried, a device's exception code included. check gets the reply and
// its actual length and decides whether it answers this request; it is not asked when the transfer
// itself failed.
template <class Check>
WORD MbModbus::Exchange(std::vector<BYTE>& request, std::vector<BYTE>& reply, WORD replyLength, Check check) {
    WORD result = 0;
    int attempt = 0;
    // The serial transport appends its checksum to the request array, so
    // every attempt sends the length fixed here.
    const WORD queryLength = static_cast<WORD>(request.size());
    do {
        // Sized and zeroed again for each try, so bytes left by a failed try cannot pass as part
        // of the next answer.
        reply.assign(replyLength, 0);
        // Starts at the full length, so a transport that does not write it is taken to have
        // delivered the whole reply.
        WORD actual = replyLength;
        // Cleared on each try, so the text left afterwards belongs to the last one and is empty
        // unless that reply was rejected by check.
        m_wrongReply = std::string();
        result = TxRxMessage(request, queryLength, reply, replyLength, &actual);
        // A transfer that went well but brought the wrong answer becomes an error here, which
        // makes CountRetries treat it like a line failure.
        if (result == 0 && !check(reply, actual)) {
            result = MB_RESULT_INVALID_RESPONSE;
            m_wrongReply = WrongReplyText(request, reply, actual, replyLength);
        }
        ++attempt;
    } while (CountRetries(attempt, result));
    return result;
}

// A write to unit 0 is a broadcast: a transport on which no device answers
// one (the serial line) reports success with no reply bytes.
bool MbModbus::Unanswered(const std::vector<BYTE>& request, WORD actual) {
    // Both conditions are needed: an empty reply from unit 5 is still an error, and a reply that
    // does arrive for unit 0 must pass the normal comparison.
    return !request.empty() && request[0] == 0 && actual == 0;
}

// Returns true when the request must not be sent. The quantity is tested against 1 to limit first,
// then against the have elements of the caller's array, which the later loops index up to
// quantity.
static bool Refuse(const char* name, WORD quantity, WORD limit, size_t have) {
    if (quantity == 0 || quantity > limit) {
        tqlTraceDlg::PostMsg("[MbModbus::%s] Error, quantity %d outside 1 to %d, request not sent", name, quantity,
                             limit);
        return true;
    }
    if (have < quantity) {
        tqlTraceDlg::PostMsg("[MbModbus::%s] Error, array of %d elements cannot hold quantity %d, request not sent",
                             name, static_cast<int>(have), quantity);
        return true;
    }
    return false;
}

// One read of `quantity` registers or bits: refused unsent outside 1..limit
// or when the caller's array (`have` elements) is too small; the reply must
// come from the unit, carry the function and announce `byteCount` data bytes.
WORD MbModbus::ReadBlock(const char* name, BYTE function, WORD unit, WORD address, WORD quantity, WORD limit,
                         size_t have, WORD byteCount, std::vector<BYTE>& reply) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[MbModbus::%s] - Start, ModbusId=%d, Addr=%d(0x%x), Qty=%d", name, unit,
                                   address, address, quantity);
    if (Refuse(name, quantity, limit, have)) {
        ThrowModbusException(kIllegalDataValue);
        return kIllegalDataValue;
    }
    // The layout is unit, function, address, quantity, the last two high byte first. Unit 5,
    // function 3, address 0x0110, quantity 2 gives 05 03 01 10 00 02. Only the low byte of unit is
    // sent, which is why the check below casts it the same way.
    std::vector<BYTE> request{static_cast<BYTE>(unit), function, Hi(address), Lo(address), Hi(quantity), Lo(quantity)};
    // Three bytes come before the data: unit, function and byte count. Two registers make 4 data
    // bytes and a reply of 7.
    const WORD replyLength = static_cast<WORD>(byteCount + 3);
    WORD result = Exchange(request, reply, replyLength, [&](const std::vector<BYTE>& r, WORD actual) {
        // The size test must stay first, since it guards the indexing that follows. r[2] is a
        // single byte, so a byteCount above 255 could never match.
        return r.size() >= replyLength && r[0] == static_cast<BYTE>(unit) && r[1] == function && r[2] == byteCount &&
               actual == replyLength;
    });
    ThrowModbusException(result);
    return result;
}

WORD MbModbus::ReadRegisters(const char* name, BYTE function, WORD unit, WORD address, WORD quantity,
                             std::vector<WORD>& values) {
    std::vector<BYTE> reply;
    const WORD result = ReadBlock(name, function, unit, address, quantity, MAX_READ_REGISTERS, values.size(),
                                  static_cast<WORD>(2 * quantity), reply);
    // Data starts at reply[3], high byte first: 0x12 0x34 becomes 0x12 * 256 + 0x34 = 0x1234. On
    // failure, and beyond quantity, the caller's elements are left as they were.
    if (result == 0)
        for (size_t i = 0; i < quantity && i < values.size(); ++i)
            values[i] = static_cast<WORD>(reply[3 + 2 * i] * 256 + reply[4 + 2 * i]);
    return result;
}

// Bits come packed eight to a byte, rounded up, so 10 bits take (10 + 7) / 8 = 2 bytes. The output
// holds one BYTE of 0 or 1 per bit.
WORD MbModbus::ReadBits(const char* name, BYTE function, WORD unit, WORD address, WORD quantity,
                        std::vector<BYTE>& bits) {
    std::vector<BYTE> reply;
    const WORD result = ReadBlock(name, function, unit, address, quantity, MAX_READ_BITS, bits.size(),
                                  static_cast<WORD>((quantity + 7) / 8), reply);
    // The lowest bit of each byte comes first: bit 9 is reply[3 + 1], shifted right by 1. Unused
    // high bits of the last byte are not looked at.
    if (result == 0)
        for (size_t i = 0; i < quantity && i < bits.size(); ++i) bits[i] = (reply[3 + i / 8] >> (i % 8)) & 1;
    return result;
}

WORD MbModbus::ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<WORD>& values) {
    return ReadRegisters("ReadOutputRegisters", READ_OUTPUT_REGISTERS, unit, address, quantity, values);
}
WORD MbModbus::ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<WORD>& values) {
    return ReadRegisters("ReadInputRegisters", READ_INPUT_REGISTERS, unit, address, quantity, values);
}

namespace {
// Reads quantity values of type T through a word read: each value takes
// sizeof(T)/2 registers (one for short). A typed read leaves every value 0
// when the read fails (the temporary array stays zero), so callers never see
// stale or half-decoded values.
template <class T, class Read>
WORD ReadTyped(Read read, WORD quantity, std::vector<T>& values, WORD wordOrder) {
    // Registers per value: 1 for short, 2 for float, 4 for double.
    constexpr size_t per = sizeof(T) >= 4 ? sizeof(T) / 2 : 1;
    // Sized from the caller's array and not from quantity, so that the size test in ReadBlock sees
    // the real room: 3 floats give 6 words, and a quantity of 4 asks for 8 and is refused.
    std::vector<WORD> words(values.size() * per, 0);
    WORD result = read(static_cast<WORD>(quantity * per), words);
    // Reached when errors come back as codes. With exceptions enabled a failed read leaves at the
    // call above, before anything is written to values.
    if (result != 0) std::fill(words.begin(), words.end(), 0);
    // The conversion covers the whole of values, so elements past quantity are set to 0 even when
    // the read succeeds.
    if constexpr (std::is_same_v<T, float>)
        MbModbus::Word2Float(words.data(), words.size(), values.data(), values.size(), wordOrder);
    else if constexpr (std::is_same_v<T, double>)
        MbModbus::Word2Dbl(words.data(), words.size(), values.data(), values.size(), wordOrder);
    else
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<T>(words[i]);
    return result;
}
}  // namespace

// One register per value leaves no word order to choose, so 0 is passed and not used. The WORD
// vector in the lambda selects the overload that does the real read.
WORD MbModbus::ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<short>& values) {
    return ReadTyped([&](WORD n, std::vector<WORD>& w) { return ReadOutputRegisters(unit, address, n, w); },
                     quantity, values, 0);
}
WORD MbModbus::ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<short>& values) {
    return ReadTyped([&](WORD n, std::vector<WORD>& w) { return ReadInputRegisters(unit, address, n, w); },
                     quantity, values, 0);
}
WORD MbModbus::ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<float>& values,
                                   WORD wordOrder) {
    return ReadTyped([&](WORD n, std::vector<WORD>& w) { return ReadOutputRegisters(unit, address, n, w); },
                     quantity, values, wordOrder);
}
WORD MbModbus::ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<float>& values,
                                  WORD wordOrder) {
    return ReadTyped([&](WORD n, std::vector<WORD>& w) { return ReadInputRegisters(unit, address, n, w); },
                     quantity, values, wordOrder);
}
WORD MbModbus::ReadOutputRegisters(WORD unit, WORD address, WORD quantity, std::vector<double>& values,
                                   WORD wordOrder) {
    return ReadTyped([&](WORD n, std::vector<WORD>& w) { return ReadOutputRegisters(unit, address, n, w); },
                     quantity, values, wordOrder);
}
WORD MbModbus::ReadInputRegisters(WORD unit, WORD address, WORD quantity, std::vector<double>& values,
                                  WORD wordOrder) {
    return ReadTyped([&](WORD n, std::vector<WORD>& w) { return ReadInputRegisters(unit, address, n, w); },
                     quantity, values, wordOrder);
}

WORD MbModbus::ReadOutputStatus(WORD unit, WORD address, WORD quantity, std::vector<BYTE>& bits) {
    return ReadBits("ReadOutputStatus", READ_OUTPUT_STATUS, unit, address, quantity, bits);
}
WORD MbModbus::ReadInputStatus(WORD unit, WORD address, WORD quantity, std::vector<BYTE>& bits) {
    return ReadBits("ReadInputStatus", READ_INPUT_STATUS, unit, address, quantity, bits);
}

WORD MbModbus::PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<WORD>& values) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[MbModbus::PresetMultipleRegisters] - Start, ModbusId=%d, Addr=%d(0x%x), Qty=%d",
                                   unit, address, address, quantity);
    if (Refuse("PresetMultipleRegisters", quantity, MAX_WRITE_REGISTERS, values.size())) {
        ThrowModbusException(kIllegalDataValue);
        return kIllegalDataValue;
    }
    // Seven bytes come before the data: the six that the device echoes, then the data byte count.
    // Three registers give a count of 6 and a request of 13 bytes.
    std::vector<BYTE> request{static_cast<BYTE>(unit), PRESET_MULTIPLE_REGISTERS, Hi(address), Lo(address),
                              Hi(quantity), Lo(quantity), static_cast<BYTE>(2 * quantity)};
    for (WORD i = 0; i < quantity; ++i) {
        request.push_back(Hi(values[i]));
        request.push_back(Lo(values[i]));
    }
    // The reply to this write repeats the first six bytes: unit, function, address and quantity.
    // They are copied because the transport may extend the request array during the exchange.
    const std::vector<BYTE> head(request.begin(), request.begin() + 6);
    std::vector<BYTE> reply;
    WORD result = Exchange(request, reply, 6, [&](const std::vector<BYTE>& r, WORD actual) {
        return Unanswered(head, actual) || (r.size() >= 6 && std::equal(head.begin(), head.end(), r.begin()) && actual == 6);
    });
    ThrowModbusException(result);
    return result;
}

// Negative values keep their bit pattern: -1 is sent as 0xFFFF.
WORD MbModbus::PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<short>& values) {
    std::vector<WORD> words(values.begin(), values.end());
    return PresetMultipleRegisters(unit, address, quantity, words);
}

WORD MbModbus::PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<float>& values,
                                       WORD wordOrder) {
    // Each float takes two registers, so 10 values become 20, and the WORD version below tests its
    // register limit against 20.
    std::vector<WORD> words(static_cast<size_t>(quantity) * 2, 0);
    if (values.size() < quantity) words.resize(values.size() * 2);  // refused below as too short
    // The smaller count keeps the conversion from reading past the end of values before the short
    // array has been refused.
    Float2Word(values.data(), std::min<size_t>(quantity, values.size()), words.data(), words.size(), wordOrder);
    return PresetMultipleRegisters(unit, address, static_cast<WORD>(quantity * 2), words);
}

WORD MbModbus::PresetMultipleRegisters(WORD unit, WORD address, WORD quantity, const std::vector<double>& values,
                                       WORD wordOrder) {
    // Same scheme as for float with four registers to a value: 5 doubles go out as 20 registers.
    std::vector<WORD> words(static_cast<size_t>(quantity) * 4, 0);
    if (values.size() < quantity) words.resize(values.size() * 4);
    Dbl2Word(values.data(), std::min<size_t>(quantity, values.size()), words.data(), words.size(), wordOrder);
    return PresetMultipleRegisters(unit, address, static_cast<WORD>(quantity * 4), words);
}

WORD MbModbus::PresetSingleRegister(WORD unit, WORD address, WORD value) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[MbModbus::PresetSingleRegister] - Start, ModbusId=%d, Addr=%d(0x%x)",
                                   unit, address, address);
    std::vector<BYTE> request{static_cast<BYTE>(unit), PRESET_SINGLE_REGISTER, Hi(address), Lo(address), Hi(value),
                              Lo(value)};
    // The device echoes the whole request. The comparison needs this copy, since a checksum
    // appended to request would make it longer than the six bytes of the reply.
    const std::vector<BYTE> sent = request;
    std::vector<BYTE> reply;
    WORD result = Exchange(request, reply, 6, [&](const std::vector<BYTE>& r, WORD actual) {
        return Unanswered(sent, actual) || (r.size() >= 6 && std::equal(sent.begin(), sent.end(), r.begin()) && actual == 6);
    });
    ThrowModbusException(result);
    return result;
}

WORD MbModbus::PresetSingleRegister(WORD unit, WORD address, short value) {
    return PresetSingleRegister(unit, address, static_cast<WORD>(value));
}

// A float does not fit in one register, so this sends function 16 with two registers; both halves
// travel in one request instead of two separate writes.
WORD MbModbus::PresetSingleRegister(WORD unit, WORD address, float value, WORD wordOrder) {
    std::vector<WORD> words(2, 0);
    Float2Word(&value, 1, words.data(), words.size(), wordOrder);
    return PresetMultipleRegisters(unit, address, 2, words);
}

// As for float, but with four registers starting at address.
WORD MbModbus::PresetSingleRegister(WORD unit, WORD address, double value, WORD wordOrder) {
    std::vector<WORD> words(4, 0);
    Dbl2Word(&value, 1, words.data(), words.size(), wordOrder);
    return PresetMultipleRegisters(unit, address, 4, words);
}

WORD MbModbus::ForceSingleCoil(WORD unit, WORD address, BOOL value) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[MbModbus::ForceSingleCoil] - Start, ModbusId=%d, Addr=%d(0x%x), Value=%d",
                                   unit, address, address, value);
    // The coil state travels as a 16-bit word in the place where a register write has its value;
    // CmodBool supplies that word.
    const WORD v = CmodBool(value);
    std::vector<BYTE> request{static_cast<BYTE>(unit), FORCE_SINGLE_COIL, Hi(address), Lo(address), Hi(v), Lo(v)};
    const std::vector<BYTE> sent = request;
    std::vector<BYTE> reply;
    WORD result = Exchange(request, reply, 6, [&](const std::vector<BYTE>& r, WORD actual) {
        return Unanswered(sent, actual) || (r.size() >= 6 && std::equal(sent.begin(), sent.end(), r.begin()) && actual == 6);
    });
    ThrowModbusException(result);
    return result;
}

WORD MbModbus::ForceMultipleCoils(WORD unit, WORD address, WORD quantity, const std::vector<BYTE>& values) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[MbModbus::ForceMultipleCoils] - Start, ModbusId=%d, Addr=%d(0x%x), Qty=%d",
                                   unit, address, address, quantity);
    if (Refuse("ForceMultipleCoils", quantity, MAX_WRITE_BITS, values.size())) {
        ThrowModbusException(kIllegalDataValue);
        return kIllegalDataValue;
    }
    const WORD byteCount = static_cast<WORD>((quantity + 7) / 8);
    std::vector<BYTE> request{static_cast<BYTE>(unit), FORCE_MULTIPLE_COILS, Hi(address), Lo(address),
                              Hi(quantity), Lo(quantity), static_cast<BYTE>(byteCount)};
    // The data bytes must start at zero, because the loop only sets bits and unused bits of the
    // last byte stay 0.
    request.resize(7 + byteCount, 0);
    // Any nonzero element switches its coil on. Coil 0 is the lowest bit of request[7]; with 10
    // coils there are two data bytes, and coil 9 is bit 1 of request[8], value 0x02.
    for (WORD i = 0; i < quantity; ++i)
        if (values[i]) request[7 + i / 8] |= static_cast<BYTE>(1u << (i % 8));
    // As with registers, the reply echoes the first six bytes and not the byte count or the data.
    const std::vector<BYTE> head(request.begin(), request.begin() + 6);
    std::vector<BYTE> reply;
    WORD result = Exchange(request, reply, 6, [&](const std::vector<BYTE>& r, WORD actual) {
        return Unanswered(head, actual) || (r.size() >= 6 && std::equal(head.begin(), head.end(), r.begin()) && actual == 6);
    });
    ThrowModbusException(result);
    return result;
}

// Sends two requests one after the other, first ahead and then query. The outcome of the first is
// stored in ahead and the return value is that of the second, so the caller must look at both; an
// error code from the first does not stop the second. No retries and no reply check happen here.
WORD MbModbus::TxRxBehind(Ahead& ahead, std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                          WORD responseLength, WORD* actualLength) {
    ahead.actualLength = 0;
    ahead.result = TxRxMessage(ahead.query, static_cast<WORD>(ahead.query.size()), ahead.response, ahead.responseLength,
                               &ahead.actualLength);
    return TxRxMessage(query, queryLength, response, responseLength, actualLength);
}

WORD MbModbus::LoopbackTest(WORD unit) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[MbModbus::LoopbackTest] - Start, ModbusId=%d", unit);
    // Function 8 with sub-function 0 asks the device to send the request back unchanged, so the
    // pattern must return byte for byte.
    std::vector<BYTE> request{static_cast<BYTE>(unit), LOOP_BACK_TEST, 0x00, 0x00, Hi(LOOPBACK_PATTERN),
                              Lo(LOOPBACK_PATTERN)};
    const std::vector<BYTE> sent = request;
    std::vector<BYTE> reply;
    WORD result = Exchange(request, reply, 6, [&](const std::vector<BYTE>& r, WORD actual) {
        // Unanswered is not accepted here, unlike in the writes: silence proves nothing about the
        // line, so a test sent to unit 0 that gets no reply counts as failed.
        return r.size() >= 6 && std::equal(sent.begin(), sent.end(), r.begin()) && actual == 6;
    });
    ThrowModbusException(result);
    return result;
}

// ------------------------------------------------------------ word orders

void MbModbus::Word2Float(const WORD* src, size_t srcCount, float* dst, size_t dstCount, WORD wordOrder) {
    // Stops at the shorter side: a leftover odd word is ignored, and dst elements without a full
    // pair of words keep their contents.
    for (size_t i = 0; i < dstCount && 2 * i + 1 < srcCount; ++i) {
        // A nonzero wordOrder means the high half is in the first register. 1.0f is 0x3F800000, so
        // it is read from 0x3F80, 0x0000 with wordOrder set and from 0x0000, 0x3F80 with 0.
        uint32_t bits = wordOrder ? (uint32_t(src[2 * i]) << 16) | src[2 * i + 1]
                                  : (uint32_t(src[2 * i + 1]) << 16) | src[2 * i];
        // The bits are copied, not converted: a cast would turn the integer 0x3F800000 into a
        // large number instead of 1.0.
        memcpy(&dst[i], &bits, 4);
    }
}

// The inverse of Word2Float; the same wordOrder must be used in both directions to get the value
// back. Conversion ends when dst has no room for another full pair.
void MbModbus::Float2Word(const float* src, size_t srcCount, WORD* dst, size_t dstCount, WORD wordOrder) {
    for (size_t i = 0; i < srcCount && 2 * i + 1 < dstCount; ++i) {
        uint32_t bits;
        memcpy(&bits, &src[i], 4);
        WORD hi = static_cast<WORD>(bits >> 16), lo = static_cast<WORD>(bits & 0xFFFF);
        dst[2 * i] = wordOrder ? hi : lo;
        dst[2 * i + 1] = wordOrder ? lo : hi;
    }
}

void MbModbus::Word2Dbl(const WORD* src, size_t srcCount, double* dst, size_t dstCount, WORD wordOrder) {
    for (size_t i = 0; i < dstCount && 4 * i + 3 < srcCount; ++i) {
        uint64_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            // Words are gathered most significant first, so with wordOrder 0 the four registers
            // are walked backwards, from 4 * i + 3 down to 4 * i.
            WORD w = wordOrder ? src[4 * i + k] : src[4 * i + 3 - k];
            bits = (bits << 16) | w;
        }
        memcpy(&dst[i], &bits, 8);
    }
}

// The inverse of Word2Dbl, four words to a value; a value that does not fit whole into dst is not
// written at all.
void MbModbus::Dbl2Word(const double* src, size_t srcCount, WORD* dst, size_t dstCount, WORD wordOrder) {
    for (size_t i = 0; i < srcCount && 4 * i + 3 < dstCount; ++i) {
        uint64_t bits;
        memcpy(&bits, &src[i], 8);
        for (int k = 0; k < 4; ++k) {
            WORD w = static_cast<WORD>(bits >> (48 - 16 * k));  // most significant first
            // For 1.0, 0x3FF0000000000000, the word at k = 0 is 0x3FF0. It goes to the first of
            // the four places when wordOrder is set and to the last one, 3 - 0, when it is 0.
            dst[4 * i + (wordOrder ? k : 3 - k)] = w;
        }
    }
}
