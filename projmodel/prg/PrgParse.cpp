/*
 * Runs one compile from start to finish: a parse context lives on the stack, the generator is
 * bound to it, the parser picked by kind fills the generator, and the exit code becomes the return
 * value and the node's message. Kinds 1 and 2 share a parser.
 */
#include "projmodel/prg/PrgParse.h"

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgParseContext.h"

// Null means an unknown kind; a known kind can still yield an empty function, so callers test
// both.
const PrgParserEntry* PrgParserSet::ForKind(int kind) const {
    switch (kind) {
    case 0: return &user;
    case 1:
    case 2: return &system;
    case 3: return &servo;
    case 4: return &cyclic;
    default: return nullptr;
    }
}

const char* PrgExitCodeMessage(int exitCode) {
    switch (exitCode) {
    case PRG_SUCCESS: return "";
    case PRG_SYNTAX_ERROR: return "Error: Syntax error encountered.";
    case PRG_REDUCTION_ERROR: return "Internal Error: Bad reduction token encountered.";
    case PRG_STACK_OVERFLOW: return "Internal Error: Parser Stack overflowed.";
    case PRG_SEMANTIC_ERROR: return "Error: Semantic error, user defined.";
    default: return "Internal Error: The parser did not run.";
    }
}

BOOL PrgParse(PrgCoding& coding, IPrgProgramNode& node, int kind, const PrgParserSet& parsers) {
    PrgParseContext context(&coding, &node, kind);
    // The generator reaches the context (token text, exit code) only while
    // this parse runs.
    struct Bind {
        PrgCoding& coding;
        Bind(PrgCoding& c, PrgParseContext* context) : coding(c) { coding.SetParseContext(context); }
        // Bind is declared after the context and so destroyed before it, on every return: the
        // generator never keeps a pointer to a dead context.
        ~Bind() { coding.SetParseContext(nullptr); }
    } bind(coding, &context);

    const PrgParserEntry* parser = parsers.ForKind(kind);
    if (parser && *parser) (*parser)(context);
    // TERM is appended before any outcome is checked, so failed and parserless compiles end with
    // it too.
    coding.EmitOp(prgop::Term);
    // A kind outside 0 to 4 returns FALSE without setting an error on the node.
    if (!context.CompilingKind()) return FALSE;
    if (!parser || !*parser) {
        // A kind whose language is not available compiles to nothing.
        node.SetLineError(TRUE);
        node.SetLineMessage("Internal Error: No parser for this program kind.");
        return FALSE;
    }
    if (context.exitCode != PRG_SUCCESS) {
        node.SetLineError(TRUE);
        node.SetLineMessage(PrgExitCodeMessage(context.exitCode));
    }
    return context.exitCode == PRG_SUCCESS;
}
