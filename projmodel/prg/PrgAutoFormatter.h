// The auto-formatter of program text: feeds one line at a time, character
// by character, into the format language's parser, whose state runs on
// from line to line, and reports for each line whether it still reads as
// the motion language, the nesting level at which it ended, the command it
// names and the kind of special statement it is. The program node indents
// each line by its level. One object per format run; a run must not meet a
// compile on the same code generator.
#pragma once
#include <memory>
#include <string>

#include "platform/wintypes.h"
#include "projmodel/prg/PrgFormatParser.h"
#include "projmodel/prg/PrgMotionActions.h"

class PrgCoding;
class IPrgProgramNode;
class PrgParseContext;

class PrgAutoFormatter {
public:
    PrgAutoFormatter();
    ~PrgAutoFormatter();

    // Starts a run: parser state, levels, markers and token text reset; the
    // generator's dictionary classifies the names and its error path takes
    // unknown ones onto the node's current line. 1.
    BOOL PrgAutoFormatInit(PrgCoding* coding, IPrgProgramNode* node);
    // Formats one line (with its line feed): 1 while the text still reads
    // as the language, else 0 with the message and the error's position.
    // output is emptied; it receives nothing.
    BOOL PrgAutoFormat(const std::string& line, std::string& output, std::string& message);
    // The level at which the last line ended (0 or less: no indentation).
    int PrgAutoFormatLineLevel() const { return m_lineLevel; }
    // The line's markers: the handle of the command it names (0 for none)
    // and its statement kind (1 Dwell For MasterDist, 2 ReadBit, 3 ReadVar,
    // 4 WriteBit, 5 WriteVar, 6 WriteValue; 0 otherwise).
    int GetCommandHandle() const { return m_command; }
    int GetStatementKind() const { return m_statementKind; }

    // ---- the format grammar's actions ----
    void Open() { ++m_pending; }
    // A brace closed on the line that opened it ("{}") leaves the line at
    // its block's level.
    void Close() {
        if (m_pending > 0) --m_pending;
        else --m_level;
    }
    void EndOfLine();
    void SetCommand(int handle) { m_command = handle; }
    void SetStatementKind(int kind) { m_statementKind = kind; }
    prgmotion::NameKind Classify(PrgParseContext& context, int32_t& value);

private:
    std::unique_ptr<PrgFormatParser> m_parser;
    std::unique_ptr<PrgParseContext> m_context;
    PrgCoding* m_coding = nullptr;
    IPrgProgramNode* m_node = nullptr;
    int m_level = 0;
    int m_pending = 0;
    int m_lineLevel = 0;
    int m_command = 0;
    int m_statementKind = 0;
    std::string m_message;  // once set, every later line fails with it
};

const PrgParseTables& GetPrgFormatTables();
