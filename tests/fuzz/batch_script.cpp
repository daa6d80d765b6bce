// ".tst" batch scripts run line by line, one line per tick, without a
// document or a device: every command is parsed and logged, waits and
// aborts end, and a script of any bytes runs to its end in a bounded number
// of ticks.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "appframe/BatchTestRunner.h"

#include <cstdlib>
#include <string>

namespace {

// A frame with no document open: opening and uploading do nothing.
class NoDocuments : public BatchTestRunner::Host {
public:
    void CloseAllApplications() override {}
    QdDoc* GetActiveQdDoc() override { return nullptr; }
    BOOL OpenDocumentFile(const std::string&) override { return FALSE; }
    void RunUploadAll() override {}
    bool AskScript(std::string&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string script = fuzz::Path("fuzz.tst");
    fuzz::WriteFile(script, data, size);
    NoDocuments host;
    BatchTestRunner runner(host);
    if (!runner.Start(script)) return 0;
    // Each line takes a tick and a wait a few more: far fewer than this.
    const size_t limit = 64 + size * 8;
    size_t ticks = 0;
    while (runner.IsStepping() && ticks++ < limit) runner.OnTimerBatchTest();
    if (runner.IsStepping()) std::abort();
    runner.OnAbortBatchTest();
    return 0;
}
