#include "projmodel/fieldbus/ModbusCsv.h"

#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <fstream>
#include <iterator>

namespace fieldbus {

std::string TrimCsvSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<CsvRecord> ParseModbusCsv(const std::string& content) {
    std::vector<CsvRecord> records;
    CsvRecord current;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool comment = false;     // after a ';' outside quotes, up to the line's end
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
            quoted = true;
            current.text += c;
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

int WriteModbusCsvFile(const std::string& path, const char* columnLines, const std::function<void(std::ostream&)>& rows) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        WarnCsv("Unable to open file - " + path);
        return 0;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Export %s", path.c_str());
    out << "; Coldmere Caldris Pro ModBus Table\r\n"
           "[MODBUS]  ; Table Format Type definition\r\n"
           ";\r\n"
        << columnLines;
    rows(out);
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Export Complete");
    out.close();
    if (!out) {
        WarnCsv("Unable to write file - " + path);
        return 0;
    }
    return 1;
}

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
    if (!records.empty() && records.front().text.find("[MODBUS]") == std::string::npos) {
        WarnCsv("The Modbus CSV file is missing the Key word [MODBUS] before the uncommented line file format " +
                records.front().text + " .");
        return CsvFileRead::kNoKeyWord;
    }
    for (size_t i = 1; i < records.size(); ++i) {
        const CsvRecord& r = records[i];
        tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import %d %s", 0, r.text.substr(0, 50).c_str());
        const std::string name = TrimCsvSpaces(r.fields.empty() ? std::string() : r.fields[0]);
        int handle = 0;
        if (name.empty() || !variables ||
            variables->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()), handle) != S_OK || handle == 0 ||
            handle == -1) {
            WarnCsv("Unable to find Variable - \"" + name + "\"");
            continue;
        }
        uint32_t address = 0;
        if (r.fields.size() < 4 || !ParseCsvNumber(r.fields[3], 0xFFFF, address)) {
            const std::string given = r.fields.size() < 4 ? "(none)" : TrimCsvSpaces(r.fields[3]);
            WarnCsv("Modbus Address " + given + " can not be assigned to the Variable - \"" + name + "\"");
            continue;
        }
        take(handle, address, name);
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_MODBUS, "Modbus CSV Import Complete");
    return CsvFileRead::kRead;
}

}  // namespace fieldbus
