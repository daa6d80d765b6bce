// A whole XML project opened by a document of each registry-protocol family
// (Kor3, Vyx-P): the registry built from the file's header and filled from
// its sections, the errors reported beside the file, the user application
// made on it. Every input opens or is refused with a reason, and an opened
// project saves again.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "zentar/family/Kor3Doc.h"
#include "zentar/family/VyxProgDoc.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    fuzz::OffscreenApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::Path("project.ex");
    static const std::string saved = fuzz::Path("saved.ex");
    fuzz::WriteFile(path, data, size);
    std::unique_ptr<ZentarBaseDoc> doc;
    // The family by the input's length: the file itself stays whole.
    if (size & 1) doc = std::make_unique<VyxProgDoc>();
    else doc = std::make_unique<Kor3Doc>();
    if (doc->OnOpenDocument(path.c_str()) && !doc->DoSave(saved.c_str())) std::abort();
    return 0;
}
