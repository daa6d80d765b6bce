/*
 * Gathers trace fields as text in one memory buffer, m_line, and writes that buffer to a file when
 * a line ends. Public methods that touch the log's state take m_mutex, directly or through another
 * overload, and then work through the Locked helpers, which expect it held. The mutex is not
 * recursive, so a helper that called a public method would deadlock. Fields can be added while no
 * file is open; they wait in the buffer until a flush finds an open descriptor.
 */
#include "registry/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "corelib/COleException.h"
#include "platform/folders.h"
#include "registry/GuardedValues.h"

// Closes the descriptor without writing m_line, so an unfinished line is lost unless EndOpenLine
// or Flush ran before.
TraceLog::~TraceLog() {
    Guard guard(m_mutex);
    CloseLocked();
}

std::string TraceLog::UserLogFolder() { return plat::PrivateLogFolder(); }

// The old file is closed before the new one is tried, so a failed open leaves no log open, while a
// null or empty path leaves the old one running. m_path changes only on success. The line buffer
// is not cleared: text gathered earlier goes into the new file.
BOOL TraceLog::Open(const char* path) {
    if (!path || !path[0]) return FALSE;
    Guard guard(m_mutex);
    CloseLocked();
    const int fd = plat::OpenPrivateLog(path, false);
    if (fd < 0) return FALSE;
    m_fd = fd;
    m_path = path;
    return TRUE;
}

void TraceLog::Close() {
    Guard guard(m_mutex);
    CloseLocked();
}

void TraceLog::CloseLocked() {
    if (m_fd >= 0) ::close(m_fd);  // an error while closing is of no use to anyone
    // Without this a second close, as from the destructor after Close, could hit a descriptor
    // number that the system has since given to another file.
    m_fd = -1;
}

BOOL TraceLog::IsOpen() const {
    Guard guard(m_mutex);
    return m_fd >= 0;
}

void TraceLog::SetFilePath(const char* path) {
    if (!path) throw CInvalidArgException();
    Guard guard(m_mutex);
    m_path = path;
}

std::string TraceLog::GetFilePath() const {
    Guard guard(m_mutex);
    return m_path;
}

std::string TraceLog::GetLine() const {
    Guard guard(m_mutex);
    return m_line;
}

void TraceLog::AppendLocked(const char* text, int dot) {
    if (text) m_line += text;
    if (dot) m_line += ". ";
}

// Takes the low bytes of value from the highest down: 0x1234 with bytes 2 gives "12 34 ". The
// trailing blank also spares TabLocked its separator.
void TraceLog::AppendHexLocked(uint32_t value, int bytes) {
    char buf[8];
    for (int i = bytes - 1; i >= 0; --i) {
        std::snprintf(buf, sizeof buf, "%.2x ", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        m_line += buf;
    }
}

void TraceLog::Add(const char* text, int dot) {
    Guard guard(m_mutex);
    AppendLocked(text, dot);
}

void TraceLog::AddBytes(const BYTE* data, int count, int dot) {
    Guard guard(m_mutex);
    for (int i = 0; data && i < count; ++i) AppendHexLocked(data[i], 1);
    AppendLocked(nullptr, dot);
}

// Formats into a local buffer and leaves the locking to the text overload; a guard here as well
// would lock m_mutex twice on one thread.
void TraceLog::Add(int32_t value, int dot) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%li", static_cast<long>(value));
    Add(buf, dot);
}

void TraceLog::Add(uint32_t value, int dot) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(value));
    Add(buf, dot);
}

void TraceLog::Add(int16_t value, int dot) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%i", value);
    Add(buf, dot);
}

void TraceLog::Add(uint16_t value, int dot) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%u", value);
    Add(buf, dot);
}

// The cast keeps the bit pattern, so -2 is shown as "ff ff ff fe ".
void TraceLog::AddHex(int32_t value, int dot) { AddHex(static_cast<uint32_t>(value), dot); }

void TraceLog::AddHex(uint32_t value, int dot) {
    Guard guard(m_mutex);
    AppendHexLocked(value, 4);
    AppendLocked(nullptr, dot);
}

void TraceLog::AddHex(int16_t value, int dot) { AddHex(static_cast<uint16_t>(value), dot); }

void TraceLog::AddHex(uint16_t value, int dot) {
    Guard guard(m_mutex);
    AppendHexLocked(value, 2);
    AppendLocked(nullptr, dot);
}

void TraceLog::AddHex(BYTE value, int dot) {
    Guard guard(m_mutex);
    // The blanks stand where a 16-bit value has its high byte, so a lone byte lines up with the
    // low byte of such a value.
    m_line += "   ";
    AppendHexLocked(value, 1);
    AppendLocked(nullptr, dot);
}

void TraceLog::Tab(int column) {
    Guard guard(m_mutex);
    TabLocked(column);
}

void TraceLog::TabLocked(int column) {
    // With 10 characters in the line, column 0 becomes 10 / 4 * 4 + 4 = 12, so the line is padded
    // to 11 characters and the next field starts at column 12.
    if (column <= 0) column += static_cast<int>(m_line.size() / 4 * 4) + 4;
    // Keeps two fields apart even when the line has already passed the column and no padding
    // follows.
    if (!m_line.empty() && m_line.back() != ' ') m_line += ' ';
    if (static_cast<int>(m_line.size()) < column - 1) m_line.append(static_cast<size_t>(column - 1) - m_line.size(), ' ');
}

void TraceLog::AddValue(const TqlVariant& value, int dot) {
    Guard guard(m_mutex);
    AddValueLocked(value);
    AppendLocked(nullptr, dot);
}

void TraceLog::AddValueOf(const RegistryIdType* address, const TqlVariant& value, int dot) {
    Guard guard(m_mutex);
    // The mask replaces the whole field, because the hex bytes and the length of a text would give
    // away as much as the value itself.
    if (GuardedValues::IsGuarded(address)) AppendLocked(GuardedValues::kMask, 0);
    else AddValueLocked(value);
    AppendLocked(nullptr, dot);
}

// Lays a value out in three columns. On an empty line a VT_I2 of -2 gives "-2" padded to 12
// characters, then "ff fe " up to 18, then padding to 19, so that the kind name starts at column
// 20. An unhandled kind appends nothing.
void TraceLog::AddValueLocked(const TqlVariant& value) {
    char buf[32];
    auto number = [&](const char* format, auto n) {
        std::snprintf(buf, sizeof buf, format, n);
        m_line += buf;
    };
    // A 16-bit kind: the value, its two bytes and the kind name.
    auto word = [&](bool isSigned, uint16_t bits, const char* kind) {
        if (isSigned) number("%i", static_cast<int>(static_cast<int16_t>(bits)));
        else number("%u", static_cast<unsigned>(bits));
        TabLocked(13);
        AppendHexLocked(bits, 2);
        TabLocked(0);
        m_line += kind;
    };
    switch (value.vt) {
    case VT_I2: word(true, static_cast<uint16_t>(value.iVal), "VT_I2"); break;
    case VT_BOOL: word(true, value.boolVal ? 1 : 0, "VT_BOOL"); break;
    case VT_INT: word(true, static_cast<uint16_t>(value.intVal), "VT_INT"); break;
    case VT_UI2: word(false, value.uiVal, "VT_UI2"); break;
    case VT_UINT: word(false, static_cast<uint16_t>(value.uintVal), "VT_UINT"); break;
    case VT_I4:
    case VT_UI4:
        if (value.vt == VT_I4) number("%li", static_cast<long>(value.lVal));
        else number("%lu", static_cast<unsigned long>(value.ulVal));
        TabLocked(13);
        AppendHexLocked(value.ulVal, 4);
        TabLocked(0);
        m_line += value.vt == VT_I4 ? "VT_I4" : "VT_UI4";
        break;
    case VT_I1:
    case VT_UI1:
        if (value.vt == VT_I1) number("%i", static_cast<int>(value.cVal));
        else number("%u", static_cast<unsigned>(value.bVal));
        TabLocked(13);
        m_line += "   ";
        AppendHexLocked(value.bVal, 1);
        TabLocked(0);
        m_line += value.vt == VT_I1 ? "VT_I1" : "VT_UI1";
        break;
    case VT_BSTR:
        m_line += value.bstrVal;
        TabLocked(13);
        for (char c : value.bstrVal) AppendHexLocked(static_cast<uint8_t>(c), 1);
        TabLocked(0);
        number("VT_BSTR (%li)", static_cast<long>(value.bstrVal.size()));
        break;
    case VT_TQLBYTEARRAY: {
        TabLocked(13);
        // A null array pointer counts as zero bytes and still gets its kind name, with "(0)".
        const size_t count = value.pTqlBytes ? value.pTqlBytes->size() : 0;
        for (size_t i = 0; i < count; ++i) AppendHexLocked((*value.pTqlBytes)[i], 1);
        TabLocked(0);
        number("VT_TQLBYTEARRAY (%li)", static_cast<long>(count));
        break;
    }
    default: break;
    }
}

void TraceLog::EndLine() {
    Guard guard(m_mutex);
    m_line += '\n';
    FlushLocked();
}

void TraceLog::EndOpenLine() {
    Guard guard(m_mutex);
    if (m_line.empty()) return;
    m_line += '\n';
    FlushLocked();
}

BOOL TraceLog::Flush() {
    Guard guard(m_mutex);
    return FlushLocked();
}

// Returns FALSE without touching the buffer when no file is open. A write may take only part of
// the text, so the loop goes on from done until everything is out.
BOOL TraceLog::FlushLocked() {
    if (m_fd < 0) return FALSE;
    size_t done = 0;
    while (done < m_line.size()) {
        const ssize_t n = ::write(m_fd, m_line.data() + done, m_line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, since retrying a write that makes no progress could loop
        // without end.
        if (n <= 0) {
            // Drops just what reached the file: if 60 of 100 bytes went out, the other 40 stay,
            // and the next flush neither repeats nor loses text.
            m_line.erase(0, done);
            return FALSE;
        }
        done += static_cast<size_t>(n);
    }
    m_line.clear();
    return TRUE;
}

void TraceLog::Separator() {
    Guard guard(m_mutex);
    m_line += '\n';
    FlushLocked();
    m_line.append(71, '*').append("\n");
    FlushLocked();
}
