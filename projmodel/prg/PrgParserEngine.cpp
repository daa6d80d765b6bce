#include "projmodel/prg/PrgParserEngine.h"

#include <cstdio>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgTableLookup.h"

PrgParserEngine::PrgParserEngine(const PrgParseTables& tables) : m_tables(tables) {
    // One entry beyond the limit holds the state of a full stack.
    m_states.resize(static_cast<size_t>(tables.stackLimit) + 1);
    m_values.resize(static_cast<size_t>(tables.stackLimit) + 1);
}

const PrgTermEntry* PrgParserEngine::FindTerm(int state, int token) const {
    return PrgFindTerm(m_tables, state, token);
}

int PrgParserEngine::FindGoto(int state, int token) const { return PrgFindGoto(m_tables, state, token); }

namespace {
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

int PrgParserEngine::Scan() {
    const unsigned char c = static_cast<unsigned char>(*m_input);
    int token = m_tables.charClass[c];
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
    for (; m_input < to; ++m_input) PrgCountCharacter(*m_context, *m_input);
}

bool PrgParserEngine::Push(int state, const PrgExprValue& value) {
    // Checked before the write: nothing is stored beyond the limit.
    if (m_stackIndex >= m_tables.stackLimit) {
        m_context->exitCode = PRG_STACK_OVERFLOW;
        std::fprintf(stderr, "\nParser stack overflow, line %d, column %d\n", m_context->line, m_context->column);
        return false;
    }
    m_states[static_cast<size_t>(m_stackIndex)] = state;
    m_values[static_cast<size_t>(m_stackIndex)] = value;
    ++m_stackIndex;
    return true;
}

void PrgParserEngine::Reduce(int production) {
    const PrgProduction& p = m_tables.productions[production];
    if (p.length == 0) {
        // An empty right-hand side: a new entry holds the current state and
        // a zeroed value.
        if (!Push(m_state, PrgExprValue{})) return;
        --m_stackIndex;
    } else {
        m_stackIndex -= p.length;
    }
    // m_stackIndex now indexes the first right-hand symbol.
    const int uncovered = m_states[static_cast<size_t>(m_stackIndex)];
    int token = p.lhs;
    // A semantically determined production reduces by default to the first
    // candidate that the uncovered state takes.
    if (p.firstChoice)
        for (const uint16_t* c = &m_tables.choices[p.firstChoice]; *c; ++c)
            if (FindGoto(uncovered, *c) >= 0) {
                token = *c;
                break;
            }
    if (p.action && m_tables.actions) {
        int changed = token;
        m_tables.actions(p.action, &m_values[static_cast<size_t>(m_stackIndex)], changed, *m_context);
        // A semantically chosen token counts only where the state takes it.
        if (changed != token && FindGoto(uncovered, changed) >= 0) token = changed;
    }
    const int next = FindGoto(uncovered, token);
    if (next < 0) {
        m_context->exitCode = PRG_REDUCTION_ERROR;
        std::fprintf(stderr, "\nReduction token error, line %d, column %d\n", m_context->line, m_context->column);
        return;
    }
    m_states[static_cast<size_t>(m_stackIndex)] = uncovered;
    ++m_stackIndex;
    m_state = next;
}

void PrgParserEngine::SyntaxError() {
    if (m_savedToken >= 0) {
        m_lookahead = m_savedToken;
        m_stackIndex = m_savedIndex;
        m_state = m_savedState;
    }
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
    m_stackIndex = 0;
    m_states[0] = 0;
    m_savedToken = m_savedIndex = m_savedState = -1;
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
            PrgExprValue value = m_values[static_cast<size_t>(m_stackIndex)];
            value.position = static_cast<unsigned char>(*m_input);
            if (!Push(m_state, value)) break;
            Advance(m_lookaheadEnd);
            m_state = entry->parameter;
            m_savedToken = m_savedIndex = m_savedState = -1;
            break;
        }
        case PRGA_REDUCE:
            if (!matched && m_savedToken < 0) {
                m_savedToken = m_lookahead;
                m_savedIndex = m_stackIndex;
                m_savedState = m_state;
            }
            Reduce(entry->parameter);
            break;
        case PRGA_SHIFT_ACCEPT: context.exitCode = PRG_SUCCESS; break;
        default: SyntaxError(); break;
        }
    }
}

PrgParserEntry PrgMakeParser(const PrgParseTables& tables) {
    return [&tables](PrgParseContext& context) {
        PrgParserEngine engine(tables);
        const std::string& text = context.GetNode()->GetProgramText();
        engine.Parse(context, text.c_str());
    };
}
