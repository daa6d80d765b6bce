#include "projmodel/prg/PrgLanguageParsers.h"

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgParserEngine.h"

namespace {
void ParseWith(const PrgParseTables& tables, PrgParseContext& context) {
    PrgParserEngine engine(tables);
    engine.Parse(context, context.GetNode()->GetProgramText().c_str());
}
void ParseMotionLanguage(PrgParseContext& context) { ParseWith(GetPrgMotionTables(), context); }
}  // namespace

void PrgParseUser(PrgParseContext& context) { ParseMotionLanguage(context); }
void PrgParseServo(PrgParseContext& context) { ParseMotionLanguage(context); }
void PrgParseCyclic(PrgParseContext& context) { ParseMotionLanguage(context); }
void PrgParseSystem(PrgParseContext& context) { ParseWith(GetPrgSystemTables(), context); }

PrgParserSet PrgLanguageParsers() {
    PrgParserSet parsers;
    parsers.user = &PrgParseUser;
    parsers.servo = &PrgParseServo;
    parsers.cyclic = &PrgParseCyclic;
    parsers.system = &PrgParseSystem;
    return parsers;
}
