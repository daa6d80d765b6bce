// The compiler tests' fixtures: a program node that keeps its line records
// as the real node does, and a variable dictionary of a registry built from
// the shipped description data.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgParserEngine.h"
#include "projmodel/prg/PrgRegistryVariables.h"
#include "projmodel/prg/PrgWords.h"
#include "registry/CoRegistry.h"

class TestProgramNode : public IPrgProgramNode {
public:
    std::string text;
    std::vector<PrgInstrMsg> records;
    int current = -1;
    int task = 0;
    bool cyclic = false;
    bool compiledWithoutError = true;

    // Opens a record as the parsers' line hook does.
    void Line(int line, int position) { GetInstrMsg(line, position); }

    const std::string& GetProgramText() override { return text; }
    void GetInstrMsg(int line, int position) override {
        if (current >= 0 && records[current].line == line && records[current].position == position) return;
        PrgInstrMsg record;
        record.line = line;
        record.position = position;
        records.push_back(record);
        current = static_cast<int>(records.size()) - 1;
    }
    void SetLineError(BOOL flag) override {
        if (!flag) return;
        compiledWithoutError = false;
        if (current < 0) GetInstrMsg(0, 0);
        records[current].redDot = 1;
    }
    void SetLineMessage(const std::string& message) override {
        if (current < 0) GetInstrMsg(0, 0);
        if (records[current].message.empty()) records[current].message = message;
    }
    void MarkLineError(int line, const std::string& message) override {
        compiledWithoutError = false;
        for (PrgInstrMsg& r : records)
            if (r.line == line) {
                r.redDot = 1;
                if (r.message.empty()) r.message = message;
                return;
            }
    }
    void SetElseInstr(BOOL flag) override {
        if (current >= 0) records[current].elseFlag = flag;
    }
    void ShiftPositions(int position, int count) override {
        for (PrgInstrMsg& r : records)
            if (r.position >= position) r.position += count;
    }
    int GetCurrentLine() override { return current >= 0 ? records[current].line : 0; }
    const std::vector<PrgInstrMsg>& GetInstrMsgs() override { return records; }
    int GetTaskNumber() override { return task; }
    bool IsCyclicProgram() override { return cyclic; }

    std::string Message(int line) const {
        for (const PrgInstrMsg& r : records)
            if (r.line == line) return r.message;
        return "<no record>";
    }
};

// A registry of a device family and interface revision with its dictionary.
struct PrgDictionary {
    std::unique_ptr<CoRegistry> registry;
    std::unique_ptr<PrgRegistryVariables> variables;

    explicit PrgDictionary(RegTypeEnum type = REG_KOR3, int rev = 36) {
        registry = std::make_unique<CoRegistry>();
        EXPECT_TRUE(SUCCEEDED(registry->Create(type, static_cast<RevEnum>(rev))));
        registry->_SetCreated();
        variables = std::make_unique<PrgRegistryVariables>(registry->GetRegistryInterface());
    }
    // Lets programs use a variable: the description data carry no program
    // user levels, so the fixture grants them to the variables a test names.
    int Allow(const std::string& name) {
        IKor3Variables* vars = nullptr;
        EXPECT_EQ(registry->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
        int handle = 0;
        if (vars->GetVarHandle(name.c_str(), static_cast<int>(name.size()), handle) == S_OK && handle) {
            TqlVariant level(0xF);
            vars->SetVarHandleAttribute(handle, ATTR_UserLevelPgm, level);
        }
        vars->Release();
        return Handle(name);
    }
    // Makes instance number of an object (placeholder: its instance id with
    // 0xFF in the low byte).
    void Instance(RegistryIdType object, RegistryIdType placeholder, short number) {
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
        ASSERT_EQ(registry->CreateSpecificInstance(at, placeholder, number), S_OK);
    }
    int Handle(const std::string& name) {
        return variables->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size()));
    }
    // Gives a variable an attribute the description data do not carry.
    void SetAttribute(int handle, AttributeIdEnum id, int value) {
        IKor3Variables* vars = nullptr;
        ASSERT_EQ(registry->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
        TqlVariant v(value);
        EXPECT_EQ(vars->SetVarHandleAttribute(handle, id, v), S_OK);
        vars->Release();
    }
};

// The words of generated code, in order.
inline std::vector<uint16_t> CodeWords(const CByteArray& code) {
    std::vector<uint16_t> out;
    for (int i = 0; i < prgwords::WordCount(code); ++i) out.push_back(prgwords::Get(code, i));
    return out;
}

// Compiles a text as the node's program of a kind; 1 when the text parsed
// to its end (checks may still have failed).
inline BOOL CompileText(PrgCoding& coding, TestProgramNode& node, const std::string& text, int kind) {
    node.text = text;
    node.records.clear();
    node.current = -1;
    node.compiledWithoutError = true;
    return coding.Compile(&node, kind);
}

// A generator bound to a dictionary, an output array and a node, with a
// parse context so that token texts can be handed to it.
struct PrgBench {
    PrgDictionary dict;
    CByteArray code;
    TestProgramNode node;
    PrgCoding coding;
    PrgParseContext context{&coding, &node, 0};

    explicit PrgBench(RegTypeEnum type = REG_KOR3, int rev = 36) : dict(type, rev) {
        coding.SetVariables(dict.variables.get());
        coding.SetOutput(&code);
        coding.SetNode(&node);
        coding.SetParseContext(&context);
        coding.Reset();
        node.Line(1, 0);
    }
    void Token(const std::string& text) {
        context.ResetToken();
        for (char c : text) context.PushToken(c);
    }
    std::vector<uint16_t> Words() const { return CodeWords(code); }
    std::string FirstMessage() const {
        for (const PrgInstrMsg& r : node.records)
            if (!r.message.empty()) return r.message;
        return "";
    }
};

const PrgParseTables& GetTestPrgTables();

// A generator with the compiler tests' statement language as the parser
// of every program kind (the system kinds counted), over a dictionary with
// Index instance 2.
struct ParseBench {
    PrgDictionary dict;
    CByteArray code;
    TestProgramNode node;
    PrgCoding coding;
    int systemRuns = 0;

    explicit ParseBench(int rev = 36) : dict(REG_KOR3, rev) {
        dict.Instance(0x5007, 0x80FF, 2);
        dict.Allow("Index.2.Dist");
        dict.Allow("Index.2.Initiate");
        coding.SetVariables(dict.variables.get());
        coding.SetOutput(&code);
        PrgParserSet parsers;
        parsers.user = parsers.servo = parsers.cyclic = PrgMakeParser(GetTestPrgTables());
        parsers.system = [this, run = parsers.user](PrgParseContext& context) {
            ++systemRuns;
            run(context);
        };
        coding.SetParsers(parsers);
    }
    BOOL Compile(const std::string& text, int kind = 0) { return CompileText(coding, node, text, kind); }
    std::vector<uint16_t> Words() const { return CodeWords(code); }
};
