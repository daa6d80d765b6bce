/*
 * Runs a table-driven shift-reduce parser on input that arrives one character at a time. Each
 * character joins a small buffer, the scanner makes a token of the buffer's front, and the current
 * state's table entry for it selects a shift, a reduction, the accept or an error. The loop goes
 * on until the scanner needs more input or the exit code leaves PRG_RUNNING. Buffer, previous
 * character, state and stack carry over between calls, so Start has to come before the first Feed.
 */
#include "projmodel/prg/PrgFormatParser.h"

#include <cstdio>

#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgTableLookup.h"

PrgFormatParser::PrgFormatParser(const PrgParseTables& tables) : m_tables(tables), m_stack(tables, tables.intActions) {}

void PrgFormatParser::Start(PrgParseContext& context) {
    m_context = &context;
    m_count = 0;
    m_previous = 0;
    m_state = 0;
    m_stack.Reset();
    m_message.clear();
    context.exitCode = PRG_RUNNING;
    context.line = 1;
    context.column = 1;
}

int PrgFormatParser::ClassOf(int character) const {
    return character < 0 || character > 255 ? m_tables.charClass[0] : m_tables.charClass[character];
}

namespace {
bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int Upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
}  // namespace

// The first character's class is the fallback token. The trie walk replaces it with the longest
// keyword met so far, so a walk that breaks off later still returns the last match and its length.
bool PrgFormatParser::Scan(int& token, int& length) const {
    if (m_count == 0) return false;
    token = ClassOf(m_buffer[0]);
    length = 1;
    const PrgStateInfo& s = m_tables.states[m_state];
    if (s.trie < 0 || m_buffer[0] <= 0 || m_buffer[0] > 255) return true;
    if (!PrgKeywordMayStart(static_cast<unsigned char>(m_previous), static_cast<unsigned char>(m_buffer[0])))
        return true;
    const PrgTrieNode* level = &m_tables.trie[s.trie];
    int count = s.trieCount;
    int at = 0;
    while (true) {
        if (at >= m_count) return m_count >= kLookaheadSize;  // the walk waits for its next character
        const int c = m_buffer[at];
        const PrgTrieNode* node =
            c > 0 && c < 256 ? PrgFindTrieChild(level, count, static_cast<unsigned char>(Upper(c))) : nullptr;
        if (!node) return true;
        ++at;
        const bool checked = node->kind == PRGK_CHECKED_ACCEPT || node->kind == PRGK_CHECKED_SET;
        if (node->kind != PRGK_JUMP) {
            // A checked keyword counts only if no ASCII letter follows it. When the buffer ends
            // exactly at the keyword, the decision waits for one more character, unless the buffer
            // is already full.
            if (checked && at >= m_count && m_count < kLookaheadSize) return false;  // the follower decides
            if (!(checked && at < m_count && IsAsciiLetter(m_buffer[at]))) {
                token = node->token;
                length = at;
            }
        }
        if (node->kind == PRGK_ACCEPT || node->kind == PRGK_CHECKED_ACCEPT || node->childCount == 0) return true;
        level = &m_tables.trie[node->firstChild];
        count = node->childCount;
    }
}

// Codes outside 1 to 255 do not move the line and column, and they set m_previous back to 0. The
// characters left over slide to the front, since Scan reads from index 0.
void PrgFormatParser::Consume(int count) {
    for (int i = 0; i < count && i < m_count; ++i) {
        if (m_buffer[i] > 0 && m_buffer[i] < 256) PrgCountCharacter(*m_context, static_cast<char>(m_buffer[i]));
        m_previous = m_buffer[i] > 0 && m_buffer[i] < 256 ? m_buffer[i] : 0;
    }
    const int n = count < m_count ? count : m_count;
    for (int i = n; i < m_count; ++i) m_buffer[i - n] = m_buffer[i];
    m_count -= n;
}

// The state from before any default reductions is restored first, so the message is made for that
// state. The offending character is dropped last because the diagnosis still reads it.
void PrgFormatParser::SyntaxError() {
    m_stack.Restore(m_lookahead, m_state);
    m_context->exitCode = PRG_SYNTAX_ERROR;
    const int c = m_count ? m_buffer[0] : 0;
    m_message = PrgDiagnose(m_tables, m_state, m_lookahead, c > 0 && c < 256 ? static_cast<unsigned char>(c) : 0);
    m_context->ErrorHook(m_message);
    Consume(1);
}

void PrgFormatParser::Feed(int character) {
    if (!m_context || m_context->exitCode != PRG_RUNNING) return;
    if (m_count >= kLookaheadSize) {  // cannot happen while keywords are shorter than the buffer
        m_lookahead = ClassOf(m_buffer[0]);
        SyntaxError();
        return;
    }
    m_buffer[m_count++] = character;
    while (m_context->exitCode == PRG_RUNNING) {
        const PrgStateInfo& s = m_tables.states[m_state];
        int token = 0, length = 0;
        const PrgTermEntry* entry = &s.defaultEntry;
        bool matched = false;
        if (!Scan(token, length)) {
            // No lookahead yet: only a state that needs none can act.
            if (s.termCount || s.trie >= 0 || s.defaultEntry.action != PRGA_REDUCE) return;
        } else {
            m_lookahead = token;
            if (const PrgTermEntry* e = PrgFindTerm(m_tables, m_state, token)) {
                entry = e;
                matched = true;
            }
        }
        switch (entry->action) {
        case PRGA_SHIFT:
            // The push comes before Consume because the shifted value is the first buffered
            // character. If it fails, buffer and state stay as they are.
            if (!m_stack.Push(*m_context, m_state, m_buffer[0])) break;
            Consume(length);
            m_state = entry->parameter;
            m_stack.Forget();
            break;
        case PRGA_REDUCE:
            if (!matched) m_stack.RememberBeforeDefaultReduction(m_lookahead, m_state);
            if (const int next = m_stack.Reduce(*m_context, entry->parameter, m_state); next >= 0) m_state = next;
            break;
        case PRGA_SHIFT_ACCEPT:
            Consume(length);
            m_context->exitCode = PRG_SUCCESS;
            break;
        default: SyntaxError(); break;
        }
    }
}
