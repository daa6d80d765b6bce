// The parse dispatcher: the single road from the code generator into the
// parser of a program kind. It binds the parser to the node's text, runs
// it, closes the binary program with TERM and turns the parser's exit code
// into a message on the node.
#pragma once
#include <functional>

#include "platform/wintypes.h"

class PrgCoding;
class IPrgProgramNode;
class PrgParseContext;

// A compiling parser: parses the context's node text whole and leaves its
// exit code (never 0) in the context.
using PrgParserEntry = std::function<void(PrgParseContext&)>;

// The parsers of the program kinds: 0 user (motion), 1 and 2 system,
// 3 servo (real-time), 4 cyclic.
struct PrgParserSet {
    PrgParserEntry user;
    PrgParserEntry system;
    PrgParserEntry servo;
    PrgParserEntry cyclic;

    const PrgParserEntry* ForKind(int kind) const;
};

// The dispatcher's message of an exit code (empty for success).
const char* PrgExitCodeMessage(int exitCode);

// 1 when the parser's exit code is 1.
BOOL PrgParse(PrgCoding& coding, IPrgProgramNode& node, int kind, const PrgParserSet& parsers);
