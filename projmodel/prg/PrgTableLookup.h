// Lookups in a grammar's parse tables and the line and column rule, shared
// by the whole-text and the one-character-per-call parser.
#pragma once
#include <string>

#include "projmodel/prg/PrgParseTables.h"

class PrgParseContext;

// The state's terminal entry for token, or null (entries sorted by token).
const PrgTermEntry* PrgFindTerm(const PrgParseTables& tables, int state, int token);
// The state's goto for a produced token, or -1.
int PrgFindGoto(const PrgParseTables& tables, int state, int token);
// The node among count trie nodes from first whose character is c, or null.
const PrgTrieNode* PrgFindTrieChild(const PrgTrieNode* first, int count, unsigned char c);
// A keyword that begins with a letter starts only at the start of a word:
// the letters of a name (Motor, Ending) are never read as a keyword inside
// it. previous is the character before c (0 at the start of the text).
bool PrgKeywordMayStart(unsigned char previous, unsigned char c);
// Line and column past one character: a tab moves to the next stop of 8,
// a line feed starts a new line, carriage return and form feed move nothing.
void PrgCountCharacter(PrgParseContext& context, char c);
// The diagnosis of a syntax error in state with lookahead token and the
// character c at the input position.
std::string PrgDiagnose(const PrgParseTables& tables, int state, int token, unsigned char c);
