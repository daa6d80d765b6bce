// The parse loop on tables written out by hand for the paths a sound
// grammar never takes: a reduction whose token has no goto.
#include "PrgFixture.h"

namespace {
// Tokens: 0 eof, 1 the letter a, 2 the rule S. State 0 shifts a to state 1,
// which reduces S -> a; state 0 has no goto for S.
const char* const kNames[] = {"eof", "a", "S"};
uint16_t kClass[256] = {};
const PrgTermEntry kTerms[] = {{1, PRGA_SHIFT, 1}};
const PrgGotoEntry kGotos[] = {{0, 0}};
const PrgStateInfo kStates[] = {
    {0, 1, {0, PRGA_ERROR, 0}, 0, 0, -1, 0, 1},
    {1, 0, {0, PRGA_REDUCE, 1}, 0, 0, -1, 0, -1},
};
const PrgTrieNode kTrie[] = {{0, PRGK_JUMP, 0, 0, 0}};
const PrgProduction kProductions[] = {{0, 0, 0, 0}, {2, 1, 0, 0}};
const uint16_t kChoices[] = {0};

const PrgParseTables& Tables() {
    kClass[static_cast<unsigned char>('a')] = 1;
    static const PrgParseTables tables{kNames, 3, kClass, 0, kStates, 2, kTerms, kGotos, kTrie,
                                       kProductions, 2, kChoices, 4, nullptr, nullptr};
    return tables;
}
}  // namespace

TEST(PrgEngine, ReductionTokenWithoutGotoEndsTheParse) {
    PrgBench b;
    b.node.text = "a";
    PrgParserSet parsers;
    parsers.user = PrgMakeParser(Tables());
    b.coding.SetParsers(parsers);
    EXPECT_FALSE(b.coding.Compile(&b.node, 0));
    EXPECT_EQ(b.node.Message(1), "Internal Error: Bad reduction token encountered.");
}

TEST(PrgEngine, TheOnlyNamedTokenOfAStateIsMissing) {
    PrgBench b;
    PrgParseContext context(&b.coding, &b.node, 0);
    PrgParserEngine engine(Tables());
    engine.Parse(context, "b");
    EXPECT_EQ(context.exitCode, PRG_SYNTAX_ERROR);
    EXPECT_EQ(engine.GetMessage(), "Missing a");
}
