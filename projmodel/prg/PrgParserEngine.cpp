#include "projmodel/prg/PrgParserEngine.h"

#include <cctype>
#include <cstdio>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgParseContext.h"

PrgParserEngine::PrgParserEngine(const PrgParseTables& tables) : m_tables(tables) {
    // One entry beyond the limit holds the state of a full stack.
    m_states.resize(static_cast<size_t>(tables.stackLimit) + 1);
    m_values.resize(static_cast<size_t>(tables.stackLimit) + 1);
}

const PrgTermEntry* PrgParserEngine::FindTerm(int state, int token) const {
    const PrgStateInfo& s = m_tables.states[state];
    int low = 0, high = static_cast<int>(s.termCount) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const PrgTermEntry& e = m_tables.terms[s.firstTerm + mid];
        if (e.token == token) return &e;
        if (e.token < token) low = mid + 1;
        else high = mid - 1;
    }
    return nullptr;
}

int PrgParserEngine::FindGoto(int state, int token) const {
    const PrgStateInfo& s = m_tables.states[state];
    int low = 0, high = static_cast<int>(s.gotoCount) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const PrgGotoEntry& e = m_tables.gotos[s.firstGoto + mid];
        if (e.token == token) return e.state;
        if (e.token < token) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

namespace {
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The child of a trie level whose character is c, or null.
const PrgTrieNode* FindChild(const PrgTrieNode* first, int count, unsigned char c) {
    int low = 0, high = count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (first[mid].character == c) return &first[mid];
        if (first[mid].character < c) low = mid + 1;
        else high = mid - 1;
    }
    return nullptr;
}
}  // namespace

int PrgParserEngine::Scan() {
    const unsigned char c = static_cast<unsigned char>(*m_input);
    int token = m_tables.charClass[c];
    m_lookaheadEnd = c ? m_input + 1 : m_input;
    const PrgStateInfo& s = m_tables.states[m_state];
    if (s.trie < 0 || c == 0) return token;
    const PrgTrieNode* level = &m_tables.trie[s.trie];
    int count = s.trieCount;
    const char* p = m_input;
    while (true) {
        const PrgTrieNode* node = FindChild(level, count, Upper(static_cast<unsigned char>(*p)));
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
    PrgParseContext& ctx = *m_context;
    for (; m_input < to; ++m_input) {
        switch (*m_input) {
        case '\t': ctx.column += 8 - ((ctx.column - 1) % 8); break;
        case '\n':
            ++ctx.line;
            ctx.column = 1;
            break;
        case '\r':
        case '\f': break;
        default: ++ctx.column;
        }
    }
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
    if (p.action) {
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
    const PrgStateInfo& s = m_tables.states[m_state];
    auto nameOf = [&](int token) -> const char* {
        return token >= 0 && token < m_tables.tokenCount ? m_tables.tokenNames[token] : "";
    };
    const unsigned char c = static_cast<unsigned char>(*m_input);
    if (s.onlyToken >= 0 && *nameOf(s.onlyToken)) {
        m_message = std::string("Missing ") + nameOf(s.onlyToken);
    } else if (*nameOf(m_lookahead)) {
        m_message = std::string("Unexpected ") + nameOf(m_lookahead);
    } else if (std::isprint(c) && c != '\\') {
        m_message = std::string("Unexpected '") + static_cast<char>(c) + "'";
    } else {
        m_message = "Unexpected input";
    }
    m_context->ErrorHook(m_message);
    if (c) Advance(m_input + 1);
}

void PrgParserEngine::Parse(PrgParseContext& context, const char* text) {
    m_context = &context;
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
