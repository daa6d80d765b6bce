// The event-driven variant of the parser for the format language: the
// caller hands it one character per call and it processes as many actions
// as the buffered characters allow. A keyword walk that needs a character
// not yet given waits for the next call. Values are integers; the first
// buffered character is the value of a shifted terminal.
#pragma once
#include <string>
#include <vector>

#include "projmodel/prg/PrgParseStack.h"
#include "projmodel/prg/PrgParseTables.h"

class PrgParseContext;

class PrgFormatParser {
public:
    static constexpr int kLookaheadSize = 22;

    explicit PrgFormatParser(const PrgParseTables& tables);

    // The start of a format run: state 0, empty stack and buffer, line 1,
    // column 1, exit code 0.
    void Start(PrgParseContext& context);
    // One character into the input cell; a code of 256 or more counts as
    // the end-of-text class. Call while the context's exit code is 0.
    void Feed(int character);

    const std::string& GetMessage() const { return m_message; }

private:
    // The lookahead token and its length in buffered characters; false when
    // more characters are needed to decide.
    bool Scan(int& token, int& length) const;
    int ClassOf(int character) const;
    void Consume(int count);
    void SyntaxError();

    const PrgParseTables& m_tables;
    PrgParseContext* m_context = nullptr;
    int m_buffer[kLookaheadSize] = {};
    int m_count = 0;
    int m_previous = 0;  // the last character consumed (0 at the start)
    int m_state = 0;
    PrgParseStack<int32_t> m_stack;
    int m_lookahead = 0;
    std::string m_message;
};
