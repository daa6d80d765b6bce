// The table-driven LALR(1) parse loop shared by the compiling parsers: the
// scanner with its per-state keyword recognition, shifts, reductions with
// their actions, default reductions, line and column counting, the
// diagnosis of the first syntax error and the stack limit. All its state
// lives in the engine object and the parse context, so two parses on two
// threads never meet.
#pragma once
#include <string>
#include <vector>

#include "projmodel/prg/PrgExprValue.h"
#include "projmodel/prg/PrgParse.h"
#include "projmodel/prg/PrgParseStack.h"
#include "projmodel/prg/PrgParseTables.h"

class PrgParseContext;

class PrgParserEngine {
public:
    explicit PrgParserEngine(const PrgParseTables& tables);

    // Parses text (ending with a zero byte) until the context's exit code is
    // not 0; line and column are kept in the context.
    void Parse(PrgParseContext& context, const char* text);

    // The last syntax-error diagnosis ("Missing %s", "Unexpected %s", ...).
    const std::string& GetMessage() const { return m_message; }
    int GetState() const { return m_state; }

private:
    int Scan();  // the lookahead token; sets m_lookaheadEnd
    const PrgTermEntry* FindTerm(int state, int token) const;
    int FindGoto(int state, int token) const;
    void Advance(const char* to);
    void SyntaxError();

    const PrgParseTables& m_tables;
    PrgParseContext* m_context = nullptr;
    const char* m_text = nullptr;
    const char* m_input = nullptr;
    const char* m_lookaheadEnd = nullptr;
    int m_state = 0;
    PrgParseStack<PrgExprValue> m_stack;
    int m_lookahead = 0;
    std::string m_message;
};

// A compiling parser over a grammar's tables: each run parses the node's
// text with an engine of its own.
PrgParserEntry PrgMakeParser(const PrgParseTables& tables);
