// Batch-script lines applied to an open document (a new Kor3 project, not
// connected): "Set:", "Drive:", "Motor:" and "Timeout:" lines as the runner
// hands them over, and "Get:" lines read from the registry. Input: lines
// ended by newlines. Whatever they say, a line is applied or refused.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "zentar/family/Kor3Doc.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

Kor3Doc& Doc() {
    static Kor3Doc* doc = [] {
        auto* made = new Kor3Doc();
        if (!made->OnNewDocument()) std::abort();
        return made;
    }();
    return *doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    fuzz::OffscreenApp();
    Doc();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStringArray sets;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find("Get:") != std::string::npos) {
            (void)Doc()._GetVariable(line);
            Doc().GetBatchTestParameter(line);
        } else {
            sets.push_back(line);
        }
    }
    Doc().LoadArrayBatchTestSets(sets);
    return 0;
}
