// The context of one parse: the generator, the node and the program kind
// being compiled, the token text in which the actions collect names and
// texts, and the running parser's exit code, line and column. One object
// per parse and nothing global, so two compiles on two threads never meet.
#pragma once
#include <string>

#include "platform/wintypes.h"

class PrgCoding;
class IPrgProgramNode;
class PrgAutoFormatter;

// The parse's outcome: 0 running, 1 success, 2 syntax error, 3 reduction
// token error, 4 parser stack overflow, 5 semantic error.
enum PrgParseExitCode : int {
    PRG_RUNNING = 0,
    PRG_SUCCESS = 1,
    PRG_SYNTAX_ERROR = 2,
    PRG_REDUCTION_ERROR = 3,
    PRG_STACK_OVERFLOW = 4,
    PRG_SEMANTIC_ERROR = 5,
};

class PrgParseContext {
public:
    static constexpr int kTokenTextSize = 1000;

    PrgParseContext(PrgCoding* coding, IPrgProgramNode* node, int kind)
        : m_coding(coding), m_node(node), m_kind(kind) {}

    PrgCoding* GetCoding() const { return m_coding; }
    IPrgProgramNode* GetNode() const { return m_node; }
    int GetKind() const { return m_kind; }
    bool CompilingKind() const { return m_kind >= 0 && m_kind <= 4; }
    // The auto-formatter whose format run this is (none in a compile).
    PrgAutoFormatter* GetFormatter() const { return m_formatter; }
    void SetFormatter(PrgAutoFormatter* formatter) { m_formatter = formatter; }

    // Token text: the characters of the name or text being read.
    void ResetToken() { m_tokenLength = 0; }
    const char* TokenStart() const { return m_token; }
    int TokenLength() const { return m_tokenLength; }
    // Past 1000 characters the error hook reports the overflow and the
    // character is dropped.
    void PushToken(char c);

    int exitCode = PRG_RUNNING;
    int line = 1;
    int column = 1;

    // A syntax or token-text error on the current line: a running parse
    // ends as a semantic error; an exit code already set stays.
    void ErrorHook(const std::string& text);
    // A statement boundary: the node maps the current line to position.
    void LineHook(int position);

private:
    PrgCoding* m_coding;
    IPrgProgramNode* m_node;
    int m_kind;
    PrgAutoFormatter* m_formatter = nullptr;
    char m_token[kTokenTextSize] = {};
    int m_tokenLength = 0;
};
