#include "projmodel/fieldbus/ModbusCsv.h"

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

}  // namespace fieldbus
