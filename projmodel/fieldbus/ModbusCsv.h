// Reading the Modbus CSV file of a map: RFC 4180 records (fields in double
// quotes may hold commas, quotes written twice and line breaks; empty fields
// are kept, so columns stay in place), with the file's own comments: a ';'
// outside quotes starts a comment that runs to the end of the line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fieldbus {

struct CsvRecord {
    std::vector<std::string> fields;
    std::string text;  // the record's uncommented text as it stands in the file
};

// The records that hold more than a comment, in file order.
std::vector<CsvRecord> ParseModbusCsv(const std::string& content);

// A whole decimal number from first to last, spaces around it allowed; false
// for anything else (signs, fractions, text) and for numbers above max.
bool ParseCsvNumber(const std::string& text, uint32_t max, uint32_t& value);

std::string TrimCsvSpaces(const std::string& text);

}  // namespace fieldbus
