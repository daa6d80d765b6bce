/*
 * Feeds program text line by line to the format parser, keeps the nesting level from one line to
 * the next, and turns the parser's exit code into a message. PrgAutoFormatInit must come first; it
 * builds the context and the parser, whose state then lasts over all the lines of a run. During
 * each line the code generator is bound to this run's context.
 */
#include "projmodel/prg/PrgAutoFormatter.h"

#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgParseContext.h"

namespace {
// A format run is no compile: the context's kind is none of the program
// kinds, so line hooks and syntax errors leave the node's records alone.
constexpr int kFormatKind = -1;

const char* ExitMessage(int exitCode) {
    switch (exitCode) {
    case PRG_SYNTAX_ERROR: return "Error: AutoFormat Syntax error encountered.";
    case PRG_REDUCTION_ERROR: return "Internal Error: AutoFormat Bad reduction token encountered.";
    case PRG_STACK_OVERFLOW: return "Internal Error: AutoFormat Stack overflowed.";
    // Also takes any exit code not named above.
    default: return "Error: AutoFormat Semantic error, user defined.";
    }
}
}  // namespace

PrgAutoFormatter::PrgAutoFormatter() = default;
PrgAutoFormatter::~PrgAutoFormatter() = default;

BOOL PrgAutoFormatter::PrgAutoFormatInit(PrgCoding* coding, IPrgProgramNode* node) {
    m_coding = coding;
    m_node = node;
    m_context = std::make_unique<PrgParseContext>(coding, nullptr, kFormatKind);
    m_context->SetFormatter(this);
    m_parser = std::make_unique<PrgFormatParser>(GetPrgFormatTables());
    m_parser->Start(*m_context);
    m_level = m_pending = m_lineLevel = 0;
    m_command = m_statementKind = 0;
    m_message.clear();
    return TRUE;
}

// The line just ended keeps the level from before its own change, which counts from the next line
// on: at level 1 with 1 pending, m_lineLevel is 1 and m_level becomes 2. A surplus of closings
// stops at 0.
void PrgAutoFormatter::EndOfLine() {
    m_lineLevel = m_level;
    m_level += m_pending;
    m_pending = 0;
    if (m_level < 0) m_level = 0;
}

prgmotion::NameKind PrgAutoFormatter::Classify(PrgParseContext& context, int32_t& value) {
    PrgExprValue v;
    const prgmotion::NameKind kind = PrgMotionActions(context).Classify(v);
    value = v.handle;
    return kind;
}

BOOL PrgAutoFormatter::PrgAutoFormat(const std::string& line, std::string& output, std::string& message) {
    output.clear();
    m_command = m_statementKind = 0;
    if (!m_parser || !m_coding) {
        message = "Internal Error: AutoFormat was not started.";
        return FALSE;
    }
    // The first error ends the run: each later line gets the same message until PrgAutoFormatInit
    // clears it.
    if (!m_message.empty()) {
        message = m_message;
        return FALSE;
    }
    m_context->ResetToken();
    // The generator reads names from this run's token text and reports
    // unknown ones on the node while the line is read.
    struct Bind {
        PrgCoding& coding;
        PrgParseContext* saved;
        IPrgProgramNode* savedNode;
        Bind(PrgCoding& c, PrgParseContext* context, IPrgProgramNode* node)
            : coding(c), saved(c.GetParseContext()), savedNode(nullptr) {
            coding.SetParseContext(context);
            coding.SetNode(node);
        }
        // Runs on every way out, so the generator is not left pointing at this formatter's
        // context.
        ~Bind() { coding.SetParseContext(saved); }
    } bind(*m_coding, m_context.get(), m_node);

    for (char c : line) {
        if (m_context->exitCode != PRG_RUNNING || c == 0) break;
        m_parser->Feed(static_cast<unsigned char>(c));
    }
    const int exitCode = m_context->exitCode;
    // Still running is the normal result in mid-program, as a line need not complete the grammar.
    if (exitCode == PRG_RUNNING || exitCode == PRG_SUCCESS) return TRUE;
    m_message = ExitMessage(exitCode);
    // Only a semantic error has a parser text to add; the position is added for every kind.
    if (exitCode == PRG_SEMANTIC_ERROR) m_message += ",\n" + m_parser->GetMessage();
    m_message += "\nAt Line: " + std::to_string(m_context->line) + ", Column: " + std::to_string(m_context->column);
    message = m_message;
    return FALSE;
}
