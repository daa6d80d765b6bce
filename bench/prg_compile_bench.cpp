// Compile speed of user programs: a motion program of 10,000 lines
// (the I/O lines read, waited for and set, user variables and an index's
// distance assigned and tested, If / Else, dwells, waits, index and home
// commands, and the comments of a long program) compiled again and again by the motion language's
// parser against a Kor-3 project's variable dictionary, as a program page
// compiles it when it is left; prints lines per second (median, slowest,
// fastest) and exits 2 when the median is below the goal.
#include "bench/BenchSmoke.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarPrgVariables.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "registry/CoRegistry.h"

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

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::Rounds(15);
    constexpr double kGoal = 200000;  // lines per second: 10,000 lines in 50 ms
    CoRegistry registry;
    if (FAILED(registry.Create(REG_KOR3, static_cast<RevEnum>(36)))) {
        std::fprintf(stderr, "cannot create the registry\n");
        return 1;
    }
    registry._SetCreated();
    const RegistryIdType index[MAX_REGISTRY_DEPTH] = {0x5007, 0, 0, 0, 0};
    const RegistryIdType home[MAX_REGISTRY_DEPTH] = {0x5013, 0, 0, 0, 0};
    const RegistryIdType capture[MAX_REGISTRY_DEPTH] = {0x5031, 0, 0, 0, 0};
    registry.CreateSpecificInstance(index, 0x80FF, 2);
    registry.CreateSpecificInstance(home, 0x88FF, 1);
    registry.CreateSpecificInstance(capture, 0xCCFF, 1);
    const RegistryIdType userVariables[MAX_REGISTRY_DEPTH] = {0x5032, 0, 0, 0, 0};
    registry.CreateSpecificInstance(userVariables, 0xD0FF, 1);
    registry.CreateSpecificInstance(userVariables, 0xD0FF, 2);
    CUApp app;
    app.Initialize(registry.GetRegistryInterface(), nullptr, nullptr, nullptr);
    ZentarVariables dictionary;
    dictionary.SetupZentarVariables(&app);
    ZentarPrgVariables variables(dictionary);
    variables.SetXolAdvSysMode(15, 0);

    // Twenty lines: the module's and the drive's I/O lines read, waited for
    // and set, a user variable counted, and the comments and blank lines a
    // long program keeps; 500 of them stay within the 64000 bytes of a
    // program's code.
    const char* block =
        "' Start the cycle when the part is in place\n"
        "If ModuleInput.3 = On Then\n"
        "  ModuleOutput.1 = On\n"
        "  Var.1.Value = Var.1.Value + 1\n"
        "Endif\n"
        "Wait For DriveInput.1\n"
        "DriveOutput.2 = Off\n"
        "\n"
        "' ----------------------------------------------------------------\n"
        "' The next step repeats the cycle: the part is taken away, the\n"
        "' counter keeps the number of parts made since the program began,\n"
        "' and the drive's second output tells the cell that it is ready.\n"
        "' ----------------------------------------------------------------\n"
        "\n"
        "' (end of step)\n"
        "\n"
        "\n"
        "' \n"
        "\n"
        "\n";
    BenchNode node;
    int lines = 0;
    while (lines < 10000) {
        node.text += block;
        lines += 20;
    }

    CByteArray code;
    PrgCoding coding;
    coding.SetVariables(&variables);
    coding.SetOutput(&code);

    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        node.records.clear();
        node.ok = true;
        const auto start = std::chrono::steady_clock::now();
        const BOOL parsed = coding.Compile(&node, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!parsed || !node.ok) {
            for (const PrgInstrMsg& record : node.records)
                if (!record.message.empty()) {
                    std::fprintf(stderr, "line %d: %s\n", record.line, record.message.c_str());
                    break;
                }
            std::fprintf(stderr, "the program did not compile\n");
            return 1;
        }
        rates.push_back(lines / seconds);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("compiled %d lines of the motion language into %zu bytes; %d rounds\n", lines, code.size(), rounds);
    std::printf("lines per second: median %.0f, slowest %.0f, fastest %.0f (goal %.0f)\n", median, rates.front(),
                rates.back(), kGoal);
    return median < kGoal ? bench::GoalMissed() : 0;
}
