// User-program text: a fuzzed program is compiled with the compiler tests'
// statement language, with the motion language (as a motion, real-time or
// cyclic program) without a variable dictionary, and with the system's
// parsers of every program kind (the drive-initialise and drive-mode ones
// too) over the dictionary of a registry, so that the code generator's
// emitters and checks of variables are reached; then it is walked by both
// listings; the auto-formatter reads it line by line. Whatever the text, the
// program ends with TERM when it has room, never grows past 64000 bytes, and
// every line the parse reached has a record.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgAutoFormatter.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgParserEngine.h"
#include "projmodel/prg/PrgRegistryVariables.h"
#include "registry/CoRegistry.h"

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
// A registry with Index instance 2, Capture 1 and Program 1, whose
// Index.2.Dist is a writeable number and Index.2.Initiate a command with every
// option; programs may use both (the description data carry no program user
// levels).
class Dictionary {
public:
    Dictionary() {
        m_registry.Create(REG_KOR3, static_cast<RevEnum>(36));
        m_registry._SetCreated();
        for (auto [object, placeholder, number] : {std::tuple<RegistryIdType, RegistryIdType, short>{0x5007, 0x80FF, 2},
                                                  {0x5031, 0xCCFF, 1}, {0x500A, 0x84FF, 1}}) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
            m_registry.CreateSpecificInstance(at, placeholder, number);
        }
        m_variables = std::make_unique<PrgRegistryVariables>(m_registry.GetRegistryInterface());
        IKor3Variables* vars = nullptr;
        if (m_registry.GetRegistryInterface()->GetZentarVariables(&vars) != S_OK || !vars) std::abort();
        auto allow = [&](const std::string& name, std::initializer_list<std::pair<AttributeIdEnum, int>> attributes) {
            int handle = 0;
            if (vars->GetVarHandle(name.c_str(), static_cast<int>(name.size()), handle) != S_OK || !handle) std::abort();
            TqlVariant level(0xF);
            vars->SetVarHandleAttribute(handle, ATTR_UserLevelPgm, level);
            for (auto [id, value] : attributes) {
                TqlVariant v(value);
                vars->SetVarHandleAttribute(handle, id, v);
            }
        };
        allow("Index.2.Dist", {{ATTR_DataAccess, 2}});
        allow("Index.2.Initiate", {{ATTR_CmdOpcode, 38}, {ATTR_CmdOpcodeOption1, 78}, {ATTR_CmdOpcodeOption2, 141},
                                   {ATTR_CmdOpcodeOptionProfiler, 1}, {ATTR_CmdOpBlendInit, 136},
                                   {ATTR_CmdOpBlendInitUsingLst, 137}, {ATTR_CmdOpBlendInitUsingCpt, 138}});
        vars->Release();
    }
    IPrgVariables* Variables() { return m_variables.get(); }

private:
    CoRegistry m_registry;
    std::unique_ptr<PrgRegistryVariables> m_variables;
};

void CompileAndCheck(const std::string& text, const PrgParserSet* parsers, int kind,
                     IPrgVariables* variables = nullptr) {
    FuzzNode node;
    node.text = text;  // the parse stops at a zero byte
    CByteArray code;
    PrgCoding coding;
    coding.SetOutput(&code);
    if (variables) coding.SetVariables(variables);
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
    // The system's own parsers; the length picks the program kind, with a
    // dictionary (drive-initialise and drive-mode programs among them) and
    // without one.
    static Dictionary dictionary;
    CompileAndCheck(text, nullptr, static_cast<int>(size % 5), dictionary.Variables());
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
