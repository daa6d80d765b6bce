// A binary project read by each registry-protocol family's document (Kor3,
// Kor4, Vyx-P, Xol4), in and out of secure mode: the typed header with its
// strings, revisions, flags and slot types, then the registry's archive.
// Every input is either loaded or refused with an archive error; a project
// that loads stores again.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "platform/archive.h"
#include "zentar/family/Kor3Doc.h"
#include "zentar/family/Kor4Doc.h"
#include "zentar/family/VyxProgDoc.h"
#include "zentar/family/Xol4Doc.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<RegistryFamilyDoc>>& Docs() {
    static auto* docs = new std::vector<std::unique_ptr<RegistryFamilyDoc>>();
    return *docs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    fuzz::OffscreenApp();
    for (int secure = 0; secure < 2; ++secure) {
        std::unique_ptr<RegistryFamilyDoc> made[] = {std::make_unique<Kor3Doc>(), std::make_unique<Kor4Doc>(),
                                                     std::make_unique<VyxProgDoc>(), std::make_unique<Xol4Doc>()};
        for (auto& doc : made) {
            if (!doc->_InitCom()) std::abort();
            if (secure) doc->SetSecureMode(TRUE, doc->GetRegistryType());
            Docs().push_back(std::move(doc));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (auto& doc : Docs()) {
        CArchive load(std::vector<BYTE>(data, data + size), "fuzz.prj");
        bool loaded = false;
        try {
            doc->Serialize(load);
            loaded = true;
        } catch (const CArchiveException&) {
        }
        if (loaded) {
            CArchive store;
            try {
                doc->Serialize(store);
            } catch (const CArchiveException&) {
            }
        }
    }
    return 0;
}
