#include "projmodel/prg/PrgLanguageParsers.h"

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgParserEngine.h"

namespace {
void ParseMotionLanguage(PrgParseContext& context) {
    PrgParserEngine engine(GetPrgMotionTables());
    engine.Parse(context, context.GetNode()->GetProgramText().c_str());
}
}  // namespace

void PrgParseUser(PrgParseContext& context) { ParseMotionLanguage(context); }
void PrgParseServo(PrgParseContext& context) { ParseMotionLanguage(context); }
void PrgParseCyclic(PrgParseContext& context) { ParseMotionLanguage(context); }

PrgParserSet PrgLanguageParsers() {
    PrgParserSet parsers;
    parsers.user = &PrgParseUser;
    parsers.servo = &PrgParseServo;
    parsers.cyclic = &PrgParseCyclic;
    return parsers;
}
