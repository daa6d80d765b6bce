// The parsers of the program kinds over the generated tables of their
// languages: motion, real-time and cyclic programs share the motion
// language's automaton and differ in their actions by the parse's kind.
#pragma once
#include "projmodel/prg/PrgParse.h"

#include <string>
#include <vector>

struct PrgParseTables;

const PrgParseTables& GetPrgMotionTables();
const PrgParseTables& GetPrgSystemTables();

void PrgParseUser(PrgParseContext& context);    // kind 0
void PrgParseServo(PrgParseContext& context);   // kind 3
void PrgParseCyclic(PrgParseContext& context);  // kind 4
void PrgParseSystem(PrgParseContext& context);  // kinds 1 and 2

// The parsers a code generator compiles with unless it is given others.
PrgParserSet PrgLanguageParsers();

// The keywords of the motion language (motion, real-time and cyclic
// programs) or of the system program language, in upper case, as the
// editor colours them.
std::vector<std::string> PrgLanguageKeywords(bool system);

// Those of PrgLanguageKeywords(false) that the motion language takes only as
// a whole statement (End, Else, Endif, EndSwitch, Break): nothing but the
// line's end may follow them, so a word after one ("End If") is no keyword
// of the language and the editor leaves the line uncoloured from there.
std::vector<std::string> PrgLanguageWholeStatements();
