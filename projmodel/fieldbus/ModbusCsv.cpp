#include "projmodel/fieldbus/ModbusCsv.h"

#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/atomicfile.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fieldbus {

std::string TrimCsvSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

namespace {

// For every position p, where a quoted field that goes on at p ends: the
// first quote from p on that is not one of a doubled pair, or npos when the
// file ends first. Worked out backwards once, so that finding out whether a
// quote is ever closed costs nothing per field.
std::vector<size_t> ClosingQuotes(const std::string& content) {
    std::vector<size_t> close(content.size() + 2, std::string::npos);
    for (size_t p = content.size(); p-- > 0;) {
        if (content[p] != '"') close[p] = close[p + 1];
        else if (p + 1 < content.size() && content[p + 1] == '"') close[p] = close[p + 2];
        else close[p] = p;
    }
    return close;
}

}  // namespace

std::vector<CsvRecord> ParseModbusCsv(const std::string& content) {
    std::vector<CsvRecord> records;
    CsvRecord current;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool comment = false;     // after a ';' outside quotes, up to the line's end
    const std::vector<size_t> closing = ClosingQuotes(content);
    auto endRecord = [&]() {
        current.fields.push_back(field);
        field.clear();
        if (!TrimCsvSpaces(current.text).empty()) records.push_back(std::move(current));
        current = CsvRecord();
        comment = false;
    };
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (comment) {
            if (c == '\n') endRecord();
            continue;
        }
        if (quoted) {
            current.text += c;
            if (c == '"') {
                if (i + 1 < content.size() && content[i + 1] == '"') {
                    field += '"';
                    current.text += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        switch (c) {
        case '"':
            current.text += c;
            if (closing[i + 1] != std::string::npos) {
                quoted = true;
            } else {
                // Never closed: the field is the rest of its line (a quote written twice still one quote).
                const size_t end = std::min(content.find('\n', i + 1), content.size());
                for (size_t j = i + 1; j < end; ++j) {
                    if (content[j] == '\r') continue;
                    current.text += content[j];
                    if (content[j] == '"' && j + 1 < end && content[j + 1] == '"') {
                        current.text += '"';
                        ++j;
                    }
                    field += content[j];
                }
                i = end - 1;
            }
            break;
        case ';': comment = true; break;
        case ',':
            current.fields.push_back(field);
            field.clear();
            current.text += c;
            break;
        case '\r': break;
        case '\n': endRecord(); break;
        default:
            field += c;
            current.text += c;
            break;
        }
    }
    if (!current.text.empty() || !field.empty() || !current.fields.empty()) endRecord();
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
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import %s", path.c_str());
    if (variables) variables->SetXolAdvSysMode(USER_LEVEL_SYSTEM, static_cast<EnumUserLevelGroup>(2));
    const std::vector<CsvRecord> records = ParseModbusCsv(content);
    if (!records.empty() && !IsKeyLine(records.front())) {
        WarnCsv("The Modbus CSV file is missing the Key word [MODBUS] before the uncommented line file format " +
                ShownCsvText(records.front().text) + " .");
        return CsvFileRead::kNoKeyWord;
    }
    // Every bad row is told once, all of them in one box at the end.
    std::vector<std::string> bad;
    for (size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& r = records[i];
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import %d %s", 0, r.text.substr(0, 50).c_str());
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
