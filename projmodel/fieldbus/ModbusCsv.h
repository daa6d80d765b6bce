// Reading the Modbus CSV file of a map: RFC 4180 records (fields in double
// quotes may hold commas, quotes written twice and line breaks; empty fields
// are kept, so columns stay in place), with the file's own comments: a ';'
// outside quotes starts a comment that runs to the end of the line.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class IKor3Variables;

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

// The maps' CSV files on disk. Every problem is shown to the user in a
// warning box of its own.
void WarnCsv(const std::string& text);

// Writes the file: the title lines, then columnLines (the commented column
// titles and their underline, each ending in CR LF), then what rows writes.
// 1 when the file was written whole; 0 when it could not be opened or written.
int WriteModbusCsvFile(const std::string& path, const char* columnLines, const std::function<void(std::ostream&)>& rows);

enum class CsvFileRead { kNotOpened, kNoKeyWord, kRead };
// A row of the file whose variable is known and whose address is a number
// from 0 to 65535; the callee reports a row it cannot take.
using CsvRowTaker = std::function<void(int handle, uint32_t address, const std::string& name)>;
// Reads the file with the variables at the system level, so that every
// variable can be found by its name. The first record must hold "[MODBUS]";
// without it nothing is taken. Rows naming no known variable or no valid
// address are reported one by one and the reading goes on.
CsvFileRead ReadModbusCsvFile(const std::string& path, IKor3Variables* variables, const CsvRowTaker& take);

}  // namespace fieldbus
