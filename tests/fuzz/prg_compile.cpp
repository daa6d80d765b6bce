// User-program text: a fuzzed program is compiled with the compiler tests'
// statement language and with the motion language (as a motion, real-time
// or cyclic program), without a variable dictionary, then walked by both
// listings; the auto-formatter reads it line by line. Whatever the text, the program ends with TERM when it has room,
// never grows past 64000 bytes, and every line the parse reached has a
// record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgAutoFormatter.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgParserEngine.h"

const PrgParseTables& GetTestPrgTables();

namespace {
class FuzzNode : public IPrgProgramNode {
public:
    std::string text;
    std::vector<PrgInstrMsg> records;
    const std::string& GetProgramText() override { return text; }
    void GetInstrMsg(int line, int position) override {
        if (!records.empty() && records.back().line == line && records.back().position == position) return;
        PrgInstrMsg r;
        r.line = line;
        r.position = position;
        records.push_back(r);
    }
    void SetLineError(BOOL) override {}
    void SetLineMessage(const std::string& message) override {
        if (!records.empty() && records.back().message.empty()) records.back().message = message;
    }
    void MarkLineError(int, const std::string&) override {}
    void SetElseInstr(BOOL flag) override {
        if (!records.empty()) records.back().elseFlag = flag;
    }
    void ShiftPositions(int position, int count) override {
        for (PrgInstrMsg& r : records)
            if (r.position >= position) r.position += count;
    }
    int GetCurrentLine() override { return records.empty() ? 0 : records.back().line; }
    const std::vector<PrgInstrMsg>& GetInstrMsgs() override { return records; }
    int GetTaskNumber() override { return 0; }
    bool IsCyclicProgram() override { return false; }
};
}  // namespace

namespace {
void CompileAndCheck(const std::string& text, const PrgParserSet* parsers, int kind) {
    FuzzNode node;
    node.text = text;  // the parse stops at a zero byte
    CByteArray code;
    PrgCoding coding;
    coding.SetOutput(&code);
    if (parsers) coding.SetParsers(*parsers);
    coding.Compile(&node, kind);
    if (code.size() > static_cast<size_t>(PrgCoding::kMaxProgramBytes) || code.size() % 2) std::abort();
    if (code.size() + 2 <= static_cast<size_t>(PrgCoding::kMaxProgramBytes) &&
        (code.size() < 2 || code[code.size() - 2] != 0 || code.back() != 56))
        std::abort();
    for (const PrgInstrMsg& r : node.records)
        if (r.position < 0 || r.position > static_cast<int>(code.size() / 2)) std::abort();
    coding.DumpAssembly();
    coding.DumpHex();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PrgParserSet test;
    test.user = PrgMakeParser(GetTestPrgTables());
    CompileAndCheck(text, &test, 0);
    // The system's own parsers; the length picks the program kind.
    static const int kinds[] = {0, 3, 4};
    CompileAndCheck(text, nullptr, kinds[size % 3]);

    // The auto-formatter, line by line; a failed line fails every later one.
    FuzzNode node;
    CByteArray code;
    PrgCoding coding;
    coding.SetOutput(&code);
    PrgAutoFormatter formatter;
    formatter.PrgAutoFormatInit(&coding, &node);
    std::string output, message;
    bool failed = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const BOOL ok = formatter.PrgAutoFormat(text.substr(start, end - start), output, message);
        if (failed && ok) std::abort();
        failed = failed || !ok;
        start = end;
    }
    return 0;
}
