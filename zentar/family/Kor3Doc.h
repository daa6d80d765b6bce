// The project document of the Kor3 motion module and its DeviceNet,
// Profibus and Ethernet kinds (project files ".kor3").
#pragma once
#include "platform/gui/CDocument.h"
#include "zentar/family/KorModuleDoc.h"

class Kor3Doc : public KorModuleDoc {
    CALDX_DECLARE_DYNCREATE(Kor3Doc)
public:
    Kor3Doc();

    WORD GetOption1ID() override;
    WORD GetOption1IDAlternative() override { return 5; }

    static const ModuleFamily kFamily;
    static void GetSupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) { KorModuleDoc::GetSupportedDevs(kFamily, list); }
    static BOOL TestFileBase(const char* path) { return TestFile(kFamily, path, kFamily.baseType, false); }
    static BOOL TestFileDn(const char* path) { return TestFile(kFamily, path, kFamily.dnType, false); }
    static BOOL TestFilePb(const char* path) { return TestFile(kFamily, path, kFamily.pbType, false); }
    static BOOL TestFileEip(const char* path) { return TestFile(kFamily, path, kFamily.eipType, true); }
};
