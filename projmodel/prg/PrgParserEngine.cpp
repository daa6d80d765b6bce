/*
 * Drives a table-based parser over a zero-terminated text. Each round scans a lookahead for the
 * current state, then shifts it, reduces by a production, accepts or reports an error; the loop
 * runs until the context's exit code leaves PRG_RUNNING. Scanning only marks where the lookahead
 * ends, and the input moves on a shift or past an offending character.
 */
#include "projmodel/prg/PrgParserEngine.h"

#include <cstdio>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgTableLookup.h"

PrgParserEngine::PrgParserEngine(const PrgParseTables& tables) : m_tables(tables), m_stack(tables, tables.actions) {}

const PrgTermEntry* PrgParserEngine::FindTerm(int state, int token) const {
    return PrgFindTerm(m_tables, state, token);
}

int PrgParserEngine::FindGoto(int state, int token) const { return PrgFindGoto(m_tables, state, token); }

namespace {
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The trie stores upper case, so folding the input here makes keywords match in either case.
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

int PrgParserEngine::Scan() {
    const unsigned char c = static_cast<unsigned char>(*m_input);
    int token = m_tables.charClass[c];
    // At the terminating zero the lookahead has no length, so the input can't move past the end of
    // the text.
    m_lookaheadEnd = c ? m_input + 1 : m_input;
    const PrgStateInfo& s = m_tables.states[m_state];
    if (s.trie < 0 || c == 0) return token;
    if (!PrgKeywordMayStart(m_input > m_text ? static_cast<unsigned char>(m_input[-1]) : 0, c)) return token;
    const PrgTrieNode* level = &m_tables.trie[s.trie];
    int count = s.trieCount;
    const char* p = m_input;
    while (true) {
        const PrgTrieNode* node = PrgFindTrieChild(level, count, Upper(static_cast<unsigned char>(*p)));
        if (!node) break;
        ++p;  // p is one past the keyword so far
        const bool checked = node->kind == PRGK_CHECKED_ACCEPT || node->kind == PRGK_CHECKED_SET;
        const bool ends = node->kind != PRGK_JUMP;
        // The longest keyword that ends properly wins. With IN and INDEX as unchecked keywords,
        // INDEY walks as far as INDE but keeps IN, two characters long. Were IN checked, the D
        // after it would rule it out and the single character's class would stand.
        if (ends && !(checked && IsAsciiLetter(static_cast<unsigned char>(*p)))) {
            token = node->token;
            m_lookaheadEnd = p;
        }
        if (node->kind == PRGK_ACCEPT || node->kind == PRGK_CHECKED_ACCEPT || node->childCount == 0) break;
        level = &m_tables.trie[node->firstChild];
        count = node->childCount;
    }
    return token;
}

void PrgParserEngine::Advance(const char* to) {
    // Counting goes character by character, so line and column stay right across keywords of
    // several characters.
    for (; m_input < to; ++m_input) PrgCountCharacter(*m_context, *m_input);
}

void PrgParserEngine::SyntaxError() {
    // Default reductions may have changed state and stack since this lookahead was first examined;
    // the diagnosis needs the earlier ones.
    m_stack.Restore(m_lookahead, m_state);
    m_context->exitCode = PRG_SYNTAX_ERROR;
    const unsigned char c = static_cast<unsigned char>(*m_input);
    m_message = PrgDiagnose(m_tables, m_state, m_lookahead, c);
    m_context->ErrorHook(m_message);
    if (c) Advance(m_input + 1);
}

void PrgParserEngine::Parse(PrgParseContext& context, const char* text) {
    m_context = &context;
    m_text = text;
    m_input = text;
    m_lookaheadEnd = text;
    m_state = 0;
    m_stack.Reset();
    m_message.clear();
    context.exitCode = PRG_RUNNING;
    context.line = 1;
    context.column = 1;

    while (context.exitCode == PRG_RUNNING) {
        const PrgStateInfo& s = m_tables.states[m_state];
        const PrgTermEntry* entry = &s.defaultEntry;
        bool matched = false;
        // The lookahead is read in every state, so that keywords are
        // recognised by the state that is about to use them.
        m_lookahead = Scan();
        if (const PrgTermEntry* e = FindTerm(m_state, m_lookahead)) {
            entry = e;
            matched = true;
        }
        switch (entry->action) {
        case PRGA_SHIFT: {
            // The new entry starts from whatever value was last left in that slot; only position
            // is overwritten, with the token's first byte as typed.
            PrgExprValue value = m_stack.Above();
            value.position = static_cast<unsigned char>(*m_input);
            if (!m_stack.Push(context, m_state, value)) break;
            // Moving after the push lets an overflow report the line and column where the token
            // starts.
            Advance(m_lookaheadEnd);
            m_state = entry->parameter;
            m_stack.Forget();
            break;
        }
        case PRGA_REDUCE:
            // Only the first default reduction for a lookahead is remembered, and the shift's
            // Forget clears it for the next one.
            if (!matched) m_stack.RememberBeforeDefaultReduction(m_lookahead, m_state);
            // On failure Reduce has set the exit code, which ends the loop, so the state is left
            // as it was.
            if (const int next = m_stack.Reduce(context, entry->parameter, m_state); next >= 0) m_state = next;
            break;
        case PRGA_SHIFT_ACCEPT: context.exitCode = PRG_SUCCESS; break;
        default: SyntaxError(); break;
        }
    }
}

PrgParserEntry PrgMakeParser(const PrgParseTables& tables) {
    // The tables are captured by reference and must outlive the returned parser. Each call builds
    // its own engine, so no parse state carries over.
    return [&tables](PrgParseContext& context) {
        PrgParserEngine engine(tables);
        const std::string& text = context.GetNode()->GetProgramText();
        engine.Parse(context, text.c_str());
    };
}
