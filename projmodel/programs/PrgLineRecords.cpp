/*
 * Keeps a program's line records in one vector and searches it by source line or code address. Two
 * positions go with it: m_current marks the newest record, and m_cursor lets a line look-up resume
 * where the last one stopped. The look-ups return pointers into the vector, which a later append
 * or Clear can invalidate. The free functions at the end prepare program text for storing, display
 * and printing and share no state with the records.
 */
#include "projmodel/programs/PrgLineRecords.h"
#include "platform/trim.h"
#include "platform/crc16.h"

PrgInstrMsg* PrgLineRecords::GetInstrMsg(int line, int address) {
    m_cursor = npos;
    // Only the last record is compared, so a line and address that return after another record get
    // a second entry.
    if (!m_records.empty() && m_records.back().line == line && m_records.back().position == address)
        return &m_records.back();
    PrgInstrMsg record;
    record.line = line;
    record.position = address;
    m_records.push_back(record);
    m_current = m_records.size() - 1;
    return &m_records.back();
}

PrgInstrMsg* PrgLineRecords::Current() { return m_current < m_records.size() ? &m_records[m_current] : nullptr; }

PrgInstrMsg* PrgLineRecords::FindLineRecord(int line) {
    size_t start = m_cursor < m_records.size() && m_records[m_cursor].line < line ? m_cursor : 0;
    m_cursor = npos;
    for (size_t i = start; i < m_records.size(); ++i) {
        if (m_records[i].line != line) continue;
        m_cursor = i;
        // Looks only at the unbroken run of records for this line. The cursor stays on the first
        // of them even when a later one is returned.
        for (size_t j = i + 1; j < m_records.size() && m_records[j].line == line; ++j)
            if (m_records[j].redDot) return &m_records[j];
        return &m_records[i];
    }
    return nullptr;
}

PrgInstrMsg* PrgLineRecords::FindLineRecordExact(int line) {
    // Unlike FindLineRecord, this resumes on an equal line too, and a failed search keeps the
    // cursor.
    size_t start = m_cursor < m_records.size() && line >= m_records[m_cursor].line ? m_cursor : 0;
    for (size_t i = start; i < m_records.size(); ++i) {
        if (m_records[i].line != line) continue;
        m_cursor = i;
        return &m_records[i];
    }
    return nullptr;
}

const PrgInstrMsg* PrgLineRecords::FindLineByAddress(int address) const {
    if (m_records.empty()) return nullptr;
    // Needs ascending addresses. With starts 0, 4 and 9, address 6 stops at 9 and returns the
    // record at 4.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].position > address) return i == 0 ? &m_records[0] : &m_records[i - 1];
    return &m_records.back();
}

int PrgLineRecords::ShiftLineAddresses(int from, int count, int marker) {
    for (PrgInstrMsg& record : m_records) {
        if (marker) {
            if (record.elseFlag == marker) {
                // Clearing the local marker switches the loop from searching to shifting, starting
                // with the next record. If no mark matches, no address changes.
                record.elseFlag = 0;
                marker = 0;
            }
            continue;
        }
        if (record.position >= from) record.position += count;
    }
    return 1;
}

void PrgLineRecords::Clear() {
    m_records.clear();
    m_cursor = npos;
    m_current = npos;
}

WORD ProgramCodeChecksum(const BYTE* data, size_t length) { return plat::Crc16(data, length); }

BOOL ProgramTextBytes(const std::string& text, std::vector<BYTE>& bytes) {
    const size_t n = text.size();
    // "AB" is counted and stored as 4 bytes; a single character gets no line end. Testing n first
    // keeps n - 2 from wrapping.
    const bool addLineEnd = n >= 2 && text[n - 2] != '\r' && text[n - 1] != '\n';
    // The line end added counts: the registry's value holds no more.
    if (n + (addLineEnd ? 2 : 0) > kMaxProgramTextBytes) return FALSE;
    bytes.assign(text.begin(), text.end());
    if (addLineEnd) {
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return TRUE;
}

std::string ProgramKeyDataText(const std::string& text) {
    size_t lf = text.find('\n');
    if (lf == std::string::npos) return {};
    size_t cr = text.find('\r');
    // Without a CR, cr is npos, the largest size_t, so the cut falls at the LF.
    return text.substr(0, cr < lf ? cr : lf);
}

std::string ProgramPrintLine(const std::string& line, int tabSize) {
    const size_t size = tabSize > 0 ? static_cast<size_t>(tabSize) : 4;
    std::string out;
    for (char c : line) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // The do loop adds at least one blank: at size 4, a tab after "ab" adds two, and one after
        // "abcd" adds four.
        do out += ' ';
        while (out.size() % size != 0);
    }
    out = plat::TrimRight(out, " \t\r");
    return out;
}
