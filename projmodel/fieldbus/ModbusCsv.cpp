#include "projmodel/fieldbus/ModbusCsv.h"

#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/atomicfile.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fieldbus {

std::string TrimCsvSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

namespace {

// One line of the file (without its line break) as a record: fields at
// commas, a field that begins with a quote (blanks before it allowed) runs to
// the next quote that is not one of a doubled pair, on this line; a quote
// inside a field that did not begin with one is a quote. A ';' outside quotes
// ends the line's data. A quote that is not closed on its line holds the
// rest of the line and marks the record.
CsvRecord ParseCsvLine(const std::string& line, size_t number) {
    CsvRecord record;
    record.line = number;
    std::string field;
    bool started = false;  // the field holds something other than blanks
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (c == '"' && !started) {
            record.text += c;
            field.clear();
            started = true;
            const size_t from = i + 1;
            for (i = from; i < n; ++i) {
                if (line[i] != '"') {
                    field += line[i];
                    record.text += line[i];
                } else if (i + 1 < n && line[i + 1] == '"') {
                    field += '"';
                    record.text += "\"\"";
                    ++i;
                } else {
                    break;
                }
            }
            if (i >= n) {
                record.unclosedQuote = true;
                break;
            }
            record.text += '"';
            continue;
        }
        if (c == ';') break;
        if (c == ',') {
            record.fields.push_back(field);
            field.clear();
            started = false;
            record.text += c;
            continue;
        }
        if (c == '\r') continue;
        if (c != ' ' && c != '\t') started = true;
        field += c;
        record.text += c;
    }
    record.fields.push_back(field);
    return record;
}

}  // namespace

std::vector<CsvRecord> ParseModbusCsv(const std::string& content) {
    std::vector<CsvRecord> records;
    size_t number = 0;
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        // A line ends in LF or CR LF.
        const size_t last = end > at && content[end - 1] == '\r' ? end - 1 : end;
        CsvRecord record = ParseCsvLine(content.substr(at, last - at), ++number);
        if (!TrimCsvSpaces(record.text).empty()) records.push_back(std::move(record));
        at = end + 1;
    }
    return records;
}

bool ParseCsvNumber(const std::string& text, uint32_t max, uint32_t& value) {
    const std::string t = TrimCsvSpaces(text);
    if (t.empty() || t.size() > 10) return false;
    uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n > max) return false;
    value = static_cast<uint32_t>(n);
    return true;
}

void WarnCsv(const std::string& text) { plat::MessageBox(text, "", MB_OK | MB_ICONWARNING); }

std::string ShownCsvText(const std::string& text) {
    constexpr size_t kMost = 120;
    std::string shown = text.substr(0, kMost + 1);
    // One line of the box: the line breaks of a quoted field (and other control characters) become blanks.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (text.size() <= kMost) return shown;
    // Cut between characters, never inside one of UTF-8's.
    size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    return shown.substr(0, cut) + "...";
}

void WarnCsvLines(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string text;
    const size_t shown = std::min(lines.size(), kCsvLinesShown);
    for (size_t i = 0; i < shown; ++i) text += (i ? "\n" : "") + lines[i];
    if (shown < lines.size()) text += "\nand " + std::to_string(lines.size() - shown) + " more";
    WarnCsv(text);
}

int WriteModbusCsvFile(const std::string& path, const char* columnLines, const std::function<void(std::ostream&)>& rows) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Export %s", path.c_str());
    std::ostringstream out;
    out << "; Coldmere Caldris Pro ModBus Table\r\n"
           "[MODBUS]  ; Table Format Type definition\r\n"
           ";\r\n"
        << columnLines;
    rows(out);
    // The file is replaced whole or not at all, never written through a link.
    if (!plat::ReplaceFileContents(path, out.str())) {
        WarnCsv("Unable to open file - " + path);
        return 0;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Export Complete");
    return 1;
}

namespace {

// The key line: its first field holds "[MODBUS]" and no other field holds
// anything (a data row that happens to hold the key word is no key line).
bool IsKeyLine(const CsvRecord& record) {
    if (record.fields.empty() || record.fields[0].find("[MODBUS]") == std::string::npos) return false;
    for (size_t i = 1; i < record.fields.size(); ++i)
        if (!TrimCsvSpaces(record.fields[i]).empty()) return false;
    return true;
}

}  // namespace

CsvFileRead ReadModbusCsvFile(const std::string& path, IKor3Variables* variables, const CsvRowTaker& take) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        WarnCsv("Unable to open file - " + path);
        return CsvFileRead::kNotOpened;
    }
    // Never more than the bound is read, whatever the file (a device, a pipe).
    std::string content(kMaxModbusCsvBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(in.gcount()));
    if (content.size() > kMaxModbusCsvBytes) {
        WarnCsv("The Modbus CSV file " + path + " is not read: it is larger than " +
                std::to_string(kMaxModbusCsvBytes / (1024 * 1024)) + " MB, far more than any map.");
        return CsvFileRead::kNotOpened;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import %s", path.c_str());
    if (variables) variables->SetXolAdvSysMode(USER_LEVEL_SYSTEM, static_cast<EnumUserLevelGroup>(2));
    // Every bad row is told once, all of them in one box at the end.
    std::vector<std::string> bad;
    bool keyLine = false;
    size_t number = 0;
    for (size_t at = 0; at < content.size();) {
        // One line at a time: nothing of a line reaches into the next.
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        const size_t last = end > at && content[end - 1] == '\r' ? end - 1 : end;
        const CsvRecord r = ParseCsvLine(content.substr(at, last - at), ++number);
        at = end + 1;
        if (TrimCsvSpaces(r.text).empty()) continue;
        if (!keyLine) {
            if (!IsKeyLine(r)) {
                WarnCsv("The Modbus CSV file is missing the Key word [MODBUS] before the uncommented line file format " +
                        ShownCsvText(r.text) + " .");
                return CsvFileRead::kNoKeyWord;
            }
            keyLine = true;
            continue;
        }
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import %d %s", 0, r.text.substr(0, 50).c_str());
        if (r.unclosedQuote) {
            bad.push_back("A quote is not closed on line " + std::to_string(r.line) + " - " + ShownCsvText(r.text));
            continue;
        }
        const std::string name = TrimCsvSpaces(r.fields.empty() ? std::string() : r.fields[0]);
        int handle = 0;
        if (name.empty() || !variables ||
            variables->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()), handle) != S_OK || handle == 0 ||
            handle == -1) {
            bad.push_back("Unable to find Variable - \"" + ShownCsvText(name) + "\"");
            continue;
        }
        uint32_t address = 0;
        if (r.fields.size() < 4 || !ParseCsvNumber(r.fields[3], 0xFFFF, address)) {
            const std::string given = r.fields.size() < 4 ? "(none)" : TrimCsvSpaces(r.fields[3]);
            bad.push_back("Modbus Address " + ShownCsvText(given) + " can not be assigned to the Variable - \"" +
                          ShownCsvText(name) + "\"");
            continue;
        }
        const std::string refused = take(handle, address, name);
        if (!refused.empty()) bad.push_back(refused);
    }
    WarnCsvLines(bad);
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import Complete");
    return CsvFileRead::kRead;
}

}  // namespace fieldbus
