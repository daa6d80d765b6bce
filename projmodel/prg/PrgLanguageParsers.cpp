#include "projmodel/prg/PrgLanguageParsers.h"

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgParserEngine.h"

#include <set>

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

std::vector<std::string> PrgLanguageKeywords(bool system) {
    const PrgParseTables& t = system ? GetPrgSystemTables() : GetPrgMotionTables();
    std::set<std::string> words;
    std::set<int32_t> seen;
    std::string word;
    // Depth first over a trie node and its children; a keyword is a word of
    // letters (the scanner's "checked" kinds), at least two long.
    auto walk = [&](auto&& self, uint32_t index) -> void {
        const PrgTrieNode& node = t.trie[index];
        word.push_back(static_cast<char>(node.character));
        if ((node.kind == PRGK_CHECKED_ACCEPT || node.kind == PRGK_CHECKED_SET) && word.size() > 1) words.insert(word);
        for (uint16_t i = 0; i < node.childCount; ++i) self(self, node.firstChild + i);
        word.pop_back();
    };
    for (int s = 0; s < t.stateCount; ++s) {
        const PrgStateInfo& state = t.states[s];
        if (state.trie < 0 || !seen.insert(state.trie).second) continue;
        for (uint16_t r = 0; r < state.trieCount; ++r) walk(walk, static_cast<uint32_t>(state.trie) + r);
    }
    return {words.begin(), words.end()};
}

std::vector<std::string> PrgLanguageWholeStatements() {
    // The statements the grammar closes with the line's end right after
    // their keyword. Do and Loop are not among them: "Do While" and
    // "Loop While" go on.
    static const char* const kWhole[] = {"END", "ELSE", "ENDIF", "ENDSWITCH", "BREAK"};
    const std::vector<std::string> keywords = PrgLanguageKeywords(false);
    const std::set<std::string> known(keywords.begin(), keywords.end());
    std::vector<std::string> out;
    for (const char* w : kWhole)
        if (known.count(w)) out.emplace_back(w);
    return out;
}
