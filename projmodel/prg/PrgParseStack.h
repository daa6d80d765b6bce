// The parse stack of the table-driven parsers (the whole-text compiling
// parser and the one-character-per-call format parser): pushes within the
// grammar's stack limit, reductions with their actions and semantically
// chosen tokens, and the context a syntax error is diagnosed in. Value is
// what one stack entry carries: an expression value or an integer.
#pragma once
#include <cstdio>
#include <vector>

#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgParseTables.h"
#include "projmodel/prg/PrgTableLookup.h"

template <class Value>
class PrgParseStack {
public:
    using Actions = void (*)(int action, Value* values, int& reductionToken, PrgParseContext& context);

    PrgParseStack(const PrgParseTables& tables, Actions actions) : m_tables(tables), m_actions(actions) {
        // One entry beyond the limit holds the state of a full stack.
        m_states.resize(static_cast<size_t>(tables.stackLimit) + 1);
        m_values.resize(static_cast<size_t>(tables.stackLimit) + 1);
    }

    // Empty, in state 0, with no diagnosis context.
    void Reset() {
        m_index = 0;
        m_states[0] = 0;
        Forget();
    }

    // The entry just above the top (what a shift starts its value from).
    const Value& Above() const { return m_values[static_cast<size_t>(m_index)]; }

    // Checked before the write: nothing is stored beyond the limit. False,
    // with the context's exit code set, on a full stack.
    bool Push(PrgParseContext& context, int state, const Value& value) {
        if (m_index >= m_tables.stackLimit) {
            context.exitCode = PRG_STACK_OVERFLOW;
            std::fprintf(stderr, "\nParser stack overflow, line %d, column %d\n", context.line, context.column);
            return false;
        }
        m_states[static_cast<size_t>(m_index)] = state;
        m_values[static_cast<size_t>(m_index)] = value;
        ++m_index;
        return true;
    }

    // Reduces by production in state; the state after its goto, or -1 with
    // the context's exit code set.
    int Reduce(PrgParseContext& context, int production, int state) {
        const PrgProduction& p = m_tables.productions[production];
        if (p.length == 0) {
            // An empty right-hand side: a new entry holds the current state
            // and a zeroed value.
            if (!Push(context, state, Value{})) return -1;
            --m_index;
        } else {
            m_index -= p.length;
        }
        // m_index now indexes the first right-hand symbol.
        const int uncovered = m_states[static_cast<size_t>(m_index)];
        int token = p.lhs;
        // A semantically determined production reduces by default to the
        // first candidate that the uncovered state takes.
        if (p.firstChoice)
            for (const uint16_t* c = &m_tables.choices[p.firstChoice]; *c; ++c)
                if (PrgFindGoto(m_tables, uncovered, *c) >= 0) {
                    token = *c;
                    break;
                }
        if (p.action && m_actions) {
            int changed = token;
            m_actions(p.action, &m_values[static_cast<size_t>(m_index)], changed, context);
            // A semantically chosen token counts only where the state takes it.
            if (changed != token && PrgFindGoto(m_tables, uncovered, changed) >= 0) token = changed;
        }
        const int next = PrgFindGoto(m_tables, uncovered, token);
        if (next < 0) {
            context.exitCode = PRG_REDUCTION_ERROR;
            std::fprintf(stderr, "\nReduction token error, line %d, column %d\n", context.line, context.column);
            return -1;
        }
        m_states[static_cast<size_t>(m_index)] = uncovered;
        ++m_index;
        return next;
    }

    // A syntax error is diagnosed where the lookahead was first examined:
    // before the default reductions made for it. Remembered once per
    // lookahead, forgotten after every shift.
    void RememberBeforeDefaultReduction(int lookahead, int state) {
        if (m_savedToken >= 0) return;
        m_savedToken = lookahead;
        m_savedIndex = m_index;
        m_savedState = state;
    }
    void Forget() { m_savedToken = m_savedIndex = m_savedState = -1; }
    // Goes back to the remembered context, if any.
    void Restore(int& lookahead, int& state) {
        if (m_savedToken < 0) return;
        lookahead = m_savedToken;
        m_index = m_savedIndex;
        state = m_savedState;
    }

private:
    const PrgParseTables& m_tables;
    Actions m_actions;
    int m_index = 0;
    std::vector<int> m_states;
    std::vector<Value> m_values;
    int m_savedToken = -1;
    int m_savedIndex = -1;
    int m_savedState = -1;
};
