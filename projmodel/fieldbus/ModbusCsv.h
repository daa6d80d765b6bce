// Reading the Modbus CSV file of a map, line by line: fields at commas (a
// field in double quotes may hold commas and quotes written twice; empty
// fields are kept, so columns stay in place), with the file's own comments: a
// ';' outside quotes starts a comment that runs to the end of the line. A
// quote that is not closed on its line holds the rest of that line only, and
// the line is not taken.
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
    size_t line = 0;   // its line in the file, from 1
    bool unclosedQuote = false;  // a quote not closed on its line: the last field is the rest of the line
};

// The records that hold more than a comment, in file order.
std::vector<CsvRecord> ParseModbusCsv(const std::string& content);

// A whole decimal number from first to last, spaces around it allowed; false
// for anything else (signs, fractions, text) and for numbers above max.
bool ParseCsvNumber(const std::string& text, uint32_t max, uint32_t& value);

std::string TrimCsvSpaces(const std::string& text);

// The maps' CSV files on disk. A problem is shown to the user in a warning
// box; the problems of one import together in one box.
void WarnCsv(const std::string& text);
// A text from the file as a box shows it: one line (control characters as
// blanks) of at most 120 characters, then "...".
std::string ShownCsvText(const std::string& text);
// The lines shown in one box, the first kCsvLinesShown of them, then "and n more".
inline constexpr size_t kCsvLinesShown = 10;
void WarnCsvLines(const std::vector<std::string>& lines);

// Writes the file: the title lines, then columnLines (the commented column
// titles and their underline, each ending in CR LF), then what rows writes.
// The file is replaced whole (platform/atomicfile.h). 1 when it was written;
// 0, with a warning box, when it could not be.
int WriteModbusCsvFile(const std::string& path, const char* columnLines, const std::function<void(std::ostream&)>& rows);

// The largest file read, far above any map's.
inline constexpr size_t kMaxModbusCsvBytes = 4 * 1024 * 1024;

// kNotOpened: the file could not be opened, or is larger than the bound
// (the user was told, naming the file); nothing was taken.
enum class CsvFileRead { kNotOpened, kNoKeyWord, kRead };
// A row of the file whose variable is known and whose address is a number
// from 0 to 65535; the callee returns why it cannot take the row (empty: taken).
using CsvRowTaker = std::function<std::string(int handle, uint32_t address, const std::string& name)>;
// Reads the file with the variables at the system level, so that every
// variable can be found by its name. The first record must be the key line,
// "[MODBUS]" and nothing else but a comment; without it nothing is taken.
// A line whose quote is not closed on it, rows naming no known
// variable or no valid address, and rows the callee refuses, are left out
// and listed once each, all in one warning box at the end; the good rows
// are taken.
CsvFileRead ReadModbusCsvFile(const std::string& path, IKor3Variables* variables, const CsvRowTaker& take);

}  // namespace fieldbus
