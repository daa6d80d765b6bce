// The constant tables of one grammar's LALR(1) parser, generated at build
// time from a grammar file (gen_parse_tables.py, over the automaton that
// GNU Bison builds). Nothing in them changes at run time.
#pragma once
#include <cstdint>

class PrgParseContext;
struct PrgExprValue;

enum PrgParseAction : uint8_t {
    PRGA_ERROR = 0,
    PRGA_SHIFT = 1,         // parameter: next state
    PRGA_REDUCE = 2,        // parameter: production
    PRGA_SHIFT_ACCEPT = 3,  // the end of the text completes the program
};

// Keyword trie node kinds. "Checked" kinds count only when the character
// after the keyword is not an ASCII letter (keywords of letters only).
enum PrgTrieKind : uint8_t {
    PRGK_JUMP = 0,           // only longer keywords continue
    PRGK_ACCEPT = 1,         // a keyword ends here; nothing longer
    PRGK_SET = 2,            // a keyword ends here; longer ones continue
    PRGK_CHECKED_ACCEPT = 3,
    PRGK_CHECKED_SET = 4,
};

struct PrgTermEntry {
    uint16_t token;
    uint8_t action;
    uint16_t parameter;
};

struct PrgGotoEntry {
    uint16_t token;
    uint16_t state;
};

struct PrgTrieNode {
    uint8_t character;    // upper case
    uint8_t kind;
    uint16_t token;       // the keyword that ends here (accept and set kinds)
    uint32_t firstChild;  // children, in ascending character order
    uint16_t childCount;
};

struct PrgStateInfo {
    uint32_t firstTerm;  // terminal entries, sorted by token
    uint16_t termCount;
    PrgTermEntry defaultEntry;  // when the lookahead matches no entry
    uint32_t firstGoto;         // goto entries, sorted by token
    uint16_t gotoCount;
    int32_t trie;               // first root node of the state's keywords, -1 for none
    uint16_t trieCount;         // root nodes
    int32_t onlyToken;          // the one terminal the state accepts, -1 when not exactly one
};

struct PrgProduction {
    uint16_t lhs;
    uint8_t length;
    uint16_t action;       // 0: none
    uint16_t firstChoice;  // semantically determined: its zero-terminated candidate list; 0 for none
};

// Runs reduction action number action; values[0] is the first right-hand
// symbol and receives the left-hand value. May change reductionToken.
using PrgActionFunction = void (*)(int action, PrgExprValue* values, int& reductionToken, PrgParseContext& context);
// The same for a grammar whose values are integers (the format parser).
using PrgIntActionFunction = void (*)(int action, int32_t* values, int& reductionToken, PrgParseContext& context);

struct PrgParseTables {
    const char* const* tokenNames;  // empty for unnamed tokens
    int tokenCount;
    const uint16_t* charClass;      // 256 entries: the terminal of each byte
    int eofToken;
    const PrgStateInfo* states;
    int stateCount;
    const PrgTermEntry* terms;
    const PrgGotoEntry* gotos;
    const PrgTrieNode* trie;
    const PrgProduction* productions;
    int productionCount;
    const uint16_t* choices;  // the candidate lists of the productions

    int stackLimit;
    PrgActionFunction actions;        // a compiling grammar's, else null
    PrgIntActionFunction intActions;  // a format grammar's, else null
};
