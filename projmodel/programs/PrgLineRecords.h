// The line records of a program node and the text rules it keeps when it
// stores a program: one record per compiled source line in the order the
// compiler created them, the look-ups by line and by code address, the shift
// of code addresses when the generator inserts words, the checksum of the
// binary code and the bytes that go into the registry's text value.
#pragma once
#include "platform/wintypes.h"
#include "projmodel/prg/PrgInstrMsg.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <cstddef>
#include <string>
#include <vector>

// The largest program text the registry's text value holds (the editor
// refuses a longer text file with the same bound).
constexpr size_t kMaxProgramTextBytes = kProgramTextMaxBytes;

class PrgLineRecords {
public:
    // Returns the last record when it has this line and address, else
    // appends one (no error, no message) and makes it the current record.
    PrgInstrMsg* GetInstrMsg(int line, int address);
    // The current record (the last one GetInstrMsg made); null when none.
    PrgInstrMsg* Current();
    // The first record of the line; when a later record of the same line
    // carries an error, that one instead. Null when the line has none.
    PrgInstrMsg* FindLineRecord(int line);
    // The first record of the line; null when it has none.
    PrgInstrMsg* FindLineRecordExact(int line);
    // The record whose code holds the address: the last record that starts
    // at or before it (the first record for an address before every record,
    // the last record for an address past the last start). Null when empty.
    const PrgInstrMsg* FindLineByAddress(int address) const;
    // Adds count to the address of every record at or after from. With a
    // marker, records stay unchanged up to and including the first one whose
    // Else mark equals the marker; that record's mark is cleared.
    int ShiftLineAddresses(int from, int count, int marker);
    void Clear();
    bool Empty() const { return m_records.empty(); }
    const std::vector<PrgInstrMsg>& Records() const { return m_records; }

private:
    std::vector<PrgInstrMsg> m_records;
    size_t m_cursor = npos;   // last record found by a line look-up
    size_t m_current = npos;  // record the compiler reports into
    static constexpr size_t npos = static_cast<size_t>(-1);
};

// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF) of the
// binary program; "123456789" gives 0x4B37.
WORD ProgramCodeChecksum(const BYTE* data, size_t length);
inline WORD ProgramCodeChecksum(const std::vector<BYTE>& code) {
    return ProgramCodeChecksum(code.data(), code.size());
}

// The bytes stored for a program text: the text itself, with CR LF added when
// it has at least two characters and neither ends with LF nor has CR as its
// second-last character. FALSE, with bytes untouched, when those bytes are
// more than the registry holds (the previous program stays).
BOOL ProgramTextBytes(const std::string& text, std::vector<BYTE>& bytes);

// The key data shown for a program: its first line, cut at the first LF or
// an earlier CR; empty when the text holds no LF.
std::string ProgramKeyDataText(const std::string& text);

// One line of a program as it is printed: each tab filled with blanks up to
// the next multiple of the tab size (a tab at the start gives tabSize
// blanks), trailing blanks and the CR removed.
std::string ProgramPrintLine(const std::string& line, int tabSize);
