/*
 * Turns a compiled-in text into tables of captions, bit positions and masks, and gives the meaning
 * of code values. AssemblyTable parses the text on its first call through Parse, which finds the
 * table for each heading line with AssemblyTableNumber and lets Record decode the lines below it.
 * Later calls return pointers into the same tables. AssemblyCodeText works without them, from
 * constant lists chosen by a record's codeTable number.
 */
#include "altmodel/views/DnQdAssemblyTables.h"

#include <map>
#include <sstream>

// Declared outside namespace qd, so the definition must be global too. It is read as a C string
// and must end in a zero byte.
extern const char kAssemblyBlocksText[];

namespace qd {

namespace {

struct Code {
    uint16_t value;
    const char* text;
};
const std::vector<Code> kCommandCodes = {{0, "No Operation"},          {1, "Index 0 Position"},
                                         {2, "Index 0 Velocity"},      {3, "Index 0 Acceleration"},
                                         {4, "Index 0 Decceleration"}, {30, "Reset"}};
const std::vector<Code> kResponseCodes = {{0, "No Operation"},       {1, "Actual Position"}, {2, "Commanded Position"},
                                          {3, "Actual Velocity"},    {30, "Fault Status Bitmap"}};
const std::vector<Code> kOutputSelect = {
    {0, "No Operation"},          {1, "Index Position"},       {2, "Index Velocity"},     {3, "Index Acceleration"},
    {4, "Index Deceleration"},    {5, "Index Dwell Time"},     {7, "Torque Limit"},       {8, "Rotary Rollover"},
    {9, "Following Error Limit"}, {10, "Jog Velocity"},        {11, "Jog Fast Velocity"}, {12, "Jog Acceleration"},
    {13, "Jog Deceleration"},     {14, "Home Velocity"},       {15, "Home Acceleration"}, {16, "Home Deceleration"},
    {17, "Home Specified Offset"}, {18, "End of Home Position"}, {19, "Home Limit Distance"}, {20, "Chaining Count"},
    {21, "Index Count"},          {22, "Next Index"},          {23, "RAM to NVM"}};
const std::vector<Code> kInputSelect = {
    {0, "No Operation"},    {1, "Position Feedback"},  {2, "Position Command"}, {3, "Velocity Feedback"},
    {4, "Command Velocity"}, {6, "Torque Command"},    {7, "Index Position"},   {8, "Index Velocity"},
    {9, "Index Acceleration"}, {10, "Index Deceleration"}, {30, "Fault Status Bitmap"}};

// The code table a field's name names; 0 for any other field.
int CodeTableOf(const std::string& name) {
    // The whole name has to match; a changed wording in the text would turn the code field into a
    // plain group. The numbers returned are the keys used in AssemblyCodeText.
    if (name == "Command Assembly Code") return 1;
    if (name == "Response Assembly Code") return 2;
    if (name == "Output Word Select Data Pointer") return 3;
    if (name == "Input Word Select Data Pointer") return 4;
    return 0;
}

AssemblyRecord Record(const std::string& line, int direction, uint16_t word) {
    AssemblyRecord r;
    r.direction = direction;
    std::string caption = line;
    bool plain = false;
    // The marker is seven characters long and is cut off so that it does not show in the caption.
    // It matters for word lines only, which then get kind 0 instead of 6.
    if (caption.size() > 7 && caption.compare(caption.size() - 7, 7, " !plain") == 0) {
        caption.resize(caption.size() - 7);
        plain = true;
    }
    r.caption = caption;
    if (caption.rfind("Word ", 0) == 0) {
        r.level = 1;
        r.word = static_cast<uint16_t>(std::stoi(caption.substr(5)));
        r.mask = 0xFFFF;
        r.kind = plain ? 0 : 6;
        return r;
    }
    // "Bit k - name", "Bit a:b - name" or "Bits a:b name".
    r.level = 2;
    r.word = word;
    // For "Bit 3 - Name" numbers is 4 and end is 5, so range is "3" and name starts as "- Name",
    // from which the dash is then removed.
    const size_t numbers = caption.find(' ') + 1;
    size_t end = caption.find_first_of(" ", numbers);
    const std::string range = caption.substr(numbers, end - numbers);
    std::string name = caption.substr(end + 1);
    if (name.rfind("- ", 0) == 0) name = name.substr(2);
    const size_t colon = range.find(':');
    if (colon == std::string::npos) {
        r.firstBit = static_cast<uint16_t>(std::stoi(range));
        r.mask = 1;
        int d = 0;
        char side[3] = {};
        // "DN Bit 5 MS" gives kind 1 and dnBit 5, and "MR" gives kind 2. The width of 2 keeps the
        // text within side, with its closing zero.
        if (std::sscanf(name.c_str(), "DN Bit %d %2s", &d, side) == 2) {
            r.kind = std::string(side) == "MS" ? 1 : std::string(side) == "MR" ? 2 : 0;
            if (r.kind) r.dnBit = static_cast<uint16_t>(d);
        }
        return r;
    }
    const int a = std::stoi(range.substr(0, colon)), b = std::stoi(range.substr(colon + 1));
    r.firstBit = static_cast<uint16_t>(a);
    // For bits 4:7 this is (1 << 4) - 1 = 15, applied after shifting the word right by 4. The
    // shift is done in unsigned int so that 0:15 gives 65535. The range must be written low bit
    // first.
    r.mask = static_cast<uint16_t>((1u << (b - a + 1)) - 1);
    r.codeTable = CodeTableOf(name);
    r.kind = r.codeTable ? 5 : 6;
    return r;
}

std::vector<std::vector<AssemblyRecord>> Parse() {
    std::vector<std::vector<AssemblyRecord>> tables(kReceiveTables + kSendTables);
    std::istringstream in(kAssemblyBlocksText);
    std::string line;
    std::vector<AssemblyRecord>* table = nullptr;
    int direction = 0;
    uint16_t word = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("table ", 0) == 0) {
            std::istringstream head(line.substr(6));
            std::string side, name;
            int type = -1;
            head >> side >> type;
            std::getline(head >> std::ws, name);
            direction = side == "receive" ? 1 : 0;
            const int number = AssemblyTableNumber(direction, type);
            // A heading with no valid table number sets this to null, and its lines are skipped
            // until the next heading.
            table = number >= 0 ? &tables[static_cast<size_t>(number)] : nullptr;
            if (table) {
                AssemblyRecord header;
                header.caption = std::string(direction ? "Master Receive" : "Master Send") + " Assembly Block - " + name;
                header.kind = 7;
                header.direction = direction;
                table->push_back(header);
            }
            continue;
        }
        if (!table) continue;
        AssemblyRecord r = Record(line, direction, word);
        // Remembered because bit lines do not name their word; they belong to the last word line
        // above them.
        if (r.level == 1) word = r.word;
        table->push_back(r);
    }
    return tables;
}

}  // namespace

// The receive tables come first, so type 2 is table 2 for direction 1 and table 6 for another
// direction.
int AssemblyTableNumber(int direction, int type) {
    if (direction == 1) return type >= 0 && type < kReceiveTables ? type : -1;
    return type >= 0 && type < kSendTables ? kReceiveTables + type : -1;
}

const std::vector<AssemblyRecord>* AssemblyTable(int table) {
    // Parsed once and not changed afterwards, so the returned pointers stay valid and record
    // indexes can be stored in tree items.
    static const std::vector<std::vector<AssemblyRecord>> tables = Parse();
    if (table < 0 || static_cast<size_t>(table) >= tables.size()) return nullptr;
    return &tables[static_cast<size_t>(table)];
}

std::string AssemblyCodeText(int codeTable, uint16_t value) {
    static const std::map<int, const std::vector<Code>*> tables = {
        {1, &kCommandCodes}, {2, &kResponseCodes}, {3, &kOutputSelect}, {4, &kInputSelect}};
    auto it = tables.find(codeTable);
    if (it == tables.end()) return {};
    // Gaps in the lists are expected: value 6 of the output select is not listed and gives
    // "Reserved".
    for (const Code& c : *it->second)
        if (c.value == value) return c.text;
    return "Reserved";
}

}  // namespace qd
