/*
 * Searches the sorted slices of a grammar's tables, decides where keywords may start, counts lines
 * and columns, and words syntax errors. The functions keep no state of their own; only the
 * counting changes anything, namely the caller's context. The three searches are binary, so a
 * table that is out of order makes existing entries unfindable.
 */
#include "projmodel/prg/PrgTableLookup.h"

#include <cctype>
#include <string>

#include "projmodel/prg/PrgParseContext.h"

const PrgTermEntry* PrgFindTerm(const PrgParseTables& tables, int state, int token) {
    const PrgStateInfo& s = tables.states[state];
    // The state's entries are a slice of one shared array, and mid is relative to firstTerm. An
    // empty slice gives high = -1, so the loop is skipped and null is returned.
    int low = 0, high = static_cast<int>(s.termCount) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const PrgTermEntry& e = tables.terms[s.firstTerm + mid];
        if (e.token == token) return &e;
        if (e.token < token) low = mid + 1;
        else high = mid - 1;
    }
    return nullptr;
}

int PrgFindGoto(const PrgParseTables& tables, int state, int token) {
    const PrgStateInfo& s = tables.states[state];
    int low = 0, high = static_cast<int>(s.gotoCount) - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const PrgGotoEntry& e = tables.gotos[s.firstGoto + mid];
        if (e.token == token) return e.state;
        if (e.token < token) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

const PrgTrieNode* PrgFindTrieChild(const PrgTrieNode* first, int count, unsigned char c) {
    int low = 0, high = count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (first[mid].character == c) return &first[mid];
        if (first[mid].character < c) low = mid + 1;
        else high = mid - 1;
    }
    return nullptr;
}

// Only a letter after a word character is refused: the E of "End" may start after a space but not
// after "5", "_" or ".". A keyword beginning with a sign may start anywhere.
bool PrgKeywordMayStart(unsigned char previous, unsigned char c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool word = (previous >= 'A' && previous <= 'Z') || (previous >= 'a' && previous <= 'z') ||
                      (previous >= '0' && previous <= '9') || previous == '_' || previous == '%' || previous == '.';
    return !(letter && word);
}

void PrgCountCharacter(PrgParseContext& context, char c) {
    switch (c) {
    // Columns count from 1, so stops lie at 9, 17 and so on: from column 5 the step is 8 - 4 = 4,
    // and from column 9 a full 8.
    case '\t': context.column += 8 - ((context.column - 1) % 8); break;
    case '\n':
        ++context.line;
        context.column = 1;
        break;
    case '\r':
    case '\f': break;
    default: ++context.column;
    }
}

std::string PrgDiagnose(const PrgParseTables& tables, int state, int token, unsigned char c) {
    // A token number outside the table yields an empty name, never null, so the tests below can
    // look at its first character and fall through.
    auto nameOf = [&](int t) -> const char* { return t >= 0 && t < tables.tokenCount ? tables.tokenNames[t] : ""; };
    const PrgStateInfo& s = tables.states[state];
    // The most helpful message wins: the one token the state could accept, then the name of the
    // token found, then the bare character.
    if (s.onlyToken >= 0 && *nameOf(s.onlyToken)) return std::string("Missing ") + nameOf(s.onlyToken);
    if (*nameOf(token)) return std::string("Unexpected ") + nameOf(token);
    if (std::isprint(c) && c != '\\') return std::string("Unexpected '") + static_cast<char>(c) + "'";
    return "Unexpected input";
}
