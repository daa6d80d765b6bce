// Compile speed of user programs: a program of a few thousand lines of the
// compiler tests' statement language (assignments with sums, If / Else,
// Wait For, Stop) compiled again and again against a registry's variables;
// prints lines per second (median of the rounds) and the program's size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgParserEngine.h"
#include "projmodel/prg/PrgRegistryVariables.h"
#include "registry/CoRegistry.h"

const PrgParseTables& GetTestPrgTables();

namespace {
class BenchNode : public IPrgProgramNode {
public:
    std::string text;
    std::vector<PrgInstrMsg> records;
    bool ok = true;
    const std::string& GetProgramText() override { return text; }
    void GetInstrMsg(int line, int position) override {
        if (!records.empty() && records.back().line == line && records.back().position == position) return;
        PrgInstrMsg r;
        r.line = line;
        r.position = position;
        records.push_back(r);
    }
    void SetLineError(BOOL flag) override {
        if (flag) ok = false;
    }
    void SetLineMessage(const std::string& text) override {
        if (!records.empty() && records.back().message.empty()) records.back().message = text;
    }
    void MarkLineError(int, const std::string&) override { ok = false; }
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

void Allow(CoRegistry& registry, const char* name) {
    IKor3Variables* vars = nullptr;
    if (registry.GetRegistryInterface()->GetZentarVariables(&vars) != S_OK) return;
    int handle = 0;
    if (vars->GetVarHandle(name, static_cast<int>(std::strlen(name)), handle) == S_OK && handle) {
        TqlVariant level(0xF);
        vars->SetVarHandleAttribute(handle, ATTR_UserLevelPgm, level);
    }
    vars->Release();
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    CoRegistry registry;
    if (FAILED(registry.Create(REG_KOR3, static_cast<RevEnum>(36)))) {
        std::fprintf(stderr, "cannot create the registry\n");
        return 1;
    }
    registry._SetCreated();
    const RegistryIdType index[MAX_REGISTRY_DEPTH] = {0x5007, 0, 0, 0, 0};
    registry.CreateSpecificInstance(index, 0x80FF, 2);
    Allow(registry, "Index.2.Dist");
    Allow(registry, "Index.2.Initiate");

    const char* block =
        "Index.2.Dist = 1 + 2 * Index.2.Dist\n"
        "If Index.2.Dist < 5 And Index.2.Initiate Then\n"
        "  Stop\n"
        "Else\n"
        "  Index.2.Dist = 3\n"
        "EndIf\n"
        "Wait For Index.2.Initiate\n"
        "Stop\n";
    BenchNode node;
    int lines = 0;
    while (lines < 4000) {
        node.text += block;
        lines += 8;
    }

    PrgRegistryVariables variables(registry.GetRegistryInterface());
    CByteArray code;
    PrgCoding coding;
    coding.SetVariables(&variables);
    coding.SetOutput(&code);
    PrgParserSet parsers;
    parsers.user = PrgMakeParser(GetTestPrgTables());
    coding.SetParsers(parsers);

    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        node.records.clear();
        node.ok = true;
        const auto start = std::chrono::steady_clock::now();
        const BOOL parsed = coding.Compile(&node, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!parsed || !node.ok) {
            std::fprintf(stderr, "the program did not compile\n");
            return 1;
        }
        rates.push_back(lines / seconds);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("compiled %d lines into %zu bytes; %d rounds\n", lines, code.size(), rounds);
    std::printf("lines per second: median %.0f, slowest %.0f, fastest %.0f\n", rates[rates.size() / 2], rates.front(),
                rates.back());
    return 0;
}
